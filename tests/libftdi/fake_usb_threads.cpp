// The USB-level fake with the backend's event thread on (fakeusb::set_event_thread): every
// libusb function holds one lock, completed transfers are called back only by a thread that
// handles events, outside that lock, as libusb does, and virtual time passes while the host
// waits for the receive pipe (host_wait .. host_wait_end) or is held off by the stall fault.
// A wait ends at the first completion that brings the reader something, so a reply is seen
// at its line time however slowly the host runs (under a sanitizer, say); the idle status
// packets of every latency period pass without ending it. A wait nothing answers ends when
// its virtual time has passed, not after the same time on the wall.
//
// In the benchmark's real-time mode (set_real_time) a bus thread of the fake serves the chips
// on the wall clock instead, and handle_events waits for what it completes.
#include "fake_usb_internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace fakeusb {
namespace detail {

namespace {

std::recursive_mutex g_mu;
std::condition_variable_any g_cv;
thread_local int t_depth = 0;

int64_t g_grant_until = -1;  // virtual time the host waits up to; -1: it does not wait
bool g_grant_spent = false;  // the wait has been answered: no more time until the next one
int64_t g_stall_until = -1;  // the host is held off up to here
std::set<const Ctx *> g_interrupted;
std::map<const Ctx *, int64_t> g_calls_back;  // transfers called back, per context

// Virtual time the host lets pass now; -1 none.
int64_t time_target()
{
    int64_t t = -1;
    if (g_grant_until >= 0 && !g_grant_spent)
        t = g_grant_until;
    return std::max(t, g_stall_until);
}

// Wall-clock time of the last hand-over of a transfer that brought the reader something.
std::atomic<int64_t> g_handover_ns{0};
// The real-time mode looks at the adapter's line this often while it is quiet.
constexpr int64_t kRealtimePollUs = 50;
bool g_bus_running = false;
std::condition_variable_any g_bus_cv;
std::thread g_bus;

int64_t wall_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool g_threaded = false;
bool g_realtime = false;

FakeLock::FakeLock()
{
    g_mu.lock();
    ++t_depth;
}

FakeLock::~FakeLock()
{
    if (--t_depth == 0)
        g_cv.notify_all();
    g_mu.unlock();
}

bool carries_news(const libusb_transfer *x)
{
    return x->status != LIBUSB_TRANSFER_COMPLETED || x->actual_length > 2;
}

std::vector<libusb_transfer *> take_completed(const Ctx *ctx)
{
    std::vector<libusb_transfer *> mine;
    for (auto it = g_completed.begin(); it != g_completed.end();) {
        if (reinterpret_cast<Handle *>((*it)->dev_handle)->dev->ctx == ctx) {
            mine.push_back(*it);
            it = g_completed.erase(it);
        } else {
            ++it;
        }
    }
    return mine;
}

// Calls the transfers back with the lock let go, as libusb does: callbacks submit again and
// take the pipe's lock. Their CPU time is the backend's, not the fake's.
void call_back(std::vector<libusb_transfer *> &mine)
{
    for (const libusb_transfer *x : mine) {
        ++g_calls_back[reinterpret_cast<Handle *>(x->dev_handle)->dev->ctx];
        if (carries_news(x))
            g_grant_spent = true;
    }
    g_cv.notify_all();
    const int depth = t_depth;
    t_depth = 0;
    g_mu.unlock();
    const int64_t cpu0 = thread_ns();
    for (libusb_transfer *x : mine) {
        if (x->callback)
            x->callback(x);
    }
    exclude_cpu_ns(thread_ns() - cpu0);
    g_mu.lock();
    t_depth = depth;
}

// The host controller of the real-time mode: serves the chips as the wall clock passes,
// whoever is inside libusb or not, as a bus keeps the queued transfers going; completions wait
// in g_completed for a thread handling events.
void run_bus()
{
    std::unique_lock<std::recursive_mutex> lock(g_mu);
    while (g_bus_running) {
        const std::size_t before = g_completed.size();
        serve_now();
        if (g_completed.size() != before) {
            g_handover_ns = wall_ns();
            g_cv.notify_all();
        }
        const int64_t step = next_step(now() + kRealtimePollUs, kRealtimePollUs);
        g_bus_cv.wait_for(lock, std::chrono::microseconds(step));
    }
}

int realtime_handle_events(Ctx *ctx, struct timeval *tv, int *completed)
{
    using clock = std::chrono::steady_clock;
    const auto wait = tv ? std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec)
                         : std::chrono::microseconds(std::chrono::hours(1));
    const auto deadline = clock::now() + wait;
    for (;;) {
        if (completed && *completed)
            return 0;
        if (g_interrupted.erase(ctx) > 0)
            return 0;
        std::vector<libusb_transfer *> mine = take_completed(ctx);
        if (!mine.empty()) {
            call_back(mine);
            return 0;
        }
        // A deadline already past must not reach the futex: it would still sleep for the
        // timer slack, which libusb's own zero-timeout poll does not.
        if (clock::now() >= deadline)
            return 0;
        g_cv.wait_until(g_mu, deadline);
    }
}

int threaded_handle_events(Ctx *ctx, struct timeval *tv, int *completed)
{
    if (g_realtime)
        return realtime_handle_events(ctx, tv, completed);
    using clock = std::chrono::steady_clock;
    const auto wait = tv ? std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec)
                         : std::chrono::microseconds(std::chrono::hours(1));
    const auto deadline = clock::now() + wait;
    for (;;) {
        if (completed && *completed)
            return 0;
        if (g_interrupted.erase(ctx) > 0)
            return 0;
        std::vector<libusb_transfer *> mine = take_completed(ctx);
        if (!mine.empty()) {
            call_back(mine);
            return 0;
        }
        const int64_t target = time_target();
        if (target > now()) {
            step_toward(target);
            continue;
        }
        g_cv.notify_all();  // a host waiting for its time to pass
        if (clock::now() >= deadline || g_cv.wait_until(g_mu, deadline) == std::cv_status::timeout)
            return 0;
    }
}

void interrupt_events(Ctx *ctx)
{
    g_interrupted.insert(ctx);
}

void threaded_stall(int64_t us)
{
    g_stall_until = now() + us;
    g_cv.notify_all();
    g_cv.wait(g_mu, [] { return now() >= g_stall_until; });
    g_stall_until = -1;
}

void clear_thread_state()
{
    g_grant_until = g_stall_until = -1;
    g_grant_spent = false;
    g_interrupted.clear();
    g_calls_back.clear();
}

} // namespace detail

using namespace detail;

void set_event_thread(bool on)
{
    FakeLock lock;
    g_threaded = on || g_realtime;
}

bool host_wait(int wait_ms)
{
    FakeLock lock;
    CpuMeter meter;
    if (wait_ms <= 0)
        return false;
    g_grant_until = now() + int64_t(wait_ms) * 1000;
    g_grant_spent = false;
    g_cv.notify_all();
    g_cv.wait(g_mu, [] { return g_grant_spent || now() >= g_grant_until; });
    return g_grant_spent;
}

void set_real_time(bool on)
{
    {
        FakeLock lock;
        if (on == g_realtime)
            return;
        g_realtime = on;
        g_bus_running = on;
        if (on)
            g_threaded = true;
        g_bus_cv.notify_all();
    }
    if (on)
        g_bus = std::thread(run_bus);
    else if (g_bus.joinable())
        g_bus.join();
}

int64_t last_handover_ns()
{
    return g_handover_ns.load();
}

void host_wait_end()
{
    FakeLock lock;
    CpuMeter meter;
    g_grant_until = -1;
}

int64_t called_back_total()
{
    FakeLock lock;
    int64_t n = 0;
    for (const auto &e : g_calls_back)
        n += e.second;
    return n;
}

} // namespace fakeusb
