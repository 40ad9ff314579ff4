#ifndef QUORIN_SIM_CART_BUS_H
#define QUORIN_SIM_CART_BUS_H

// The console's cartridge bus: how a 20-bit address reaches the ROM (or flash array) or
// the save memory through the four bank registers (0xC0 .. 0xC3).

#include "cartridge.h"

#include <algorithm>
#include <cstdint>

namespace sim {
namespace detail {

constexpr uint32_t kBankSize = 0x10000;
constexpr uint32_t kRegisterBase = 0xC0000;  // bus address of bank register 0

// Where a bus address lands in the cartridge: its ROM (or flash array), its save memory,
// or nothing (console-internal space, a missing chip).
enum class Region { None, Save, Rom };
struct BusTarget {
    Region region;
    uint32_t offset;
};

BusTarget map_bus(const Cartridge &cart, const uint8_t regs[4], uint32_t address);

// Splits `len` bus addresses from `address` on into runs that land on consecutive offsets
// of one region: a run ends at a 64 KiB segment's end (the next segment maps through
// another register) and where the offsets wrap around a mirrored memory.
template <typename Run>
void for_each_run(const Cartridge &cart, const uint8_t regs[4], uint32_t address, uint32_t len, Run run)
{
    while (len > 0) {
        const uint32_t a = address & 0xFFFFF;
        uint32_t count = std::min(len, kBankSize - (a & 0xFFFF));
        const BusTarget target = map_bus(cart, regs, a);
        if (target.region == Region::Save)
            count = std::min(count, uint32_t(cart.sram.size()) - target.offset);
        else if (target.region == Region::Rom)
            count = std::min(count, uint32_t(cart.rom.size()) - target.offset);
        run(target, count);
        address += count;
        len -= count;
    }
}

} // namespace detail
} // namespace sim

#endif
