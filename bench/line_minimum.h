#ifndef QUORIN_BENCH_LINE_MINIMUM_H
#define QUORIN_BENCH_LINE_MINIMUM_H

// The emulated adapter's line model, restated for the benchmarks so that the least time a
// transfer can take is worked out here and not taken from the thing measured (the
// instant runs check it against the adapter's own clock).

#include "commands.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "transfers.h"
#include "usb_port.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

constexpr int64_t kByteUs = int64_t(10) * 1000000 / int64_t(kPortBaud); // 8N1: ten bit times
constexpr int64_t kUsbPayloadBytes = 62;
constexpr int64_t kLatencyUs = int64_t(kPortLatencyMs) * 1000;
constexpr int64_t kProgramUsPerByte = 10;

inline int64_t reply_bytes(const sim::FrameRecord &f)
{
    switch (f.command) {
    case kCmdReadRom:
    case kCmdReadRam: return int64_t(f.length);
    case kCmdCartInit:
    case kCmdWriteRam:
    case kCmdWriteRegister:
    case kCmdProgramBlock:
    case kCmdProgramBlockAlt: return 1;
    default: return 0;
    }
}

// The least time the line allows for these frames sent one after another, each once the
// previous reply is in: the request on the wire, the firmware's programming time, the reply
// on the wire, and the latency timer for a reply ending in a partial packet.
inline int64_t line_minimum_us(const std::vector<sim::FrameRecord> &log)
{
    int64_t t = 0;
    for (const sim::FrameRecord &f : log) {
        t += int64_t(kFrameSize) * kByteUs;
        if (f.command == kCmdProgramBlock || f.command == kCmdProgramBlockAlt)
            t += std::min<int64_t>(f.length, int64_t(kFrameDataSize)) * kProgramUsPerByte;
        const int64_t n = reply_bytes(f);
        t += n * kByteUs;
        if (n % kUsbPayloadBytes != 0)
            t += kLatencyUs;
    }
    return t;
}

// Where byte i of a save file of n bytes lives in save memory of n bytes (banks from
// 63 - n/64K on; the bank number wraps around the memory's size).
inline std::size_t save_offset(std::size_t i, std::size_t n)
{
    const std::size_t bank = std::size_t(63) - n / kBankSize + i / kBankSize;
    return (bank * kBankSize + i % kBankSize) % n;
}

} // namespace bench

#endif
