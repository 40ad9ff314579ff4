#ifndef QUORIN_SIZES_H
#define QUORIN_SIZES_H

// Sizes as people write them: cartridges are sold in Kbit and Mbit, files are counted in
// KiB and MiB. One parser for what the command line takes and one formatter for what the
// reports say, so that both units always mean the same.

#include <QString>

#include <cstdint>

// What a bare "K" or "M" stands for where a size is given. Dumps have always taken "4M"
// as 4 Mbit (how ROMs are sold); saves have taken "32K" as 32 KiB (how save files are sized).
enum class BareUnit { Bits, Bytes };

// The bytes that `text` names: a plain byte count ("32768") or a number with one of Kbit,
// Mbit, KiB, MiB (any case, a space allowed before it), or the bare K or M read as `bare`.
// -1 when `text` is not a size. Whether any cartridge has that size is the caller's to check.
int64_t parse_size(const QString &text, BareUnit bare);

// The size in the larger whole byte unit: "32 KiB", "1 MiB", "100 bytes" (translated units).
QString byte_size_text(int64_t bytes);
// The size in the larger whole bit unit: "256 Kbit", "4 Mbit"; empty when it is not a whole Kbit.
QString bit_size_text(int64_t bytes);
// Both: "32 KiB (256 Kbit)", or the byte text alone when there is no whole bit unit.
QString size_text(int64_t bytes);

// The sizes that exist, smallest first: a ROM (as the dump takes them) and an SRAM save (as
// the save transfers take them).
extern const int32_t kDumpSizes[];
extern const int kDumpSizeCount;
extern const int32_t kSaveSizes[];
extern const int kSaveSizeCount;
bool is_rom_size(int64_t bytes);
bool is_save_size(int64_t bytes);
// "a, b, … or z" of size_text() of each size of a list, for the hint after a refused size.
QString size_choices(const int32_t *sizes, int count);

#endif
