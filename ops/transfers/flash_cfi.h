#ifndef QUORIN_FLASH_CFI_H
#define QUORIN_FLASH_CFI_H

// The chip's own account of its erase geometry: the CFI query table (JEDEC JESD68), read
// through the ROM window and checked before anything is erased by sector.

#include <cstdint>

class AbstractPort;
class GuardedLink;

constexpr int kMaxEraseRegions = 4;
// Bytes read from the query: byte-mode addresses 0..0xFF hold the table's words 0..0x7F.
constexpr int kCfiQueryBytes = 256;

// Sectors of one size, in address order.
struct EraseRegion {
    uint32_t sector_size = 0;
    uint32_t sectors = 0;
};

struct FlashGeometry {
    // True when the table answered and held together; only then is erasing by sector allowed.
    bool known = false;
    // Why not, for the user (English): no answer, a size that is not the chip's, ...
    const char *problem = nullptr;
    uint32_t size = 0;
    int region_count = 0;
    EraseRegion regions[kMaxEraseRegions]; // low addresses first
    int64_t sector_erase_typ_ms = 0;
    int64_t sector_erase_max_ms = 0;       // the bound of one sector's erase

    // The sector holding `offset`; false outside the chip.
    bool sector_at(uint32_t offset, uint32_t *start, uint32_t *length) const;
};

// The table from the bytes read in query mode from byte address 0 on (`len` of them, the
// chip's table word n at byte 2n). `capacity` is the chip's size by its id: a table that
// says otherwise is not trusted. Regions listed from the bottom up on a part whose boot
// flag says "top" (as AMD-style top-boot chips list them) are put in address order; a
// table whose order cannot be told is not trusted.
FlashGeometry parse_cfi(const uint8_t *bytes, int len, uint32_t capacity);

// Reset, 0x98 at the query address, the table's bytes, reset. False when the adapter
// did not answer (the chip may then still be in query mode; the next command resets it).
bool read_cfi(GuardedLink &link, uint8_t *bytes, int len);

// The geometry of the chip with `flash_id`, queried once per run and kept with the id.
// `port` must be open. Returns kResultSuccess with *out filled (known or not), or the
// result code of an adapter that did not answer (nothing kept then).
int flash_geometry(AbstractPort *port, uint32_t flash_id, uint32_t capacity, FlashGeometry *out);
// Forgets what flash_geometry kept (a test changing the chip behind the same id).
void forget_flash_geometry();

#endif
