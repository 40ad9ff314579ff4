// The cartridge bus: the bank registers map each 64 KiB segment of the console's 1 MiB
// address space onto the ROM (or flash array) or the save memory. Reads and writes that
// land on a flash chip go through flash_chip.cpp.

#include "cart_bus.h"

#include "adapter_core.h"
#include "flash_chip.h"

#include <cstring>

namespace sim {
namespace detail {

BusTarget map_bus(const Cartridge &cart, const uint8_t regs[4], uint32_t address)
{
    address &= 0xFFFFF;  // the cartridge bus has 20 address lines
    const uint32_t seg = address >> 16;
    const uint32_t off = address & 0xFFFF;
    if (seg == 0 || cart.kind == CartKind::Empty)
        return {Region::None, 0};
    if (seg == 1) {
        if (cart.sram.empty())
            return {Region::None, 0};
        // Larger save memories use the low bits of the bank number; small ones mirror.
        const uint64_t linear = uint64_t(regs[1]) * kBankSize + off;
        return {Region::Save, uint32_t(linear % cart.sram.size())};
    }
    if (cart.rom.empty())
        return {Region::None, 0};
    uint32_t bank;
    if (seg == 2)
        bank = regs[2];
    else if (seg == 3)
        bank = regs[3];
    else
        bank = ((uint32_t(regs[0]) << 4) | seg) & 0xFF;
    // n banks sit at 256-n..255 and repeat below.
    const int64_t n = int64_t((cart.rom.size() + kBankSize - 1) / kBankSize);
    const int64_t file_bank = ((int64_t(bank) + n - 256) % n + n) % n;
    const uint64_t linear = uint64_t(file_bank) * kBankSize + off;
    return {Region::Rom, uint32_t(linear % cart.rom.size())};
}

void Core::read_block(uint32_t address, uint32_t len, int64_t at, uint8_t *dest)
{
    // Only a flash chip that is erasing (DQ6 toggles on every read) or showing its id reads
    // byte by byte; every other run is a copy of the memory behind it.
    const bool bytewise = cart.kind == CartKind::Flash && flash_reads_status(cart, at);
    for_each_run(cart, regs, address, len, [&](const BusTarget &run, uint32_t count) {
        switch (run.region) {
        case Region::None:
            std::memset(dest, 0xFF, count);
            break;
        case Region::Save:
            std::memcpy(dest, cart.sram.data() + run.offset, count);
            spoil_save_read(run.offset, dest, count);
            break;
        case Region::Rom:
            if (bytewise) {
                for (uint32_t k = 0; k < count; ++k)
                    dest[k] = flash_read(cart, run.offset + k, at, true);
            } else {
                std::memcpy(dest, cart.rom.data() + run.offset, count);
            }
            break;
        }
        dest += count;
    });
}

uint8_t Core::read_bus(uint32_t address, int64_t at, bool side_effects)
{
    const BusTarget target = map_bus(cart, regs, address);
    switch (target.region) {
    case Region::Save: return cart.sram[target.offset];
    case Region::Rom:
        return cart.kind == CartKind::Flash ? flash_read(cart, target.offset, at, side_effects) : cart.rom[target.offset];
    case Region::None: break;
    }
    return 0xFF;
}

void Core::write_block(uint32_t address, const uint8_t *data, uint32_t len, int64_t at)
{
    // Save memory takes a run at once; a flash chip sees every byte (command sequences).
    cart.erase_never_ends = faults.endless_sector_erase;
    cart.sectors_protected = faults.sector_erase_leaves_data;
    cart.query_ignored = faults.no_cfi;
    for_each_run(cart, regs, address, len, [&](const BusTarget &run, uint32_t count) {
        if (run.region == Region::Save) {
            std::memcpy(cart.sram.data() + run.offset, data, count);
        } else if (run.region == Region::Rom && cart.kind == CartKind::Flash) {
            for (uint32_t k = 0; k < count; ++k)
                flash_write(cart, run.offset + k, data[k], at);
        }
        data += count;
    });
}

void Core::program_block(uint32_t address, const uint8_t *block, uint32_t len)
{
    // Bytes that land outside the flash array (save memory, nothing) are skipped.
    uint32_t i = 0;
    for_each_run(cart, regs, address, len, [&](const BusTarget &run, uint32_t count) {
        if (run.region == Region::Rom) {
            for (uint32_t j = 0; j < count; ++j)
                cart.rom[run.offset + j] &= block[i + j];  // programming only clears bits
        }
        i += count;
    });
}

} // namespace detail
} // namespace sim
