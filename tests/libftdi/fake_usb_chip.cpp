// The chip model of the USB-level fake (see fake_libusb.h): FT232R chips on a virtual clock,
// one of them in front of the emulated adapter, and the vendor requests that configure them.
#include "fake_usb_internal.h"

#include "emulated_adapter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace fakeusb {
namespace detail {

namespace {

// The model's time step: a full packet's time while bytes stream in, a byte's time while
// the line is quiet (so the first byte after a pause, an acknowledgement, is seen on time).
constexpr int64_t kStreamStepUs = 620;
constexpr int64_t kQuietStepUs = 10;
// Modem status (bit 0 as the FT232R sets it) and line status (transmitter empty).
constexpr uint8_t kModemStatus = 0x01;
constexpr uint8_t kLineStatusIdle = 0x60;
constexpr uint8_t kLineOverrun = 0x02;
constexpr uint8_t kLineBreakFraming = 0x10 | 0x08;


int g_in_ordinal = 0;
int g_out_ordinal = 0;
std::atomic<int64_t> g_cpu_ns{0};
bool g_streaming = false;  // the last look at the line found new bytes
thread_local int g_depth = 0;  // each thread's own calls into the fake
thread_local int64_t t_cpu_ns = 0;
std::atomic<int64_t> g_callback_ns{0};
std::map<const Ctx *, int64_t> g_delivered;

} // namespace

int64_t thread_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

uint8_t latency_of(const Dev &d)
{
    return d.setup.adapter ? g_state.latency_ms : d.latency_ms;
}


// ---- the chip's receive side ----------------------------------------------------


void complete(Dev &d, Pending *p, libusb_transfer_status status)
{
    d.queue.pop_front();
    p->done = true;
    p->status = status;
    if (status == LIBUSB_TRANSFER_COMPLETED && p->actual == 2 && d.setup.adapter)
        ++g_state.idle_in;
    if (p->xfer) {
        p->xfer->status = status;
        p->xfer->actual_length = p->actual;
        if (status == LIBUSB_TRANSFER_CANCELLED && g_state.faults.stuck_cancels) {
            ++g_state.stuck_cancels;
            g_stuck.push_back(p->xfer);
        } else {
            g_completed.push_back(p->xfer);
        }
        delete p;
    }
}

void send_packet(Dev &d, Pending *p, int k)
{
    unsigned char *out = p->buf + p->actual;
    out[0] = kModemStatus;
    out[1] = uint8_t(kLineStatusIdle | (d.overrun ? kLineOverrun : 0));
    if (k == 0 && d.setup.adapter && g_state.faults.idle_line_errors > 0) {
        --g_state.faults.idle_line_errors;
        out[1] |= kLineBreakFraming;
    }
    d.overrun = false;
    std::memcpy(out + 2, d.fifo, std::size_t(k));
    std::memmove(d.fifo, d.fifo + k, std::size_t(d.fifo_n - k));
    d.fifo_n -= k;
    p->actual += 2 + k;
    p->data += k;
    if (d.setup.adapter)
        g_state.in_bytes += k;
    d.last_packet_us = now();
}

// The armed IN fault that hits transfer p now, if any: 1 timeout, 2 IO, 3 pipe.
int fault_due(const Dev &d, const Pending *p, int ordinal)
{
    if (!d.setup.adapter || p->data < g_state.faults.in_fault_bytes)
        return 0;
    const Faults &f = g_state.faults;
    if (f.in_timeout_at > 0 && ordinal >= f.in_timeout_at)
        return 1;
    if (f.in_io_error_at > 0 && ordinal >= f.in_io_error_at)
        return 2;
    if (f.in_pipe_at > 0 && ordinal >= f.in_pipe_at)
        return 3;
    return 0;
}

int ordinal_of(const Pending *p)
{
    for (const auto &e : g_ordinals) {
        if (e.first == p)
            return e.second;
    }
    return 0;
}

void finish(Dev &d, Pending *p, libusb_transfer_status status)
{
    forget(p);
    complete(d, p, status);
}
// Bytes up to and including the first event character among the next packet's worth, when
// the character is enabled: the chip sends them at once, in a packet that ends the transfer.
int event_cut(const Dev &d)
{
    if (!d.setup.adapter || !g_state.event_char_on)
        return 0;
    const int n = std::min(d.fifo_n, kPayloadSize);
    for (int i = 0; i < n; ++i) {
        if (d.fifo[i] == g_state.event_char)
            return i + 1;
    }
    return 0;
}

int status_code(libusb_transfer_status s)
{
    switch (s) {
    case LIBUSB_TRANSFER_COMPLETED: return 0;
    case LIBUSB_TRANSFER_TIMED_OUT: return LIBUSB_ERROR_TIMEOUT;
    case LIBUSB_TRANSFER_STALL: return LIBUSB_ERROR_PIPE;
    case LIBUSB_TRANSFER_NO_DEVICE: return LIBUSB_ERROR_NO_DEVICE;
    case LIBUSB_TRANSFER_CANCELLED: return LIBUSB_ERROR_INTERRUPTED;
    default: return LIBUSB_ERROR_IO;
    }
}

void service_all()
{
    for (Dev &d : g_devs)
        service(d);
}

} // namespace

void push_line()
{
    // The adapter hands bytes over at their wire time (no latency of its own): the chip
    // model here does the packeting.
    sim::adapter().configure_line(g_state.baud, g_state.bits, g_state.stop, g_state.parity, 0);
}

void take_uart_bytes(Dev &d)
{
    if (!d.setup.adapter || !present(d))
        return;
    uint8_t buf[512];
    std::size_t n;
    g_streaming = false;
    while ((n = sim::adapter().host_read(buf, sizeof buf)) > 0) {
        g_streaming = true;
        for (std::size_t i = 0; i < n; ++i) {
            ++d.stream_bytes;
            if (d.stream_bytes == g_state.faults.overrun_at_byte || d.fifo_n == kChipRxBuffer) {
                d.overrun = true;
                ++g_state.overruns;
                continue;
            }
            d.fifo[d.fifo_n++] = buf[i];
        }
        d.last_byte_us = now();
    }
}

State g_state;
std::vector<Dev> g_devs;
std::vector<std::unique_ptr<Ctx>> g_ctxs;
std::vector<std::unique_ptr<DevRef>> g_refs;
std::deque<libusb_transfer *> g_completed;
std::deque<libusb_transfer *> g_stuck;
std::vector<std::pair<Pending *, int>> g_ordinals;

CpuMeter::CpuMeter()
{
    if (g_depth++ == 0)
        start_ = thread_ns();
}

CpuMeter::~CpuMeter()
{
    if (--g_depth == 0) {
        const int64_t spent = thread_ns() - start_;
        g_cpu_ns += spent;
        t_cpu_ns += spent;
    }
}

int64_t now()
{
    return sim::adapter().now_us();
}

bool present(const Dev &d)
{
    if (!d.setup.adapter)
        return true;
    return !sim::adapter().faults().no_adapter && !sim::adapter().unplugged();
}

int gone(Dev &d)
{
    if (!d.gone_reported) {
        d.gone_reported = true;
        ++g_state.io_errors;
        return LIBUSB_ERROR_IO;
    }
    ++g_state.no_device_errors;
    return LIBUSB_ERROR_NO_DEVICE;
}

Dev &dev_of(libusb_device_handle *h)
{
    return g_devs[std::size_t(reinterpret_cast<Handle *>(h)->dev->index)];
}

void forget(const Pending *p)
{
    g_ordinals.erase(std::remove_if(g_ordinals.begin(), g_ordinals.end(),
                                    [p](const std::pair<Pending *, int> &e) { return e.first == p; }),
                     g_ordinals.end());
}

void service(Dev &d)
{
    take_uart_bytes(d);
    const int64_t t = now();
    while (!d.queue.empty()) {
        Pending *p = d.queue.front();
        if (p->cancel) {
            finish(d, p, LIBUSB_TRANSFER_CANCELLED);
            continue;
        }
        if (!present(d)) {
            finish(d, p, gone(d) == LIBUSB_ERROR_IO ? LIBUSB_TRANSFER_ERROR : LIBUSB_TRANSFER_NO_DEVICE);
            continue;
        }
        if (d.halted) {
            finish(d, p, LIBUSB_TRANSFER_STALL);
            continue;
        }
        const int ordinal = ordinal_of(p);
        bool event_flush = false;
        while (p->length - p->actual >= kPacketSize && !fault_due(d, p, ordinal)) {
            if (const int cut = event_cut(d)) {
                send_packet(d, p, cut);
                ++g_state.event_flushes;
                if (cut < kPayloadSize) {
                    event_flush = true;
                    break;
                }
                continue;
            }
            if (d.fifo_n < kPayloadSize)
                break;
            send_packet(d, p, kPayloadSize);
        }
        if (event_flush) {
            finish(d, p, LIBUSB_TRANSFER_COMPLETED);
            continue;
        }
        if (const int fault = fault_due(d, p, ordinal)) {
            Faults &f = g_state.faults;
            f.in_timeout_at = f.in_io_error_at = f.in_pipe_at = -1;
            if (fault == 1) {
                finish(d, p, LIBUSB_TRANSFER_TIMED_OUT);
            } else if (fault == 2) {
                // A packet garbled on the bus: the chip has let go of its bytes.
                const int lost = std::min(d.fifo_n, kPayloadSize);
                std::memmove(d.fifo, d.fifo + lost, std::size_t(d.fifo_n - lost));
                d.fifo_n -= lost;
                ++g_state.io_errors;
                finish(d, p, LIBUSB_TRANSFER_ERROR);
            } else {
                d.halted = true;
                finish(d, p, LIBUSB_TRANSFER_STALL);
            }
            continue;
        }
        if (p->length - p->actual < kPacketSize) {
            finish(d, p, LIBUSB_TRANSFER_COMPLETED);
            continue;
        }
        const int64_t quiet_since = std::max(d.last_packet_us, d.last_byte_us);
        if (t - quiet_since >= int64_t(latency_of(d)) * 1000) {
            // The latency timer: whatever waits goes out in a short packet, which ends the transfer.
            send_packet(d, p, std::min(d.fifo_n, kPayloadSize));
            finish(d, p, LIBUSB_TRANSFER_COMPLETED);
            continue;
        }
        if (p->deadline != 0 && t >= p->deadline) {
            finish(d, p, LIBUSB_TRANSFER_TIMED_OUT);
            continue;
        }
        break;
    }
}

int64_t next_step(int64_t until, int64_t quiet_step)
{
    const int64_t t = now();
    int64_t step = std::min(until - t, g_streaming ? kStreamStepUs : quiet_step);
    for (const Dev &d : g_devs) {
        if (d.queue.empty())
            continue;
        const int64_t fire = std::max(d.last_packet_us, d.last_byte_us) + int64_t(latency_of(d)) * 1000;
        if (fire > t)
            step = std::min(step, fire - t);
        for (const Pending *p : d.queue) {
            if (p->deadline > t)
                step = std::min(step, p->deadline - t);
        }
    }
    return std::max<int64_t>(step, 1);
}

void step_toward(int64_t until)
{
    sim::adapter().advance_clock_us(next_step(until, kQuietStepUs));
    service_all();
}

void serve_now()
{
    service_all();
}

void run_until(int64_t until, const std::function<bool()> &stop)
{
    service_all();
    deliver_all();
    while (!stop() && now() < until) {
        step_toward(until);
        deliver_all();
    }
}

bool has_completed(const Ctx *ctx)
{
    for (libusb_transfer *x : g_completed) {
        if (reinterpret_cast<Handle *>(x->dev_handle)->dev->ctx == ctx)
            return true;
    }
    return false;
}

bool has_pending(const Ctx *ctx)
{
    for (const Dev &d : g_devs) {
        for (const Pending *p : d.queue) {
            if (p->handle->dev->ctx == ctx)
                return true;
        }
    }
    return false;
}

int64_t delivered(const Ctx *ctx)
{
    const auto it = g_delivered.find(ctx);
    return it == g_delivered.end() ? 0 : it->second;
}

void deliver_all()
{
    // With the backend's event thread, only that thread calls back (threaded_handle_events).
    if (g_threaded)
        return;
    // Callbacks may submit again or free: take each out of the list first.
    while (!g_completed.empty()) {
        libusb_transfer *x = g_completed.front();
        g_completed.pop_front();
        ++g_delivered[reinterpret_cast<Handle *>(x->dev_handle)->dev->ctx];
        if (x->callback) {
            const int64_t cpu0 = thread_ns();
            x->callback(x);
            exclude_cpu_ns(thread_ns() - cpu0);  // the backend's own work
        }
    }
}

int next_in_ordinal(const Dev &d)
{
    if (!d.setup.adapter)
        return 0;
    ++g_state.bulk_in;
    return ++g_in_ordinal;
}

int bulk_in(libusb_device_handle *h, unsigned char *data, int length, int *actual, unsigned int timeout_ms)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    Pending p;
    p.buf = data;
    p.length = length;
    p.handle = reinterpret_cast<Handle *>(h);
    p.deadline = timeout_ms ? now() + int64_t(timeout_ms) * 1000 : 0;
    g_ordinals.push_back({&p, next_in_ordinal(d)});
    d.queue.push_back(&p);
    run_until(kForeverUs, [&p] { return p.done; });
    *actual = p.actual;
    return status_code(p.status);
}

int bulk_out(libusb_device_handle *h, const unsigned char *data, int length, int *actual)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    const std::size_t n = std::size_t(std::max(length, 0));
    d.written += int64_t(n);
    *actual = length;
    if (!d.setup.adapter)
        return 0;
    ++g_state.bulk_out;
    // Left in bit-bang mode or waiting for a CTS the adapter never raises, the chip sends nothing.
    if (g_state.bitmode == 0 && (g_state.flow_control & kFlowRtsCts) == 0) {
        const std::size_t taken = sim::adapter().host_write(data, n);
        if (taken < n) {
            *actual = int(taken);
            return gone(d);
        }
    }
    if (++g_out_ordinal == g_state.faults.stall_after_out) {
        if (g_threaded)
            threaded_stall(g_state.faults.stall_us);
        else
            run_until(now() + g_state.faults.stall_us, [] { return false; });
    }
    return 0;
}

void clear_time_state()
{
    g_delivered.clear();
    g_in_ordinal = g_out_ordinal = 0;
    g_streaming = false;
}

int64_t cpu_ns()
{
    return g_cpu_ns.load();
}

void exclude_cpu_ns(int64_t ns)
{
    g_cpu_ns -= ns;
    t_cpu_ns -= ns;
    g_callback_ns += ns;
}

int64_t thread_cpu_ns_here()
{
    return t_cpu_ns;
}

int64_t callback_cpu_ns()
{
    return g_callback_ns.load();
}

} // namespace detail
} // namespace fakeusb
