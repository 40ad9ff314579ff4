// The faults a test arms (Faults in emulated_adapter.h) as the adapter lives them: an
// unplug after so many bytes or frames, replies lost, cut short, late or corrupted, a
// moment without power, and a save byte that never reads the same twice.
// The D2XX-level faults (no adapter, refused open, failing configuration calls, an
// unreadable device list) are answered in d2xx_sim.cpp; the endless erase in firmware.cpp.

#include "adapter_core.h"

#include <algorithm>
#include <iterator>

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

bool Core::brownout(int frame_no)
{
    if (faults.brownout_at_frame != frame_no)
        return false;
    // The firmware starts over as well, so an erase it was stuck in is forgotten.
    fw_stuck = false;
    std::fill(std::begin(regs), std::end(regs), uint8_t(0xFF));
    cart.seq = FlashSeq::Idle;
    cart.autoselect = false;
    return true;
}

void Core::spoil_save_read(uint32_t offset, uint8_t *dest, uint32_t count)
{
    const int64_t at = faults.unstable_save_offset;
    if (at < int64_t(offset) || at >= int64_t(offset) + int64_t(count))
        return;
    // Never 0, so that two reads in a row never agree.
    unstable_reads = uint8_t(unstable_reads % 255 + 1);
    dest[at - int64_t(offset)] ^= unstable_reads;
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
