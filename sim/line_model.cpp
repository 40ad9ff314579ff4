// The line model written out in line_model.h: the adapter's clock in both modes, reply
// bytes on the wire and in USB packets, and the host's side of the receive queue.

#include "adapter_core.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

namespace sim {
namespace detail {

namespace {

int64_t steady_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// ---- clock ---------------------------------------------------------------------

int64_t Core::now() const
{
    return mode == LineMode::Virtual ? virtual_now : steady_us() - real_base;
}

void Core::set_mode(LineMode m)
{
    if (m == mode)
        return;
    const int64_t t = now();
    mode = m;
    if (m == LineMode::RealTime)
        real_base = steady_us() - t;
    else
        virtual_now = t;
}

void Core::wait_until(std::unique_lock<std::mutex> &lock, int64_t t)
{
    if (t == kNever)
        return;
    if (mode == LineMode::Virtual) {
        virtual_now = std::max(virtual_now, t);
        return;
    }
    const int64_t wake = t + real_base;
    ++sleepers;
    lock.unlock();
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(wake)));
    lock.lock();
    --sleepers;
}

// ---- adapter -> host ---------------------------------------------------------

void Core::push_wire_bytes(const uint8_t *bytes, std::size_t n, int64_t start)
{
    const int64_t latency = int64_t(line.latency_ms) * 1000;
    // Bytes one byte time apart keep an open packet open, unless the timer is that short.
    const bool joins = latency > kByteTimeUs;
    std::size_t i = 0;
    while (i < n) {
        const int64_t wire = start + int64_t(i + 1) * kByteTimeUs;
        if (!packets.empty() && !packets.back().closed && wire >= packets.back().last_wire_us + latency) {
            Packet &p = packets.back();
            p.closed = true;
            p.avail_us = p.last_wire_us + latency;
        }
        Packet &p = (packets.empty() || packets.back().closed) ? packets.push_back() : packets.back();
        const std::size_t k = joins ? std::min(kUsbPayloadBytes - p.n, n - i) : 1;
        std::memcpy(p.b + p.n, bytes + i, k);
        p.n += uint32_t(k);
        i += k;
        bytes_scheduled += int64_t(k);
        p.end_total = bytes_scheduled;
        p.last_wire_us = start + int64_t(i) * kByteTimeUs;
        if (p.n == kUsbPayloadBytes) {
            p.closed = true;
            p.avail_us = p.last_wire_us;
        } else {
            p.avail_us = p.last_wire_us + latency;
        }
    }
}

void Core::send(const uint8_t *bytes, std::size_t n, int64_t ready)
{
    // An armed unplug lets out only the bytes before it.
    const int64_t cap = unplug_cap();
    if (cap >= 0)
        n = std::size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(n), cap - bytes_scheduled)));
    const int64_t start = std::max(ready, out_line_free);
    push_wire_bytes(bytes, n, start);
    out_line_free = start + int64_t(n) * kByteTimeUs;
}

// ---- host side -----------------------------------------------------------------

int64_t Core::consumed() const
{
    if (packets.empty())
        return bytes_scheduled;
    const Packet &p = packets.front();
    return p.end_total - p.n + p.taken;
}

std::size_t Core::available() const
{
    // Everything in the packets that have reached the host by now, less what it has read.
    const int64_t t = now();
    const auto reached = std::upper_bound(packets.begin(), packets.end(), t,
                                          [](int64_t at, const Packet &p) { return at < p.avail_us; });
    if (reached == packets.begin())
        return 0;
    return std::size_t(std::prev(reached)->end_total - consumed());
}

int64_t Core::availability_of(std::size_t wanted) const
{
    const int64_t done = consumed();
    if (done == bytes_scheduled)
        return kNever;
    // The first packet that brings the host's unread bytes up to `wanted` (at least one).
    const int64_t target = done + int64_t(std::max<std::size_t>(wanted, 1));
    const auto it = std::lower_bound(packets.begin(), packets.end(), target,
                                     [](const Packet &p, int64_t total) { return p.end_total < total; });
    return it == packets.end() ? packets.back().avail_us : it->avail_us;
}

std::size_t Core::host_read(uint8_t *dest, std::size_t max)
{
    const int64_t t = now();
    std::size_t got = 0;
    while (got < max && !packets.empty() && packets.front().avail_us <= t) {
        Packet &p = packets.front();
        const std::size_t k = std::min(max - got, std::size_t(p.n - p.taken));
        std::memcpy(dest + got, p.b + p.taken, k);
        p.taken += uint32_t(k);
        got += k;
        if (p.taken == p.n && p.closed)
            packets.pop_front();
        else if (p.taken == p.n)
            break;  // an open packet fully read: later bytes may still join it
    }
    return got;
}

void Core::purge_rx()
{
    // Bytes that have reached the chip or the host are dropped; what the firmware has not
    // sent yet (an erase still running, the rest of a long reply) comes later all the same.
    const int64_t t = now();
    while (!packets.empty() && (packets.front().avail_us <= t || packets.front().last_wire_us <= t))
        packets.pop_front();
}

} // namespace detail
} // namespace sim
