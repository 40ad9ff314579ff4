#include "flash_cfi.h"

#include "commands.h"
#include "guarded_link.h"
#include "result_codes.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The query in byte mode: word address 0x55 is byte address 0xAA of the chip, which bank 0
// of the ROM window shows at 0x20000.
constexpr uint32_t kQueryAddress = kRomWindow0 + 0xAA;
constexpr uint8_t kQueryCommand = 0x98;
constexpr uint8_t kFlashReset = 0xF0;

// Word addresses of the table (JESD68).
constexpr int kQry = 0x10;
constexpr int kCommandSet = 0x13;
constexpr int kPrimaryTable = 0x15;
constexpr int kEraseTyp = 0x21;
constexpr int kEraseMax = 0x25;
constexpr int kDeviceSize = 0x27;
constexpr int kRegionCount = 0x2C;
constexpr int kRegions = 0x2D;
constexpr uint16_t kAmdCommandSet = 0x0002; // the command sequences this tool sends
constexpr int kBootFlag = 0x0F;             // in the primary table, from version 1.1
constexpr uint8_t kBootBottom = 2, kBootTop = 3;

struct Table {
    const uint8_t *bytes;
    int len;
    bool has(int word) const { return 2 * word < len; }
    uint8_t at(int word) const { return has(word) ? bytes[2 * word] : 0; }
    uint16_t at16(int word) const { return uint16_t(at(word) | at(word + 1) << 8); }
};

FlashGeometry refused(const char *why)
{
    FlashGeometry g;
    g.problem = why;
    return g;
}

// The boot flag of the primary table, 0 when the table does not give one.
uint8_t boot_flag(const Table &t)
{
    const int p = t.at16(kPrimaryTable);
    if (p == 0 || !t.has(p + kBootFlag) || t.at(p) != 'P' || t.at(p + 1) != 'R' || t.at(p + 2) != 'I')
        return 0;
    const int major = t.at(p + 3) - '0', minor = t.at(p + 4) - '0';
    return (major > 1 || (major == 1 && minor >= 1)) ? t.at(p + kBootFlag) : 0;
}

// Puts the regions in address order; false when the order cannot be told.
bool order_regions(FlashGeometry &g, uint8_t flag)
{
    const uint32_t first = g.regions[0].sector_size;
    const uint32_t last = g.regions[g.region_count - 1].sector_size;
    if (first == last)
        return true; // one size at both ends: nothing hangs on the order
    if (flag == kBootTop) {
        // The small sectors belong at the top; listed from the bottom up, turn the list round.
        if (first < last) {
            for (int i = 0, j = g.region_count - 1; i < j; ++i, --j)
                std::swap(g.regions[i], g.regions[j]);
        }
        return true;
    }
    return flag == kBootBottom && first < last;
}

} // namespace

bool FlashGeometry::sector_at(uint32_t offset, uint32_t *start, uint32_t *length) const
{
    uint32_t base = 0;
    for (int r = 0; r < region_count; ++r) {
        const uint32_t span = regions[r].sector_size * regions[r].sectors;
        if (offset < base + span) {
            *start = base + (offset - base) / regions[r].sector_size * regions[r].sector_size;
            *length = regions[r].sector_size;
            return true;
        }
        base += span;
    }
    return false;
}

FlashGeometry parse_cfi(const uint8_t *bytes, int len, uint32_t capacity)
{
    const Table t{bytes, len};
    if (!t.has(kRegions) || t.at(kQry) != 'Q' || t.at(kQry + 1) != 'R' || t.at(kQry + 2) != 'Y')
        return refused("the chip does not answer the CFI query");
    if (t.at16(kCommandSet) != kAmdCommandSet)
        return refused("the chip's CFI table names a command set other than the standard AMD/Fujitsu one");
    const uint8_t size_log2 = t.at(kDeviceSize);
    if (size_log2 >= 32 || (uint32_t(1) << size_log2) != capacity)
        return refused("the chip's CFI table gives a size that is not the chip's");
    const int count = t.at(kRegionCount);
    if (count < 1 || count > kMaxEraseRegions || !t.has(kRegions + 4 * count - 1))
        return refused("the chip's CFI table has no usable list of erase block regions");
    const uint8_t typ = t.at(kEraseTyp), max = t.at(kEraseMax);
    if (typ == 0 || max == 0 || typ + max > 20)
        return refused("the chip's CFI table gives no usable sector erase time");

    FlashGeometry g;
    g.size = capacity;
    g.region_count = count;
    uint64_t total = 0;
    for (int r = 0; r < count; ++r) {
        const int at = kRegions + 4 * r;
        const uint32_t sectors = uint32_t(t.at16(at)) + 1;
        const uint16_t units = t.at16(at + 2);
        const uint32_t size = units == 0 ? 128u : uint32_t(units) * 256u;
        // Sector addresses are sent through a 64 KiB window: a sector must not straddle banks.
        if (size > 0x10000 && size % 0x10000 != 0)
            return refused("the chip's CFI table gives a sector size this adapter cannot address");
        g.regions[r] = {size, sectors};
        total += uint64_t(size) * sectors;
    }
    if (total != capacity)
        return refused("the chip's CFI erase block regions do not add up to its size");
    if (!order_regions(g, boot_flag(t)))
        return refused("the chip's CFI table does not tell at which end its small sectors are");
    // Each sector must start on a multiple of its own size.
    uint32_t base = 0;
    for (int r = 0; r < count; ++r) {
        if (base % g.regions[r].sector_size != 0)
            return refused("the chip's CFI erase block regions are not aligned");
        base += g.regions[r].sector_size * g.regions[r].sectors;
    }
    g.sector_erase_typ_ms = int64_t(1) << typ;
    g.sector_erase_max_ms = g.sector_erase_typ_ms << max;
    g.known = true;
    return g;
}

bool read_cfi(GuardedLink &link, uint8_t *bytes, int len)
{
    const uint8_t reset = kFlashReset, query = kQueryCommand;
    return link.init() && link.select(kRegRomBank0, 0) && link.write(kCmdWriteRam, kRomWindow0, &reset, 1)
        && link.write(kCmdWriteRam, kQueryAddress, &query, 1) && link.read(kCmdReadRam, kRomWindow0, bytes, len)
        && link.write(kCmdWriteRam, kRomWindow0, &reset, 1);
}

namespace {

struct Kept {
    uint32_t flash_id;
    uint32_t capacity;
    FlashGeometry geometry;
};

std::mutex kept_mutex;
std::vector<Kept> &kept()
{
    static std::vector<Kept> list;
    return list;
}

} // namespace

int flash_geometry(AbstractPort *port, uint32_t flash_id, uint32_t capacity, FlashGeometry *out)
{
    {
        std::lock_guard<std::mutex> lock(kept_mutex);
        for (const Kept &k : kept()) {
            if (k.flash_id == flash_id && k.capacity == capacity) {
                *out = k.geometry;
                return kResultSuccess;
            }
        }
    }
    GuardedLink link(port);
    uint8_t bytes[kCfiQueryBytes];
    // A step recovered in the middle may have left the chip between modes: read it again.
    for (int attempt = 0;; ++attempt) {
        const int before = link.retries();
        if (!read_cfi(link, bytes, kCfiQueryBytes))
            return kResultDeviceTransfer;
        if (link.retries() == before)
            break;
        if (attempt == kTransferRetries)
            return kResultDeviceTransfer;
    }
    *out = parse_cfi(bytes, kCfiQueryBytes, capacity);
    std::lock_guard<std::mutex> lock(kept_mutex);
    kept().push_back({flash_id, capacity, *out});
    return kResultSuccess;
}

void forget_flash_geometry()
{
    std::lock_guard<std::mutex> lock(kept_mutex);
    kept().clear();
}
