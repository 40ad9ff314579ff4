#ifndef QUORIN_SIM_CRC16_H
#define QUORIN_SIM_CRC16_H

// The adapter's own frame checksum. Written apart from the host's on purpose: were the
// two to share code, a fault in it would be made on both ends and no test would see it.

#include <cstddef>
#include <cstdint>

namespace sim {
namespace detail {

// CRC-16/XMODEM (polynomial 0x1021, register starts at 0, MSB first, no reflection, no
// final xor) over all `n` bytes. Check value: "123456789" gives 0x31C3.
uint16_t crc16_xmodem(const uint8_t *data, std::size_t n);

} // namespace detail
} // namespace sim

#endif
