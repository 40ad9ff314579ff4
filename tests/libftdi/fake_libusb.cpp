// libusb-1.0 as libftdi 1.5 and our backend use it, over emulated FT232R chips (see
// fake_libusb.h). The list of functions is what `nm -D --undefined-only libftdi1.so`
// names plus the few the backend calls itself; every one is defined here so no call
// reaches the real library.
#include "fake_libusb.h"

#include "emulated_adapter.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>

namespace fakeusb {

namespace {

constexpr int kPacketSize = 64;
constexpr int kPayloadSize = kPacketSize - 2;
constexpr int kChipRxBuffer = 256;      // the FT232R's receive FIFO
// The model's time step: a full packet's time while bytes stream in, a byte's time while
// the line is quiet (so the first byte after a pause, an acknowledgement, is seen on time).
constexpr int64_t kStreamStepUs = 620;
constexpr int64_t kQuietStepUs = 10;
constexpr int64_t kForeverUs = INT64_C(1) << 50;
constexpr uint8_t kInEp = 0x81;
constexpr uint8_t kOutEp = 0x02;
// Modem status (bit 0 as the FT232R sets it) and line status (transmitter empty).
constexpr uint8_t kModemStatus = 0x01;
constexpr uint8_t kLineStatusIdle = 0x60;
constexpr uint8_t kLineOverrun = 0x02;

// Vendor requests of the FTDI command set.
constexpr uint8_t kReqReset = 0x00;
constexpr uint8_t kReqSetFlowCtrl = 0x02;
constexpr uint8_t kReqSetBaud = 0x03;
constexpr uint8_t kReqSetData = 0x04;
constexpr uint8_t kReqSetLatency = 0x09;
constexpr uint8_t kReqSetBitMode = 0x0B;
constexpr uint16_t kResetSio = 0;
constexpr uint16_t kResetTcoflush = 1;
constexpr uint16_t kResetTciflush = 2;
constexpr uint16_t kFlowRtsCts = 0x0100;

struct ProductName {
    uint16_t product;
    const char *text;
};
const ProductName kProductNames[] = {
    {0x6001, "FT232R USB UART"},
    {0x6010, "Dual RS232-HS"},
    {0x6014, "Single RS232-HS"},
};

// Eighths of the fractional divisor for each 3-bit sub-divisor code (FTDI AN232B-05).
const uint8_t kEighthsOfCode[8] = {0, 4, 2, 1, 3, 5, 6, 7};

const libusb_endpoint_descriptor kEndpoints[2] = {
    {7, LIBUSB_DT_ENDPOINT, kInEp, LIBUSB_TRANSFER_TYPE_BULK, kPacketSize, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, kOutEp, LIBUSB_TRANSFER_TYPE_BULK, kPacketSize, 0, 0, 0, nullptr, 0},
};
const libusb_interface_descriptor kAltSetting = {
    9, LIBUSB_DT_INTERFACE, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2, kEndpoints, nullptr, 0};
const libusb_interface kInterface = {&kAltSetting, 1};
libusb_config_descriptor g_config = {9, LIBUSB_DT_CONFIG, 32, 1, 1, 0, 0x80, 45, &kInterface, nullptr, 0};

struct Ctx {
    int id;
};

struct DevRef {
    Ctx *ctx;
    int index;
};

struct Handle {
    DevRef *dev;
    bool auto_detach = false;
    bool auto_detached = false;
};

// An IN transfer waiting for packets: a queued libusb_transfer or a synchronous call.
struct Pending {
    unsigned char *buf = nullptr;
    int length = 0;
    int actual = 0;
    int data = 0;           // payload bytes carried
    int64_t deadline = 0;   // 0: no timeout
    libusb_transfer *xfer = nullptr;
    Handle *handle = nullptr;
    bool cancel = false;
    bool done = false;
    libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED;
};

struct Dev {
    DeviceSetup setup;
    bool driver_bound = false;
    bool halted = false;          // IN endpoint stalled until libusb_clear_halt
    bool gone_reported = false;   // the first failure after an unplug is an IO error
    uint8_t latency_ms = 16;
    std::vector<ControlRequest> controls;
    int64_t written = 0;
    // The chip's receive side.
    uint8_t fifo[kChipRxBuffer] = {};
    int fifo_n = 0;
    bool overrun = false;
    int64_t stream_bytes = 0;     // UART bytes that reached the chip
    int64_t last_packet_us = 0;
    int64_t last_byte_us = 0;
    std::deque<Pending *> queue;
};

State g_state;
std::vector<Dev> g_devs;
std::vector<std::unique_ptr<Ctx>> g_ctxs;
std::vector<std::unique_ptr<DevRef>> g_refs;
std::deque<libusb_transfer *> g_completed;  // queued transfers done, not yet called back
int g_in_ordinal = 0;
int g_out_ordinal = 0;
int64_t g_cpu_ns = 0;
bool g_streaming = false;  // the last look at the line found new bytes
int g_depth = 0;

// Times the fake's own work (outermost entry only), so the benchmark can leave it out.
class CpuMeter
{
public:
    CpuMeter()
    {
        if (g_depth++ == 0)
            start_ = thread_ns();
    }
    ~CpuMeter()
    {
        if (--g_depth == 0)
            g_cpu_ns += thread_ns() - start_;
    }

private:
    static int64_t thread_ns()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    int64_t start_ = 0;
};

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

// What a call on a vanished device gets: an IO error first (the transfer in flight when
// the cable went), then LIBUSB_ERROR_NO_DEVICE once the kernel has noticed.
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

void push_line()
{
    // The adapter hands bytes over at their wire time (no latency of its own): the chip
    // model here does the packeting.
    sim::adapter().configure_line(g_state.baud, g_state.bits, g_state.stop, g_state.parity, 0);
}

// ---- the chip's receive side ----------------------------------------------------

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
        g_completed.push_back(p->xfer);
        delete p;
    }
}

void send_packet(Dev &d, Pending *p, int k)
{
    unsigned char *out = p->buf + p->actual;
    out[0] = kModemStatus;
    out[1] = uint8_t(kLineStatusIdle | (d.overrun ? kLineOverrun : 0));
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

std::vector<std::pair<Pending *, int>> g_ordinals;  // live pending transfers and their numbers

int ordinal_of(const Pending *p)
{
    for (const auto &e : g_ordinals) {
        if (e.first == p)
            return e.second;
    }
    return 0;
}

void forget(const Pending *p)
{
    g_ordinals.erase(std::remove_if(g_ordinals.begin(), g_ordinals.end(),
                                    [p](const std::pair<Pending *, int> &e) { return e.first == p; }),
                     g_ordinals.end());
}

void finish(Dev &d, Pending *p, libusb_transfer_status status)
{
    forget(p);
    complete(d, p, status);
}

// Serves the device's queued IN transfers at the current time.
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
        while (d.fifo_n >= kPayloadSize && p->length - p->actual >= kPacketSize && !fault_due(d, p, ordinal))
            send_packet(d, p, kPayloadSize);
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
        if (t - quiet_since >= int64_t(d.latency_ms) * 1000) {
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

void service_all()
{
    for (Dev &d : g_devs)
        service(d);
}

// Lets virtual time pass up to `until`, serving the chips step by step, and stops early
// once `stop` says so.
void run_until(int64_t until, const std::function<bool()> &stop)
{
    service_all();
    while (!stop() && now() < until) {
        const int64_t t = now();
        int64_t step = std::min(until - t, g_streaming ? kStreamStepUs : kQuietStepUs);
        for (const Dev &d : g_devs) {
            if (d.queue.empty())
                continue;
            const int64_t fire = std::max(d.last_packet_us, d.last_byte_us) + int64_t(d.latency_ms) * 1000;
            if (fire > t)
                step = std::min(step, fire - t);
            for (const Pending *p : d.queue) {
                if (p->deadline > t)
                    step = std::min(step, p->deadline - t);
            }
        }
        sim::adapter().advance_clock_us(std::max<int64_t>(step, 1));
        service_all();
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

void deliver(const Ctx *ctx)
{
    // Callbacks may submit again or free: take each out of the list first.
    for (;;) {
        auto it = std::find_if(g_completed.begin(), g_completed.end(), [ctx](libusb_transfer *x) {
            return reinterpret_cast<Handle *>(x->dev_handle)->dev->ctx == ctx;
        });
        if (it == g_completed.end())
            return;
        libusb_transfer *x = *it;
        g_completed.erase(it);
        if (x->callback)
            x->callback(x);
    }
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
    if (++g_out_ordinal == g_state.faults.stall_after_out)
        run_until(now() + g_state.faults.stall_us, [] { return false; });
    return 0;
}

int vendor_out(Dev &d, uint8_t request, uint16_t value, uint16_t index)
{
    const bool mine = d.setup.adapter;
    switch (request) {
    case kReqReset:
        if (value == kResetSio) {
            if (mine)
                ++g_state.resets;
        } else if (value == kResetTciflush) {
            // Whatever has reached the chip for the host is dropped.
            take_uart_bytes(d);
            d.fifo_n = 0;
            d.overrun = false;
            if (mine)
                ++g_state.rx_flushes;
        } else if (value == kResetTcoflush) {
            if (mine)
                ++g_state.tx_flushes;  // the adapter takes bytes as they come: nothing waits in the chip
        } else {
            return LIBUSB_ERROR_PIPE;
        }
        return 0;
    case kReqSetFlowCtrl:
        if (mine)
            g_state.flow_control = uint16_t(index & 0xFF00);
        return 0;
    case kReqSetBaud:
        if (mine) {
            g_state.baud = decode_baud(value, index);
            push_line();
        }
        return 0;
    case kReqSetData:
        if (mine) {
            g_state.bits = uint8_t(value & 0xFF);
            g_state.parity = uint8_t((value >> 8) & 0x7);
            g_state.stop = uint8_t((value >> 11) & 0x3);
            push_line();
        }
        return 0;
    case kReqSetLatency:
        if ((value & 0xFF) == 0)
            return LIBUSB_ERROR_PIPE;
        d.latency_ms = uint8_t(value & 0xFF);
        if (mine)
            g_state.latency_ms = d.latency_ms;
        return 0;
    case kReqSetBitMode:
        if (mine)
            g_state.bitmode = uint8_t(value >> 8);
        return 0;
    default:
        return LIBUSB_ERROR_PIPE;  // the chip stalls what it does not know
    }
}

} // namespace

State &state()
{
    return g_state;
}

void reset(const std::vector<DeviceSetup> &devices)
{
    g_state = State();
    g_devs.clear();
    for (const DeviceSetup &s : devices) {
        Dev d;
        d.setup = s;
        d.driver_bound = s.kernel_driver;
        g_devs.push_back(std::move(d));
    }
    g_refs.clear();
    g_ctxs.clear();
    g_completed.clear();
    g_ordinals.clear();
    g_in_ordinal = g_out_ordinal = 0;
    g_streaming = false;
    push_line();
}

void reset(const std::string &serial)
{
    DeviceSetup s;
    s.serial = serial;
    s.adapter = true;
    reset(std::vector<DeviceSetup>{s});
}

const std::vector<DeviceSetup> &devices()
{
    static std::vector<DeviceSetup> setups;
    setups.clear();
    for (const Dev &d : g_devs)
        setups.push_back(d.setup);
    return setups;
}

bool kernel_driver_bound(int i)
{
    return g_devs[std::size_t(i)].driver_bound;
}

const std::vector<ControlRequest> &controls_of(int i)
{
    return g_devs[std::size_t(i)].controls;
}

int64_t bytes_written_to(int i)
{
    return g_devs[std::size_t(i)].written;
}

int64_t own_cpu_ns()
{
    return g_cpu_ns;
}

uint32_t decode_baud(uint16_t value, uint16_t index)
{
    const uint32_t code = uint32_t(value >> 14) | (uint32_t(index & 1u) << 2);
    const uint32_t whole = value & 0x3FFFu;
    if (whole == 0 && code == 0)
        return 3000000;
    if (whole == 1 && code == 0)
        return 2000000;
    const uint32_t eighths = whole * 8u + kEighthsOfCode[code];
    return (3000000u * 8u + eighths / 2u) / eighths;
}

} // namespace fakeusb

using namespace fakeusb;

int libusb_init(libusb_context **ctx)
{
    ++g_state.inits;
    g_ctxs.push_back(std::make_unique<Ctx>(Ctx{int(g_ctxs.size())}));
    if (ctx)
        *ctx = reinterpret_cast<libusb_context *>(g_ctxs.back().get());
    return 0;
}

void libusb_exit(libusb_context *)
{
    ++g_state.exits;
}

ssize_t libusb_get_device_list(libusb_context *ctx, libusb_device ***list)
{
    ++g_state.lists;
    auto **out = static_cast<libusb_device **>(std::calloc(g_devs.size() + 1, sizeof(libusb_device *)));
    if (!out)
        return LIBUSB_ERROR_NO_MEM;
    Ctx *c = reinterpret_cast<Ctx *>(ctx);
    ssize_t n = 0;
    for (std::size_t i = 0; i < g_devs.size(); ++i) {
        if (!present(g_devs[i]))
            continue;
        DevRef *ref = nullptr;
        for (const auto &r : g_refs) {
            if (r->ctx == c && r->index == int(i))
                ref = r.get();
        }
        if (!ref) {
            g_refs.push_back(std::make_unique<DevRef>(DevRef{c, int(i)}));
            ref = g_refs.back().get();
        }
        out[n++] = reinterpret_cast<libusb_device *>(ref);
    }
    *list = out;
    return n;
}

void libusb_free_device_list(libusb_device **list, int)
{
    ++g_state.list_frees;
    std::free(list);
}

libusb_device *libusb_ref_device(libusb_device *dev)
{
    ++g_state.device_refs;
    return dev;
}

void libusb_unref_device(libusb_device *)
{
    --g_state.device_refs;
}

int libusb_get_device_descriptor(libusb_device *dev, libusb_device_descriptor *desc)
{
    const DeviceSetup &s = g_devs[std::size_t(reinterpret_cast<DevRef *>(dev)->index)].setup;
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = s.vendor;
    desc->idProduct = s.product;
    desc->bcdDevice = s.bcd_device;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    desc->iSerialNumber = s.serial.empty() ? 0 : 3;
    desc->bNumConfigurations = 1;
    return 0;
}

int libusb_get_config_descriptor(libusb_device *, uint8_t config_index, libusb_config_descriptor **config)
{
    if (config_index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    ++g_state.config_gets;
    *config = &fakeusb::g_config;
    return 0;
}

void libusb_free_config_descriptor(libusb_config_descriptor *config)
{
    if (config)
        ++g_state.config_frees;
}

uint8_t libusb_get_bus_number(libusb_device *dev)
{
    return g_devs[std::size_t(reinterpret_cast<DevRef *>(dev)->index)].setup.bus;
}

uint8_t libusb_get_device_address(libusb_device *dev)
{
    return g_devs[std::size_t(reinterpret_cast<DevRef *>(dev)->index)].setup.address;
}

int libusb_open(libusb_device *dev, libusb_device_handle **handle)
{
    auto *ref = reinterpret_cast<DevRef *>(dev);
    Dev &d = g_devs[std::size_t(ref->index)];
    if (!present(d))
        return gone(d);
    if (!d.setup.permitted)
        return LIBUSB_ERROR_ACCESS;
    ++g_state.opens;
    *handle = reinterpret_cast<libusb_device_handle *>(new Handle{ref});
    return 0;
}

void libusb_close(libusb_device_handle *h)
{
    ++g_state.closes;
    Dev &d = dev_of(h);
    auto *handle = reinterpret_cast<Handle *>(h);
    // Transfers the caller left queued or undelivered die with the handle (libusb would warn).
    for (auto it = d.queue.begin(); it != d.queue.end();) {
        Pending *p = *it;
        if (p->handle != handle) {
            ++it;
            continue;
        }
        ++g_state.abandoned_transfers;
        forget(p);
        it = d.queue.erase(it);
        if (p->xfer)
            delete p;
    }
    for (auto it = g_completed.begin(); it != g_completed.end();) {
        if (reinterpret_cast<Handle *>((*it)->dev_handle) == handle) {
            ++g_state.abandoned_transfers;
            it = g_completed.erase(it);
        } else {
            ++it;
        }
    }
    delete handle;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle *h, uint8_t desc_index, unsigned char *data, int length)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    const char *text = nullptr;
    if (desc_index == 1) {
        text = "FTDI";
    } else if (desc_index == 2) {
        text = "FT232R USB UART";
        for (const ProductName &p : kProductNames) {
            if (p.product == d.setup.product)
                text = p.text;
        }
    } else if (desc_index == 3 && !d.setup.serial.empty()) {
        text = d.setup.serial.c_str();
    }
    if (!text || length <= 0)
        return desc_index == 0 ? LIBUSB_ERROR_INVALID_PARAM : LIBUSB_ERROR_PIPE;
    const int n = std::min(int(std::strlen(text)), length - 1);
    std::memcpy(data, text, std::size_t(n));
    data[n] = 0;
    return n;
}

int libusb_kernel_driver_active(libusb_device_handle *h, int)
{
    return dev_of(h).driver_bound ? 1 : 0;
}

int libusb_detach_kernel_driver(libusb_device_handle *h, int)
{
    Dev &d = dev_of(h);
    if (!d.driver_bound)
        return LIBUSB_ERROR_NOT_FOUND;
    d.driver_bound = false;
    ++g_state.detaches;
    return 0;
}

int libusb_attach_kernel_driver(libusb_device_handle *h, int)
{
    Dev &d = dev_of(h);
    if (d.driver_bound)
        return LIBUSB_ERROR_BUSY;
    d.driver_bound = true;
    ++g_state.reattaches;
    return 0;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle *h, int enable)
{
    reinterpret_cast<Handle *>(h)->auto_detach = enable != 0;
    return 0;
}

int libusb_get_configuration(libusb_device_handle *h, int *config)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    *config = g_state.faults.set_configuration_fails ? 0 : 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle *h, int)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    return g_state.faults.set_configuration_fails ? LIBUSB_ERROR_BUSY : 0;
}

int libusb_claim_interface(libusb_device_handle *h, int)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    auto *handle = reinterpret_cast<Handle *>(h);
    if (d.driver_bound) {
        if (!handle->auto_detach)
            return LIBUSB_ERROR_BUSY;
        d.driver_bound = false;
        ++g_state.detaches;
        handle->auto_detached = true;
    }
    ++g_state.claims;
    return 0;
}

int libusb_release_interface(libusb_device_handle *h, int)
{
    ++g_state.releases;
    Dev &d = dev_of(h);
    auto *handle = reinterpret_cast<Handle *>(h);
    if (handle->auto_detached) {
        handle->auto_detached = false;
        d.driver_bound = true;
        ++g_state.reattaches;
    }
    return present(d) ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_clear_halt(libusb_device_handle *h, unsigned char endpoint)
{
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    if (endpoint == kInEp)
        d.halted = false;
    return 0;
}

int libusb_control_transfer(libusb_device_handle *h, uint8_t request_type, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char *, uint16_t, unsigned int)
{
    CpuMeter meter;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    d.controls.push_back({request_type, request, value, index});
    if (d.setup.adapter)
        g_state.controls.push_back({request_type, request, value, index});
    const uint8_t vendor_out = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_OUT;
    if (request_type != vendor_out)
        return LIBUSB_ERROR_PIPE;
    return fakeusb::vendor_out(d, request, value, index);
}

int libusb_bulk_transfer(libusb_device_handle *h, unsigned char endpoint, unsigned char *data, int length,
                         int *actual, unsigned int timeout)
{
    CpuMeter meter;
    *actual = 0;
    if (endpoint == kInEp)
        return fakeusb::bulk_in(h, data, length, actual, timeout);
    if (endpoint == kOutEp)
        return fakeusb::bulk_out(h, data, length, actual);
    return LIBUSB_ERROR_PIPE;
}

libusb_transfer *libusb_alloc_transfer(int iso_packets)
{
    const std::size_t size = sizeof(libusb_transfer)
                             + sizeof(libusb_iso_packet_descriptor) * std::size_t(std::max(iso_packets, 0));
    auto *x = static_cast<libusb_transfer *>(std::calloc(1, size));
    if (x)
        ++g_state.transfers_live;
    return x;
}

void libusb_free_transfer(libusb_transfer *x)
{
    if (!x)
        return;
    --g_state.transfers_live;
    // Freed while libusb still owns it: a fault of the caller, counted and taken out of
    // the fake's hands so it is not touched again.
    const auto done = std::find(g_completed.begin(), g_completed.end(), x);
    if (done != g_completed.end()) {
        ++g_state.abandoned_transfers;
        g_completed.erase(done);
    }
    for (Dev &d : g_devs) {
        for (auto it = d.queue.begin(); it != d.queue.end(); ++it) {
            if ((*it)->xfer == x) {
                ++g_state.abandoned_transfers;
                forget(*it);
                delete *it;
                d.queue.erase(it);
                break;
            }
        }
    }
    if (x->flags & LIBUSB_TRANSFER_FREE_BUFFER)
        std::free(x->buffer);
    std::free(x);
}

int libusb_submit_transfer(libusb_transfer *x)
{
    CpuMeter meter;
    if (x->endpoint != kInEp || x->type != LIBUSB_TRANSFER_TYPE_BULK)
        return LIBUSB_ERROR_NOT_SUPPORTED;
    Dev &d = dev_of(x->dev_handle);
    if (!present(d))
        return gone(d);
    auto *p = new Pending;
    p->buf = x->buffer;
    p->length = x->length;
    p->xfer = x;
    p->handle = reinterpret_cast<Handle *>(x->dev_handle);
    p->deadline = x->timeout ? now() + int64_t(x->timeout) * 1000 : 0;
    g_ordinals.push_back({p, next_in_ordinal(d)});
    d.queue.push_back(p);
    service(d);
    return 0;
}

int libusb_cancel_transfer(libusb_transfer *x)
{
    for (Dev &d : g_devs) {
        for (Pending *p : d.queue) {
            if (p->xfer == x && !p->cancel) {
                p->cancel = true;
                service(d);
                return 0;
            }
        }
    }
    return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_handle_events_timeout_completed(libusb_context *ctx, struct timeval *tv, int *completed)
{
    CpuMeter meter;
    if (completed && *completed)
        return 0;
    const Ctx *c = reinterpret_cast<Ctx *>(ctx);
    if (!tv && !fakeusb::has_pending(c) && !fakeusb::has_completed(c))
        return 0;  // would block for good
    const int64_t wait_us = tv ? int64_t(tv->tv_sec) * 1000000 + tv->tv_usec : kForeverUs;
    run_until(now() + wait_us, [c] { return has_completed(c); });
    fakeusb::deliver(c);
    return 0;
}

int libusb_handle_events_timeout(libusb_context *ctx, struct timeval *tv)
{
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}
