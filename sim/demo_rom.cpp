#include "demo_rom.h"

#include <cstring>

namespace sim {

std::vector<uint8_t> make_demo_rom()
{
    std::vector<uint8_t> rom(kDemoRomSize, 0xFF);

    // Segment F000, offset 0 of a 512 KiB image: disable interrupts, then jump to itself.
    static const uint8_t kProgram[] = {0xFA, 0xEB, 0xFE};
    std::memcpy(rom.data() + 0x70000, kProgram, sizeof(kProgram));

    static const uint8_t kFooter[14] = {
        0xEA, 0x00, 0x00, 0x00, 0xF0, // jmp far F000:0000
        0x00,                         // maintenance
        kDemoPublisher,
        0x01,                         // colour
        kDemoGameId,
        0x00,                         // version
        0x02,                         // ROM size: 512 KiB
        0x02,                         // save: 32 KiB SRAM
        0x04,                         // horizontal
        0x00,                         // mapper 2001
    };
    std::memcpy(rom.data() + kDemoRomSize - 16, kFooter, sizeof(kFooter));

    uint16_t sum = 0;
    for (std::size_t i = 0; i + 2 < rom.size(); ++i)
        sum = static_cast<uint16_t>(sum + rom[i]);
    rom[kDemoRomSize - 2] = static_cast<uint8_t>(sum & 0xFF);
    rom[kDemoRomSize - 1] = static_cast<uint8_t>(sum >> 8);
    return rom;
}

std::vector<uint8_t> make_demo_save()
{
    std::vector<uint8_t> save(kDemoSaveSize);
    static const char kTag[] = "QUORIN DEMO SAVE ";
    const std::size_t tag_len = sizeof(kTag) - 1;
    for (std::size_t i = 0; i < save.size(); ++i) {
        // A text line every 256 bytes, a counting pattern in between.
        const std::size_t in_line = i % 256;
        save[i] = in_line < tag_len ? static_cast<uint8_t>(kTag[in_line]) : static_cast<uint8_t>(i / 256 + in_line);
    }
    return save;
}

} // namespace sim
