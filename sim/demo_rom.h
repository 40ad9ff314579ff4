#ifndef QUORIN_SIM_DEMO_ROM_H
#define QUORIN_SIM_DEMO_ROM_H

#include <cstdint>
#include <vector>

namespace sim {

// A tiny original 4 Mbit ROM image: all 0xFF but a program at file offset 0x70000
// (cli; jmp $) and the 16-byte footer with a valid checksum. Header: publisher 0x01,
// colour, ROM size code 0x02 (512 KiB), save code 0x02 (32 KiB SRAM).
std::vector<uint8_t> make_demo_rom();

// The 32 KiB of save memory the demo cartridge comes with: a recognisable, non-blank pattern.
std::vector<uint8_t> make_demo_save();

// Footer values of the demo ROM.
constexpr uint8_t kDemoPublisher = 0x01;
constexpr uint8_t kDemoGameId = 0x51;
constexpr uint32_t kDemoRomSize = 0x80000;
constexpr uint32_t kDemoSaveSize = 0x8000;

} // namespace sim

#endif
