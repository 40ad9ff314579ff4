// The NOR flash chip of a flash cartridge and the table of chips the emulated cartridge
// can carry.

#include "flash_chip.h"

#include "emulated_adapter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sim {

namespace {

constexpr uint32_t k8K = 0x2000, k16K = 0x4000, k32K = 0x8000, k64K = 0x10000;

// Sector layouts and erase times from the public datasheets of each chip's class:
// 4 Mbit top boot (64 KiB x 7, 32, 8, 8, 16 KiB at the top), block erase 0.8 s typ / 6 s
// max, chip erase 35 s max (M29W400D class); 32 Mbit top boot, 63 main blocks and eight
// 8 KiB parameter blocks at the top, 0.8 s / 6 s (M29W320ET class); 64 Mbit bottom boot,
// eight 8 KiB blocks then 127 main blocks, 0.8 s / 6 s (M29W640F class); 32 Mbit bottom
// boot, sector erase 0.7 s / 15 s (MX29LV320 / Am29LV class). Top-boot parts of these
// families list their CFI regions from the bottom up and say "top" in the boot flag.
const FlashLayout kTopBoot4Mbit = {
    {{k64K, 7}, {k32K, 1}, {k8K, 2}, {k16K, 1}}, 4, 3, true, 800000, 6000000, 35000000};
const FlashLayout kTopBoot32Mbit = {{{k64K, 63}, {k8K, 8}, {0, 0}, {0, 0}}, 2, 3, true, 800000, 6000000, 160000000};
const FlashLayout kBottomBoot64Mbit = {
    {{k8K, 8}, {k64K, 127}, {0, 0}, {0, 0}}, 2, 2, false, 800000, 6000000, 320000000};
const FlashLayout kBottomBoot32MbitMx = {
    {{k8K, 8}, {k64K, 63}, {0, 0}, {0, 0}}, 2, 2, false, 700000, 15000000, 180000000};

} // namespace

// Chip erase times follow the same datasheets (chip erase ~ sector count x 0.5-1 s).
const FlashChipModel kFlashChips[] = {
    {"Cindra 4Mbit", {0x04, 0x04, 0x0C, 0x0C}, 0x80000, false, 6000000, &kTopBoot4Mbit},
    {"Pellaxa 64Mbit", {0x20, 0x20, 0xFD, 0xFD}, 0x800000, true, 80000000, &kBottomBoot64Mbit},
    {"Pellaxa V3 32Mbit", {0x20, 0x20, 0x56, 0x56}, 0x400000, false, 40000000, &kTopBoot32Mbit},
    {"Pellaxa V3 Demo 32Mbit", {0xC2, 0xC2, 0xA8, 0xA8}, 0x400000, false, 45000000, &kBottomBoot32MbitMx},
};
const int kFlashChipCount = int(sizeof(kFlashChips) / sizeof(kFlashChips[0]));

const FlashChipModel *find_flash_chip(const uint8_t id[4])
{
    for (const FlashChipModel &chip : kFlashChips) {
        if (std::memcmp(chip.id, id, 4) == 0)
            return &chip;
    }
    return nullptr;
}

namespace detail {

namespace {

constexpr int64_t kEraseTimePerMiBUs = 10000000;  // chips not in the table
constexpr uint32_t kSectorSize = 0x10000;          // uniform sectors of a chip without a layout
constexpr uint32_t kQueryAddress = 0xAA;           // CFI query, byte mode (word 0x55)
constexpr uint8_t kQueryCommand = 0x98;

// The sector holding `offset`: its start and size.
void sector_of(const Cartridge &cart, uint32_t offset, uint32_t *start, uint32_t *size)
{
    if (cart.layout) {
        uint32_t base = 0;
        for (int r = 0; r < cart.layout->run_count; ++r) {
            const FlashSectorRun &run = cart.layout->runs[r];
            if (offset < base + run.size * run.count) {
                *start = base + (offset - base) / run.size * run.size;
                *size = run.size;
                return;
            }
            base += run.size * run.count;
        }
    }
    *start = offset & ~(kSectorSize - 1);
    *size = kSectorSize;
}

int64_t sector_erase_time_us(const Cartridge &cart, uint32_t size)
{
    if (cart.layout)
        return cart.layout->sector_erase_typ_us;
    return cart.erase_time_us * int64_t(size) / int64_t(cart.rom.size());
}

// Autoselect read-out of a 16-bit chip read bytewise: each id byte at two neighbouring
// addresses, then the (unprotected) sector status.
uint8_t autoselect_byte(const uint8_t id[4], uint32_t offset)
{
    switch (offset & 7u) {
    case 0: case 1: return id[0];
    case 2: case 3: return id[2];
    default: return 0x00;
    }
}

} // namespace

Cartridge make_flash_cartridge(const uint8_t id[4], uint32_t capacity, bool alt_program_only,
                               int64_t erase_time_us, uint32_t sram_size, const FlashLayout *layout)
{
    Cartridge cart;
    cart.layout = layout;
    cart.kind = CartKind::Flash;
    std::memcpy(cart.id, id, 4);
    cart.alt_program_only = alt_program_only;
    cart.erase_time_us = erase_time_us;
    cart.rom.assign(capacity, 0xFF);
    cart.sram.assign(sram_size, 0xFF);
    return cart;
}

int64_t unknown_chip_erase_time_us(uint32_t capacity)
{
    return std::max<int64_t>(1000000, int64_t(capacity) * kEraseTimePerMiBUs / 0x100000);
}

bool flash_reads_status(const Cartridge &cart, int64_t at)
{
    return cart.busy_until > at || cart.autoselect || cart.cfi;
}

void flash_abort_sequence(Cartridge &cart)
{
    cart.seq = FlashSeq::Idle;
    cart.autoselect = false;
    cart.cfi = false;
}

void flash_erase_array(Cartridge &cart)
{
    std::fill(cart.rom.begin(), cart.rom.end(), uint8_t(0xFF));
}

uint8_t flash_read(Cartridge &cart, uint32_t offset, int64_t at, bool side_effects)
{
    if (cart.busy_until > at) {
        // Erase in progress: DQ7 reads 0, DQ6 toggles on every read.
        const uint8_t status = cart.toggle ? 0x40 : 0x00;
        if (side_effects)
            cart.toggle = !cart.toggle;
        return status;
    }
    if (cart.cfi)
        return cfi_query_byte(*cart.layout, uint32_t(cart.rom.size()), (offset & 0xFF) >> 1);
    if (cart.autoselect)
        return autoselect_byte(cart.id, offset);
    return cart.rom[offset];
}

void flash_write(Cartridge &cart, uint32_t offset, uint8_t value, int64_t at)
{
    if (cart.busy_until > at)
        return;
    const uint32_t a = offset & 0xFFF;
    if (cart.seq == FlashSeq::Program) {
        cart.rom[offset] &= value;  // raising a 0 to 1 is impossible
        cart.seq = FlashSeq::Idle;
        return;
    }
    if (value == 0xF0) {
        flash_abort_sequence(cart);
        return;
    }
    // The query is taken from read mode and from autoselect; a chip without a table ignores it.
    if (value == kQueryCommand && (offset & 0xFF) == kQueryAddress && cart.layout && !cart.query_ignored
        && (cart.seq == FlashSeq::Idle || cart.autoselect)) {
        cart.seq = FlashSeq::Idle;
        cart.cfi = true;
        return;
    }
    if (cart.cfi)
        return;  // only a reset leaves the query
    switch (cart.seq) {
    case FlashSeq::Idle:
        cart.seq = (a == 0xAAA && value == 0xAA) ? FlashSeq::Unlock1 : FlashSeq::Idle;
        break;
    case FlashSeq::Unlock1:
        cart.seq = (a == 0x554 && value == 0x55) ? FlashSeq::Unlock2 : FlashSeq::Idle;
        break;
    case FlashSeq::Unlock2:
        cart.seq = FlashSeq::Idle;
        if (a != 0xAAA)
            break;
        if (value == 0x90) {
            cart.autoselect = true;
        } else if (value == 0xA0) {
            cart.autoselect = false;
            cart.seq = FlashSeq::Program;
        } else if (value == 0x80) {
            cart.seq = FlashSeq::Erase1;
        }
        break;
    case FlashSeq::Erase1:
        cart.seq = (a == 0xAAA && value == 0xAA) ? FlashSeq::Erase2 : FlashSeq::Idle;
        break;
    case FlashSeq::Erase2:
        cart.seq = (a == 0x554 && value == 0x55) ? FlashSeq::Erase3 : FlashSeq::Idle;
        break;
    case FlashSeq::Erase3:
        cart.seq = FlashSeq::Idle;
        if (a == 0xAAA && value == 0x10) {
            flash_erase_array(cart);
            cart.autoselect = false;
            cart.busy_until = at + cart.erase_time_us;
        } else if (value == 0x30) {
            uint32_t start = 0, size = 0;
            sector_of(cart, offset, &start, &size);
            cart.autoselect = false;
            if (cart.sectors_protected) {
                // A protected sector: the erase seems to start and ends at once, data unchanged.
                cart.busy_until = at + 100;
                break;
            }
            const uint32_t end = std::min<uint32_t>(start + size, uint32_t(cart.rom.size()));
            std::fill(cart.rom.begin() + start, cart.rom.begin() + end, uint8_t(0xFF));
            cart.busy_until = cart.erase_never_ends ? std::numeric_limits<int64_t>::max() : at + sector_erase_time_us(cart, size);
        }
        break;
    case FlashSeq::Program:
        break;
    }
}

} // namespace detail
} // namespace sim
