#ifndef QUORIN_SIM_FLASH_CHIP_H
#define QUORIN_SIM_FLASH_CHIP_H

// The NOR flash chip of a flash cartridge: its command sequence on the bus (unlock,
// autoselect, program, chip and sector erase), status reads while it erases, and the
// chip table (kFlashChips, in flash_chip.cpp). Offsets are into the flash array.

#include "cartridge.h"

#include <cstdint>

namespace sim {
namespace detail {

constexpr int64_t kProgramTimePerByteUs = 10;

// A fresh, erased flash cartridge.
Cartridge make_flash_cartridge(const uint8_t id[4], uint32_t capacity, bool alt_program_only,
                               int64_t erase_time_us, uint32_t sram_size, const FlashLayout *layout = nullptr);
// Erase time of a chip the table does not know: by its size, at least a second.
int64_t unknown_chip_erase_time_us(uint32_t capacity);

// A bus read of the array at adapter time `at`; `side_effects` lets a status read toggle DQ6.
uint8_t flash_read(Cartridge &cart, uint32_t offset, int64_t at, bool side_effects);
// A bus write: one step of a command sequence, or the byte of a program command.
void flash_write(Cartridge &cart, uint32_t offset, uint8_t value, int64_t at);
// Byte `index` of the CFI query table (its word address) of a chip of `capacity` bytes
// laid out as `layout` (flash_cfi_table.cpp).
uint8_t cfi_query_byte(const FlashLayout &layout, uint32_t capacity, uint32_t index);
// True when reads do not show the array as it is (erasing, or showing the id).
bool flash_reads_status(const Cartridge &cart, int64_t at);

// The firmware's own commands drive the chip directly: they leave any half-entered
// command sequence and autoselect first.
void flash_abort_sequence(Cartridge &cart);
void flash_erase_array(Cartridge &cart);

} // namespace detail
} // namespace sim

#endif
