// The faults a test arms (Faults in emulated_adapter.h) as the adapter lives them: an
// unplug after so many bytes or frames, and replies lost, cut short, late or corrupted.
// The D2XX-level faults (no adapter, refused open, failing configuration calls, an
// unreadable device list) are answered in d2xx_sim.cpp; the endless erase in firmware.cpp.

#include "adapter_core.h"

namespace sim {
namespace detail {

int64_t Core::unplug_cap() const
{
    int64_t cap = -1;
    if (faults.unplug_after_bytes >= 0)
        cap = faults.unplug_after_bytes;
    if (frame_cap >= 0 && (cap < 0 || frame_cap < cap))
        cap = frame_cap;
    return cap;
}

bool Core::gone()
{
    if (is_gone)
        return true;
    const int64_t cap = unplug_cap();
    if (cap < 0 || bytes_scheduled < cap)
        return false;
    // Everything it was going to send has reached the host: now it is gone.
    if (packets.empty() || packets.back().avail_us <= now())
        is_gone = true;
    return is_gone;
}

void Core::after_frame(int frame_no)
{
    // "After the k-th frame": what that frame's reply put on the line still goes out.
    if (faults.unplug_after_frames == frame_no)
        frame_cap = bytes_scheduled;
}

void Core::reply(int frame_no, bool is_ack, uint8_t *bytes, std::size_t n, int64_t ready)
{
    if (is_ack && faults.drop_ack_at_frame == frame_no)
        return;
    if (faults.short_reply_at_frame == frame_no && n > 1)
        n /= 2;
    if (faults.corrupt_reply_at_frame == frame_no && n > 0)
        bytes[0] ^= 0xFF;
    if (faults.late_byte_at_frame == frame_no)
        ready += faults.late_delay_us;
    send(bytes, n, ready);
}

} // namespace detail
} // namespace sim
