// The CFI query table a flash chip shows after 0x98 at the query address, built from its
// datasheet layout: the "QRY" identification, the AMD/Fujitsu command set, the erase
// timeouts as powers of two, the device size and erase block regions, and the primary
// extended table with its boot-sector flag.

#include "flash_chip.h"

#include "emulated_adapter.h"

namespace sim {
namespace detail {

namespace {

constexpr uint32_t kPrimaryTable = 0x40;

// The smallest n with 2^n >= value (value >= 1).
uint8_t log2_up(int64_t value)
{
    uint8_t n = 0;
    while ((int64_t(1) << n) < value)
        ++n;
    return n;
}

// Typical time as 2^n of `unit_us`, and the maximum as 2^m times that.
void timeout_codes(int64_t typ_us, int64_t max_us, int64_t unit_us, uint8_t *typ, uint8_t *max)
{
    // Rounded down, so that typical x 2^m covers the maximum with m rounded up.
    uint8_t n = log2_up((typ_us + unit_us - 1) / unit_us);
    if (n > 0 && (int64_t(1) << n) * unit_us > typ_us)
        --n;
    *typ = n;
    *max = log2_up((max_us + (int64_t(1) << n) * unit_us - 1) / ((int64_t(1) << n) * unit_us));
}

// Region `r` as the query lists it.
const FlashSectorRun &listed_region(const FlashLayout &layout, int r)
{
    const bool reversed = layout.query_lists_bottom_first;
    return layout.runs[reversed ? layout.run_count - 1 - r : r];
}

} // namespace

uint8_t cfi_query_byte(const FlashLayout &layout, uint32_t capacity, uint32_t index)
{
    uint8_t erase_typ = 0, erase_max = 0, chip_typ = 0, chip_max = 0;
    timeout_codes(layout.sector_erase_typ_us, layout.sector_erase_max_us, 1000, &erase_typ, &erase_max);
    // Chip erase: the sum of the sectors' typical times.
    int64_t sectors = 0;
    for (int r = 0; r < layout.run_count; ++r)
        sectors += layout.runs[r].count;
    timeout_codes(sectors * layout.sector_erase_typ_us, layout.chip_erase_max_us, 1000, &chip_typ, &chip_max);

    if (index >= 0x2D && index < 0x2D + 4u * uint32_t(layout.run_count)) {
        const FlashSectorRun &run = listed_region(layout, int(index - 0x2D) / 4);
        const uint32_t blocks = run.count - 1;
        const uint32_t units = run.size / 256;
        switch ((index - 0x2D) % 4) {
        case 0: return uint8_t(blocks & 0xFF);
        case 1: return uint8_t(blocks >> 8);
        case 2: return uint8_t(units & 0xFF);
        default: return uint8_t(units >> 8);
        }
    }
    switch (index) {
    case 0x10: return 'Q';
    case 0x11: return 'R';
    case 0x12: return 'Y';
    case 0x13: return 0x02; // AMD/Fujitsu standard command set
    case 0x15: return uint8_t(kPrimaryTable);
    case 0x1B: return 0x27; // 2.7 V
    case 0x1C: return 0x36; // 3.6 V
    case 0x1F: return 0x04; // 16 us per byte (10 us typical, rounded up)
    case 0x21: return erase_typ;
    case 0x22: return chip_typ;
    case 0x23: return 0x05;
    case 0x25: return erase_max;
    case 0x26: return chip_max;
    case 0x27: return log2_up(capacity);
    case 0x28: return 0x02; // x8 / x16
    case 0x2C: return uint8_t(layout.run_count);
    case kPrimaryTable + 0: return 'P';
    case kPrimaryTable + 1: return 'R';
    case kPrimaryTable + 2: return 'I';
    case kPrimaryTable + 3: return '1';
    case kPrimaryTable + 4: return '1';
    case kPrimaryTable + 6: return 0x02; // erase suspend: read and write
    case kPrimaryTable + 0xF: return layout.boot_flag;
    default: return 0x00;
    }
}

} // namespace detail
} // namespace sim
