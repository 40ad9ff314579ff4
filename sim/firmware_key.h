#ifndef QUORIN_SIM_FIRMWARE_KEY_H
#define QUORIN_SIM_FIRMWARE_KEY_H

// The firmware's side of the device binding: the key it derives from its own serial
// number and the unmasking of a programming block. Kept apart from the host's code so
// that the two can be checked against each other (tests/sim/tst_sim_own_code.cpp).

#include <array>
#include <cstdint>
#include <string>

namespace sim {
namespace detail {

using FirmwareKey = std::array<uint8_t, 8>;

// The serial's bytes up to its first NUL, at most 8, zero-padded.
FirmwareKey firmware_key(const std::string &serial);

// Undoes the host's mask on a 128-byte programming block: byte 0 selects (low three
// bits) which of bytes 1..8 is xor-ed with the key byte of the same index.
void unmask_block(uint8_t *block, const FirmwareKey &key);

} // namespace detail
} // namespace sim

#endif
