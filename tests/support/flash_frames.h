#ifndef QUORIN_TESTS_FLASH_FRAMES_H
#define QUORIN_TESTS_FLASH_FRAMES_H

// What a flash run sent, read back from the emulated adapter's frame log: the blocks a
// programming run must send, and the sectors an erase confirmed.
#include "commands.h"
#include "emulated_adapter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace flashframes {

// The 128-byte blocks of `image` that hold anything but 0xFF: the ones a programming run sends.
inline int blocks_to_send(const std::vector<uint8_t> &image)
{
    int n = 0;
    for (std::size_t at = 0; at < image.size(); at += kBlockSize) {
        if (std::any_of(image.begin() + long(at), image.begin() + long(at + kBlockSize),
                        [](uint8_t b) { return b != 0xFF; }))
            ++n;
    }
    return n;
}

// The sector addresses a run sent the erase confirm byte (0x30) to, as flash offsets of a
// chip of `capacity` bytes (its banks end at bank 255).
inline std::vector<uint32_t> erased_sectors(const std::vector<sim::FrameRecord> &log, uint32_t capacity)
{
    constexpr uint32_t kFlashBank = 0x10000;
    std::vector<uint32_t> out;
    int bank = -1;
    for (const auto &f : log) {
        if (f.command == kCmdWriteRegister && f.address == kRegRomBank0)
            bank = f.data[0];
        if (f.command == kCmdWriteRam && f.length == 1 && f.data[0] == 0x30 && bank >= 0)
            out.push_back(uint32_t(bank - (256 - int(capacity / kFlashBank))) * kFlashBank + (f.address & 0xFFFF));
    }
    return out;
}

} // namespace flashframes

#endif
