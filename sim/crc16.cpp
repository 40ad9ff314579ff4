#include "crc16.h"

namespace sim {
namespace detail {

// Bit by bit: the firmware's checksum runs rarely enough that a table would buy nothing,
// and it keeps this code unlike the host's table-driven one.
uint16_t crc16_xmodem(const uint8_t *data, std::size_t n)
{
    uint16_t reg = 0x0000;
    for (std::size_t i = 0; i < n; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((data[i] >> bit) & 1u) != 0;
            const bool top = (reg & 0x8000u) != 0;
            reg = uint16_t(reg << 1);
            if (in != top)
                reg ^= 0x1021u;
        }
    }
    return reg;
}

} // namespace detail
} // namespace sim
