#ifndef QUORIN_SIM_FRAME_LAYOUT_H
#define QUORIN_SIM_FRAME_LAYOUT_H

// The 140-byte frame as the firmware reads and writes it. The firmware's own copy of the
// layout: the host's lives in device/frame.h and the two must agree on the wire only.

#include <cstddef>
#include <cstdint>

namespace sim {
namespace detail {
namespace wire {

constexpr std::size_t kSize = 140;
constexpr std::size_t kDataSize = 128;
constexpr uint8_t kLead = 0x55;
constexpr uint8_t kAck = 0xAA;

constexpr std::size_t kLeadAt = 0;
constexpr std::size_t kCommandAt = 1;
constexpr std::size_t kAddressAt = 2;   // 24 bits, low byte first
constexpr std::size_t kLengthAt = 6;    // 24 bits, low byte first
constexpr std::size_t kDataAt = 10;
constexpr std::size_t kCrcHighAt = 138; // checksum of bytes 0..137, high byte first
constexpr std::size_t kCrcLowAt = 139;

} // namespace wire
} // namespace detail
} // namespace sim

#endif
