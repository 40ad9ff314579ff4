#ifndef QUORIN_SIM_CARTRIDGE_H
#define QUORIN_SIM_CARTRIDGE_H

// What sits in the adapter's slot: its memories and, for a flash cartridge, the state of
// the NOR chip (driven by flash_chip.cpp, addressed through cart_bus.cpp).

#include <cstdint>
#include <vector>

namespace sim {
struct FlashLayout;
namespace detail {

enum class CartKind { Empty, MaskRom, Flash };

// Where the NOR chip is in its command sequence.
enum class FlashSeq { Idle, Unlock1, Unlock2, Program, Erase1, Erase2, Erase3 };

struct Cartridge {
    CartKind kind = CartKind::Empty;
    std::vector<uint8_t> rom;   // mask ROM image or the flash array, file order
    std::vector<uint8_t> sram;  // save memory; empty when there is none
    // Flash chip only.
    uint8_t id[4] = {};
    bool alt_program_only = false;
    int64_t erase_time_us = 0;
    const FlashLayout *layout = nullptr; // sectors and CFI table; nullptr: uniform 64 KiB, no CFI
    bool autoselect = false;    // reads show the id bytes
    bool cfi = false;           // reads show the CFI query table
    bool query_ignored = false; // the chip answers no CFI query (an older part of the same id)
    FlashSeq seq = FlashSeq::Idle;
    int64_t busy_until = 0;     // an erase started through the command sequence
    bool toggle = false;        // DQ6 while busy
    // Armed faults as the chip sees them (copied in by the bus before each write).
    bool erase_never_ends = false;
    bool sectors_protected = false;
};

} // namespace detail
} // namespace sim

#endif
