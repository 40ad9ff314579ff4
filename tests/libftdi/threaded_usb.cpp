#include "threaded_usb.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace threadedusb {

namespace {

constexpr int kPacket = 64;
constexpr int kPayload = kPacket - 2;

std::mutex g_mu;
std::condition_variable g_cv;
Counts g_counts;
std::deque<libusb_transfer *> g_queued;
std::deque<libusb_transfer *> g_done;  // completed, not yet called back
std::deque<libusb_transfer *> g_stuck;  // cancelled, held back
bool g_interrupted = false;
int g_fail_submit = 0;
bool g_stick = false;

} // namespace

void reset()
{
    std::lock_guard<std::mutex> lock(g_mu);
    g_counts = Counts();
    g_queued.clear();
    g_done.clear();
    g_stuck.clear();
    g_interrupted = false;
    g_fail_submit = 0;
    g_stick = false;
}

void fail_submit(int n)
{
    std::lock_guard<std::mutex> lock(g_mu);
    g_fail_submit = n;
}

void stick_cancels(bool on)
{
    std::lock_guard<std::mutex> lock(g_mu);
    g_stick = on;
}

void release_stuck(int n)
{
    std::lock_guard<std::mutex> lock(g_mu);
    for (; n > 0 && !g_stuck.empty(); --n) {
        g_done.push_back(g_stuck.front());
        g_stuck.pop_front();
    }
    g_cv.notify_all();
}

Counts counts()
{
    std::lock_guard<std::mutex> lock(g_mu);
    Counts c = g_counts;
    c.queued = int(g_queued.size());
    c.stuck = int(g_stuck.size());
    return c;
}

bool complete(const std::vector<uint8_t> &bytes, libusb_transfer_status status, uint8_t line_status, int wait_ms)
{
    std::unique_lock<std::mutex> lock(g_mu);
    if (!g_cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [] { return !g_queued.empty(); }))
        return false;
    libusb_transfer *x = g_queued.front();
    g_queued.pop_front();
    int at = 0;
    std::size_t used = 0;
    do {
        const std::size_t k = std::min<std::size_t>(kPayload, bytes.size() - used);
        x->buffer[at] = 0x01;
        x->buffer[at + 1] = used == 0 ? line_status : 0x60;
        if (k > 0)
            std::memcpy(x->buffer + at + 2, bytes.data() + used, k);
        at += int(2 + k);
        used += k;
    } while (used < bytes.size() && at + kPacket <= x->length);
    x->actual_length = at;
    x->status = status;
    g_done.push_back(x);
    g_cv.notify_all();
    return used == bytes.size();
}

bool wait_until(const std::function<bool(const Counts &)> &done, int wait_ms)
{
    std::unique_lock<std::mutex> lock(g_mu);
    return g_cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [&done] {
        Counts c = g_counts;
        c.queued = int(g_queued.size());
        c.stuck = int(g_stuck.size());
        return done(c);
    });
}

} // namespace threadedusb

using namespace threadedusb;

libusb_transfer *libusb_alloc_transfer(int)
{
    auto *x = static_cast<libusb_transfer *>(std::calloc(1, sizeof(libusb_transfer)));
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_counts.live;
    return x;
}

void libusb_free_transfer(libusb_transfer *x)
{
    if (!x)
        return;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        --g_counts.live;
    }
    std::free(x);
}

int libusb_submit_transfer(libusb_transfer *x)
{
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_counts.submits;
    if (g_fail_submit > 0 && --g_fail_submit == 0)
        return LIBUSB_ERROR_IO;
    g_queued.push_back(x);
    g_cv.notify_all();
    return 0;
}

int libusb_cancel_transfer(libusb_transfer *x)
{
    std::lock_guard<std::mutex> lock(g_mu);
    const auto it = std::find(g_queued.begin(), g_queued.end(), x);
    if (it == g_queued.end())
        return LIBUSB_ERROR_NOT_FOUND;
    g_queued.erase(it);
    ++g_counts.cancels;
    x->status = LIBUSB_TRANSFER_CANCELLED;
    x->actual_length = 0;
    (g_stick ? g_stuck : g_done).push_back(x);
    g_cv.notify_all();
    return 0;
}

int libusb_clear_halt(libusb_device_handle *, unsigned char)
{
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_counts.clear_halts;
    g_cv.notify_all();
    return 0;
}

int libusb_handle_events_timeout_completed(libusb_context *, struct timeval *tv, int *completed)
{
    std::vector<libusb_transfer *> ready;
    {
        std::unique_lock<std::mutex> lock(g_mu);
        ++g_counts.waiting;
        g_cv.notify_all();
        const auto wait = std::chrono::seconds(tv ? tv->tv_sec : 60) + std::chrono::microseconds(tv ? tv->tv_usec : 0);
        g_cv.wait_for(lock, wait, [completed] {
            return !g_done.empty() || g_interrupted || (completed && *completed);
        });
        --g_counts.waiting;
        g_interrupted = false;
        ready.assign(g_done.begin(), g_done.end());
        g_done.clear();
    }
    // As libusb does: callbacks run in the thread that handles the events, no lock held.
    for (libusb_transfer *x : ready) {
        x->callback(x);
        std::lock_guard<std::mutex> lock(g_mu);
        ++g_counts.delivered;
        g_cv.notify_all();
    }
    return 0;
}

void libusb_interrupt_event_handler(libusb_context *)
{
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_counts.interrupts;
    g_interrupted = true;
    g_cv.notify_all();
}
