#ifndef QUORIN_OPERATION_CHECKS_H
#define QUORIN_OPERATION_CHECKS_H

// What an operation decides before it touches the adapter or a file, for both front ends:
// whether the profile allows it, which name the file gets, whether a flash cartridge can be
// programmed. Each refusal carries its message (English key, context "Gui") and a hint.

#include "cart_profile.h"
#include "flash_probe.h"
#include "input_file.h"

#include <QString>

#include <cstdio>

struct Refusal {
    const char *message = nullptr; // nullptr: go ahead
    const char *hint = nullptr;    // the next step, or nullptr
    bool refused() const { return message != nullptr; }
};

// Read ROM needs the ROM size.
Refusal check_rom_profile(const CartProfile &profile);
// The save transfers need a type and a size, and do not handle EEPROM saves.
Refusal check_save_profile(const CartProfile &profile);

// The suffix rules of the read operations: ".ws" is added to a dump's name (".wsc" when the
// cartridge's colour flag is known to be set), ".sav" to a save's, unless the name holds ".ws"
// or ".sav" anywhere (any case). `added` tells whether it was.
QString with_dump_suffix(const QString &path, bool colour, bool *added = nullptr);
QString with_save_suffix(const QString &path, bool *added = nullptr);

// Write FLASH after the probe: the chip must be a programmable model and blank.
struct FlashWritePlan {
    Refusal refusal;
    const FlashModel *model = nullptr;
};
FlashWritePlan plan_flash_write(const FlashProbe &probe);

// The checks before the first change to a cartridge. Each opens its input only when every
// check passed; a refusal (InputFile::code, ::problem) leaves cartridge and files as they were.

// Write FLASH's image for `model`: a readable regular file of whole 64 KiB banks, not empty,
// no larger than the chip (kResultFileOpen when too large, kResultBadFileSize when ragged).
InputFile open_flash_image(const QString &path, const FlashModel &model);
// Write RAM's file: a readable regular file of exactly the profile's save size.
InputFile open_save_file(const QString &path, const CartProfile &profile);
// Programming right after an erase: the chip must be a model that can be programmed, or the
// erase would wipe it for nothing.
Refusal check_program_after_erase(const FlashProbe &probe);

// The length of an open file (position back at its start), -1 when it cannot be told.
long file_length(FILE *file);

#endif
