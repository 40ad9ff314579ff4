// The port's read_response and read_status fed any byte stream with any arrival times,
// through the scripted D2XX implementation on its virtual millisecond clock.
//
// Input: [mode] (gap code, byte)...
//   mode bit 0: read_status instead of read_response; bits 1-3: further calls after the
//   first (0-7), each reading on from where the previous one stopped.
//
// Invariants: every result is -1, 15, 85, 170 or 240; read_status never gives 85; the
// reply buffer is written only in its 140 bytes (the guard behind it is poisoned and
// patterned); a status result consumes exactly one byte and a frame exactly 140, which
// land in the buffer unchanged; a timeout follows a silence of more than two seconds, no
// silence of two seconds or less ends a read, and none of three seconds or more is bridged.

#include "fuzz_support.h"

#include "frame.h"
#include "port_clock.h"
#include "scripted_d2xx.h"
#include "usb_port.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kGuard = 64;
constexpr uint8_t kGuardPattern = 0xA5;

// A 140-byte reply buffer followed by a guard that traps on any write (ASan) and is
// checked for its pattern after every read as well.
class GuardedBuffer
{
public:
    GuardedBuffer() : mem_(new uint8_t[kFrameSize + kGuard])
    {
        std::memset(mem_.get(), 0, kFrameSize);
        std::memset(mem_.get() + kFrameSize, kGuardPattern, kGuard);
        ASAN_POISON_MEMORY_REGION(mem_.get() + kFrameSize, kGuard);
    }
    ~GuardedBuffer() { ASAN_UNPOISON_MEMORY_REGION(mem_.get() + kFrameSize, kGuard); }
    uint8_t *data() { return mem_.get(); }
    void check_guard()
    {
        ASAN_UNPOISON_MEMORY_REGION(mem_.get() + kFrameSize, kGuard);
        for (std::size_t i = 0; i < kGuard; ++i)
            FUZZ_CHECK(mem_[kFrameSize + i] == kGuardPattern);
        ASAN_POISON_MEMORY_REGION(mem_.get() + kFrameSize, kGuard);
    }

private:
    std::unique_ptr<uint8_t[]> mem_;
};

bool one_of(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (v == s)
            return true;
    return false;
}

int status_of(uint8_t first, bool frame_allowed)
{
    if (first == 0xAA || first == 0x0F)
        return first;
    return (first == 0x55 && frame_allowed) ? 0x55 : 0xF0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool status_only = (data[0] & 1) != 0;
    const int calls = 1 + ((data[0] >> 1) & 7);
    const std::vector<fuzzsupport::TimedByte> stream = fuzzsupport::timed_stream(data + 1, size - 1, 0);

    scripted::reset();
    set_port_clock(&scripted::seconds);
    // Arrival times never decrease, so the queue can be filled in order directly.
    for (const fuzzsupport::TimedByte &tb : stream)
        scripted::state().incoming.push_back({tb.at_ms, tb.byte});

    USBPortWin port;
    FUZZ_CHECK(port.open());
    GuardedBuffer buf;
    std::size_t consumed = 0;
    for (int call = 0; call < calls; ++call) {
        const int64_t start_ms = scripted::state().now_ms;
        const int r = status_only ? port.read_status() : port.read_response(buf.data());
        buf.check_guard();
        const std::size_t took = stream.size() - scripted::state().incoming.size() - consumed;

        FUZZ_CHECK(one_of(r, {-1, 15, 85, 170, 240}));
        if (status_only)
            FUZZ_CHECK(r != 85);
        // When the port last saw something: the call's start, then each byte it took
        // (it polls without pausing, so it takes a byte the moment it arrives).
        int64_t ref = start_ms;
        for (std::size_t i = 0; i < took; ++i) {
            const int64_t at = std::max(stream[consumed + i].at_ms, ref);
            // A silence of 3 s or more always runs the whole-second clock on by 3.
            FUZZ_CHECK(at - ref < 3000);
            ref = at;
        }
        if (r == -1) {
            // Nothing, or a frame's beginning that then fell silent.
            FUZZ_CHECK(took == 0 || (!status_only && took < kFrameSize && stream[consumed].byte == kFrameLead));
            // A timeout needs the whole-second clock to move on by 3: over 2 s of silence,
            // and no byte may have come within 2 s of the last one.
            FUZZ_CHECK(scripted::state().now_ms - ref > 2000);
            if (consumed + took < stream.size())
                FUZZ_CHECK(stream[consumed + took].at_ms - ref > 2000);
            if (!status_only) {
                for (std::size_t i = 0; i < took; ++i)
                    FUZZ_CHECK(buf.data()[i] == stream[consumed + i].byte);
            }
        } else {
            FUZZ_CHECK(took == (r == 85 ? kFrameSize : 1));
            FUZZ_CHECK(r == status_of(stream[consumed].byte, !status_only));
            if (!status_only) {
                for (std::size_t i = 0; i < took; ++i)
                    FUZZ_CHECK(buf.data()[i] == stream[consumed + i].byte);
            }
        }
        consumed += took;
        if (r == -1 && scripted::state().incoming.empty())
            break;
    }
    port.close();
    set_port_clock(nullptr);
    return 0;
}
