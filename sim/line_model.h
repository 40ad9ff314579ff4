#ifndef QUORIN_SIM_LINE_MODEL_H
#define QUORIN_SIM_LINE_MODEL_H

// The serial line between host and adapter and the adapter's clock (implemented in
// line_model.cpp). What a benchmark in RealTime mode is compared with:
//   * Host -> adapter: the bytes of one FT_Write go onto the line back to back, 10 us per
//     byte (1,000,000 baud, 8N1 = 10 bit times), starting when the line is free. A frame is
//     handled when its last byte has arrived and the firmware is not busy (erase, programming).
//   * Adapter -> host: reply bytes leave the adapter back to back, 10 us per byte, starting
//     when the reply is ready and the line is free. The FTDI chip forwards them in USB
//     packets of 62 payload bytes: a full packet reaches the host as soon as its 62nd byte
//     is in; a partial one when the latency timer (2 ms as the port sets it, 16 ms after
//     FT_Open) fires after its last byte, unless more bytes join it before then.
//   * Firmware work: reads and register writes take no time of their own; programming a
//     block takes 10 us per byte; a chip erase takes the chip's erase time.
//   So a 64 KiB read costs 1.4 ms (request) + 655.36 ms (65536 bytes) + 2 ms (the trailing
//   partial packet: 65536 = 1057 * 62 + 2) ~= 659 ms.
// Virtual mode uses the same schedule; only the waiting is a jump of the clock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {
namespace detail {

constexpr int64_t kByteTimeUs = 10;
constexpr std::size_t kUsbPayloadBytes = 62;
constexpr uint32_t kRequiredBaud = 1000000;
constexpr uint8_t kDefaultLatencyMs = 16;  // an FTDI chip's latency timer after it is opened
constexpr uint32_t kPowerOnBaud = 9600;
constexpr int64_t kNever = INT64_MAX;

// One USB packet on its way to the host (no allocation: a 16 MiB dump makes 270,000 of them).
struct Packet {
    uint8_t b[kUsbPayloadBytes];
    uint32_t n = 0;             // payload bytes
    uint32_t taken = 0;         // of them read by the host
    int64_t end_total = 0;      // bytes_scheduled through the end of this packet
    int64_t last_wire_us = 0;   // when its last byte left the line
    int64_t avail_us = 0;       // when it reaches the host
    bool closed = false;        // full, or its latency timer has fired
};

// The packets in flight, oldest first, in one reused array: a read of many packets is a
// binary search (avail_us and end_total only grow from front to back), and a steady stream
// of replies allocates nothing once the array has grown to the longest reply.
class PacketQueue
{
public:
    using const_iterator = std::vector<Packet>::const_iterator;

    bool empty() const { return head_ == items_.size(); }
    Packet &front() { return items_[head_]; }
    const Packet &front() const { return items_[head_]; }
    Packet &back() { return items_.back(); }
    const Packet &back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin() + std::ptrdiff_t(head_); }
    const_iterator end() const { return items_.end(); }

    void pop_front()
    {
        if (++head_ == items_.size())
            clear();
    }
    // A fresh packet at the back. Moves the live packets down first once the read ones
    // outnumber them, so that each packet is moved at most once on average.
    Packet &push_back()
    {
        if (head_ > 0 && head_ >= items_.size() - head_) {
            items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        items_.emplace_back();
        return items_.back();
    }
    void clear()
    {
        items_.clear();
        head_ = 0;
    }

private:
    std::vector<Packet> items_;
    std::size_t head_ = 0;
};

struct LineConfig {
    uint32_t baud = kPowerOnBaud;
    uint8_t bits = 8;
    uint8_t stop = 0;
    uint8_t parity = 0;
    uint8_t latency_ms = kDefaultLatencyMs;
};

} // namespace detail
} // namespace sim

#endif
