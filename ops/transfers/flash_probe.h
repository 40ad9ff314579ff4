#ifndef QUORIN_FLASH_PROBE_H
#define QUORIN_FLASH_PROBE_H

#include <cstdint>

class AbstractPort;

// What the identification sequence read: the autoselect bytes and the cartridge's last 16 bytes.
struct FlashProbe {
    uint8_t id[8] = {};
    uint8_t tail[16] = {};
    // kResultSuccess once every step answered; kResultDeviceOpen when the port did not
    // open, kResultDeviceTransfer when the adapter did not answer (id and tail then
    // tell nothing about the cartridge).
    int result = 0;
    int retries = 0;

    uint32_t flash_id() const
    {
        return uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
    }
    bool blank() const; // the 16 tail bytes are all 0xFF
};

enum class ProgramCommand { None, Standard, Alt };

// One row of the flash model table.
struct FlashModel {
    uint32_t flash_id;        // value compared
    uint32_t id_mask;         // 0xFFFFFFFF, or 0x0000FFFF for the manufacturer-only row
    const char *info_line;    // Cart Info line (English key, context "Gui")
    bool erase_accepts;       // erase_flash takes it without the warning line
    int32_t capacity;         // bytes; 0 = not programmable
    ProgramCommand command;
    const char *name;         // model named in the erase question (untranslated)
    int erase_seconds;        // typical chip-erase time, said before and during an erase
};

extern const FlashModel kFlashModels[];
extern const int kFlashModelCount;

// The first matching row; the last row matches anything ("Can not fount a flash cart!").
const FlashModel &find_flash_model(uint32_t flash_id);

// The identification sequence; opens the port itself and leaves it closed. Every
// acknowledgement and read is checked; a sequence disturbed by a recovered step is
// started again from a reset.
FlashProbe probe_flash(AbstractPort *port, bool reset_first);

#endif
