#ifndef QUORIN_SAVE_LAYOUT_H
#define QUORIN_SAVE_LAYOUT_H

// The bank order of a save file.
//
// The adapter reaches save memory through the 64 KiB window whose bank the register 0xC1
// selects, and its save transfers count the banks down from 63: a save of n whole banks is
// read and written as the register values 63 - n, 63 - n + 1, ..., 62, in that order (file
// bank i is register value 63 - n + i). A save chip of n banks (n a power of two: 128 KiB = 2,
// 256 KiB = 4, 512 KiB = 8, 1 MiB = 16) decodes only the low bits of the register, so file
// bank i lands in chip bank (63 - n + i) mod n. As 63 mod n = n - 1 for every such n:
//
//     file bank 0      -> chip bank n - 1
//     file bank i >= 1 -> chip bank i - 1
//
// A file in the adapter's order is the chip's linear image rotated by one bank: its last bank
// comes first. Emulators load and write the linear image (chip bank 0 first). Converting moves
// the first bank to the end (adapter -> emulator) or the last bank to the front (emulator ->
// adapter). A save of one bank or less sits in one bank and has only one order.
//
// Round trips through this program use the adapter's order throughout, so they are exact
// whatever the chip decodes.

#include <cstdint>

enum class SaveLayout { Adapter, Emulator };

// The register value of the save window's first bank in a transfer of `save_size` bytes: the
// bank count is taken from 63 (not 64), so whole-bank saves end at bank 62 and anything
// smaller than a bank sits in 63.
int first_save_bank(int32_t save_size);

// Whole banks a save of `save_size` bytes spans; 0 or 1 means there is no order to choose.
int save_bank_count(int32_t save_size);

// Where bank `file_bank` of a file in the adapter's order lives in a chip of `save_size`
// bytes that decodes only the low bits of the bank number.
int chip_bank_of(int32_t save_size, int file_bank);

// Copies the save `in` (`size` bytes, in the order `from`) into `out` in the order `to`,
// whole banks at a time. A save of one bank or less, or the same order, is copied as it is.
// False (nothing written) for a size of more than one bank that is not whole banks.
bool convert_save_layout(const uint8_t *in, uint8_t *out, int64_t size, SaveLayout from, SaveLayout to);

// Where byte `adapter_offset` of the adapter's order lies in a file of the order `layout`.
int64_t save_offset_in(SaveLayout layout, int64_t size, int64_t adapter_offset);

#endif
