// The D2XX-shaped driver layer over libftdi1 (real adapters on Linux).
//
// libftdi opens and configures the chip; the data runs through libusb directly. Reading
// is our own: ftdi_read_data drops what a failed or timed-out transfer carried and
// ignores the line-status byte, and a synchronous read leaves the chip undrained while
// the caller is busy. So each handle keeps kRxTransfers bulk IN transfers queued, strips
// the two status bytes of every packet itself, and turns any sign of lost bytes into
// FT_IO_ERROR at the point in the stream where they went missing. libftdi takes no
// locks: each handle has its own mutex, and its transfers complete only inside calls
// made under it. All library calls go through the table in d2xx_libftdi_seam.h so the
// timing and error paths can be scripted in tests. This is the only file that includes
// <ftdi.h>: its enum names (NONE, ODD, ...) are global.
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace d2xx_libftdi {

static_assert(kUsbSuccess == LIBUSB_SUCCESS, "libusb success code");
static_assert(kUsbErrorIo == LIBUSB_ERROR_IO, "libusb io code");
static_assert(kUsbErrorNoDevice == LIBUSB_ERROR_NO_DEVICE, "libusb no-device code");
static_assert(kUsbErrorPipe == LIBUSB_ERROR_PIPE, "libusb pipe code");
static_assert(kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT, "libusb timeout code");

namespace {

// D2XX status values that d2xx.h does not name.
constexpr FT_STATUS kFtInvalidBaudRate = 7;

// Chip type for the device list, from bcdDevice (D2XX FT_DEVICE numbering).
struct ChipType {
    uint16_t bcd_device;
    uint32_t ft_type;
};
const ChipType kChipTypes[] = {
    {0x0200, 1},  // AM
    {0x0400, 0},  // BM
    {0x0500, 4},  // FT2232C
    {0x0600, 5},  // FT232R
    {0x0700, 6},  // FT2232H
    {0x0800, 7},  // FT4232H
    {0x0900, 8},  // FT232H
    {0x1000, 9},  // FT-X series
};
constexpr uint32_t kChipTypeUnknown = 3;

// How an open_at result reads as a D2XX status. Everything else (libftdi's -3, "unable to
// set configuration", among them) is a device that is there but could not be opened.
struct OpenError {
    int code;
    FT_STATUS status;
};
const OpenError kOpenErrors[] = {
    {kOpenGone, FT_DEVICE_NOT_FOUND},
    {-4, FT_DEVICE_NOT_OPENED},  // libusb_open failed: no permission on the node
    {-5, FT_DEVICE_NOT_OPENED},  // interface claimed by someone else
    {-8, FT_DEVICE_NOT_OPENED},  // kernel driver could not be detached (permissions)
};

// libusb transfer results as the libusb error codes the pipe reports.
struct TransferResult {
    libusb_transfer_status status;
    int code;
};
const TransferResult kTransferResults[] = {
    {LIBUSB_TRANSFER_COMPLETED, LIBUSB_SUCCESS},
    {LIBUSB_TRANSFER_TIMED_OUT, LIBUSB_ERROR_TIMEOUT},
    {LIBUSB_TRANSFER_STALL, LIBUSB_ERROR_PIPE},
    {LIBUSB_TRANSFER_NO_DEVICE, LIBUSB_ERROR_NO_DEVICE},
    {LIBUSB_TRANSFER_OVERFLOW, LIBUSB_ERROR_OVERFLOW},
    {LIBUSB_TRANSFER_CANCELLED, LIBUSB_ERROR_INTERRUPTED},
    {LIBUSB_TRANSFER_ERROR, LIBUSB_ERROR_IO},
};

constexpr uint32_t kFlagOpened = 1;
constexpr int kWriteChunk = 4096;
// Per-transfer bound for writes while the caller set no write timeout.
constexpr unsigned int kUntimedWriteTransferMs = 5000;
// The longest single wait for the receive pipe; a read without a timeout waits in such steps.
constexpr int kLongestRxWaitMs = 1000;
// What the chip's latency timer is right after libftdi opened it.
constexpr uint8_t kOpenLatencyMs = 16;
// How often closing waits for cancelled transfers before giving up on them.
constexpr int kStopRounds = 50;
constexpr int kStopWaitMs = 100;

// ---- defaults: libftdi and libusb themselves --------------------------------------

ftdi_context *lib_context_new()
{
    ftdi_context *ctx = ftdi_new();
    // Detach ftdi_sio for good: re-binding it at every close would make /dev/ttyUSB0 come
    // and go between operations, for ModemManager or a terminal to write into the
    // adapter's frame intake. reattach_kernel_drivers() gives it back at exit.
    if (ctx)
        ctx->module_detach_mode = AUTO_DETACH_SIO_MODULE;
    return ctx;
}

void lib_context_free(ftdi_context *ctx)
{
    ftdi_free(ctx);
}

void describe(ftdi_context *ctx, libusb_device *dev, ListedDevice *out)
{
    *out = ListedDevice{};
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(dev, &desc) == 0) {
        out->vendor = desc.idVendor;
        out->product = desc.idProduct;
        out->bcd_device = desc.bcdDevice;
    }
    out->bus = libusb_get_bus_number(dev);
    out->address = libusb_get_device_address(dev);
    // The "2" variant opens and closes the node itself and leaves ctx's device alone.
    const int rc = ftdi_usb_get_strings2(ctx, dev, nullptr, 0, out->description,
                                         int(sizeof out->description), out->serial,
                                         int(sizeof out->serial));
    out->strings_read = rc == 0;
    if (!out->strings_read) {
        std::memset(out->description, 0, sizeof out->description);
        std::memset(out->serial, 0, sizeof out->serial);
        // One failure path of libftdi returns with the node still open.
        if (ctx->usb_dev) {
            libusb_close(ctx->usb_dev);
            ctx->usb_dev = nullptr;
        }
    }
    out->description[sizeof out->description - 1] = '\0';
    out->serial[sizeof out->serial - 1] = '\0';
}

int lib_enumerate(ftdi_context *ctx, std::vector<ListedDevice> *out)
{
    out->clear();
    ftdi_device_list *list = nullptr;
    const int n = ftdi_usb_find_all(ctx, &list, 0, 0);
    if (n < 0)
        return n;
    for (ftdi_device_list *d = list; d; d = d->next) {
        ListedDevice dev;
        describe(ctx, d->dev, &dev);
        out->push_back(dev);
    }
    ftdi_list_free(&list);
    return int(out->size());
}

// Devices whose ftdi_sio binding we took away, by bus and address, to give back at exit.
std::mutex g_detached_mu;
std::vector<std::pair<uint8_t, uint8_t>> g_detached;

void note_detached(uint8_t bus, uint8_t address)
{
    std::lock_guard<std::mutex> lock(g_detached_mu);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(reattach_kernel_drivers);
    }
    const auto key = std::make_pair(bus, address);
    if (std::find(g_detached.begin(), g_detached.end(), key) == g_detached.end())
        g_detached.push_back(key);
}

bool kernel_driver_bound(libusb_device *dev)
{
    libusb_device_handle *h = nullptr;
    if (libusb_open(dev, &h) != 0)
        return false;
    const bool bound = libusb_kernel_driver_active(h, 0) == 1;
    libusb_close(h);
    return bound;
}

int lib_open_at(ftdi_context *ctx, const ListedDevice &which, ListedDevice *opened)
{
    ftdi_device_list *list = nullptr;
    const int n = ftdi_usb_find_all(ctx, &list, 0, 0);
    if (n < 0)
        return kOpenGone;
    int rc = kOpenGone;
    for (ftdi_device_list *d = list; d; d = d->next) {
        if (libusb_get_bus_number(d->dev) != which.bus || libusb_get_device_address(d->dev) != which.address)
            continue;
        describe(ctx, d->dev, opened);  // before opening: a failed string read would close ctx's device
        const bool bound = kernel_driver_bound(d->dev);
        rc = ftdi_usb_open_dev(ctx, d->dev);
        if (rc == 0 && bound)
            note_detached(which.bus, which.address);
        break;
    }
    ftdi_list_free(&list);
    return rc;
}

int lib_usb_close(ftdi_context *ctx)
{
    return ftdi_usb_close(ctx);
}

int lib_reset_modes(ftdi_context *ctx)
{
    if (ftdi_setflowctrl(ctx, SIO_DISABLE_FLOW_CTRL) != 0)
        return -1;
    return ftdi_set_bitmode(ctx, 0, BITMODE_RESET) != 0 ? -1 : 0;
}

int lib_set_baudrate(ftdi_context *ctx, int baud)
{
    return ftdi_set_baudrate(ctx, baud);
}

int lib_set_line_property(ftdi_context *ctx, int bits, int stop, int parity)
{
    return ftdi_set_line_property(ctx, static_cast<ftdi_bits_type>(bits),
                                  static_cast<ftdi_stopbits_type>(stop),
                                  static_cast<ftdi_parity_type>(parity));
}

int lib_set_latency_timer(ftdi_context *ctx, unsigned char ms)
{
    return ftdi_set_latency_timer(ctx, ms);
}

int lib_tciflush(ftdi_context *ctx)
{
    return ftdi_tciflush(ctx);
}

int lib_tcoflush(ftdi_context *ctx)
{
    return ftdi_tcoflush(ctx);
}

} // namespace

// The queued receive transfers of one open device. Completions are only ever handled
// inside rx_next/rx_stop, which run under the owning handle's mutex.
struct RxPipe {
    struct Slot {
        RxPipe *pipe = nullptr;
        libusb_transfer *xfer = nullptr;
        unsigned char buf[kRxTransferSize];
        bool queued = false;  // submitted and not yet called back
    };
    libusb_context *usb = nullptr;
    libusb_device_handle *dev = nullptr;
    unsigned char in_ep = 0;
    Slot slots[kRxTransfers];
    std::deque<Slot *> done;  // called back, in completion order, not yet handed over
    bool gone = false;
};

namespace {

void LIBUSB_CALL rx_callback(libusb_transfer *xfer)
{
    auto *slot = static_cast<RxPipe::Slot *>(xfer->user_data);
    slot->queued = false;
    slot->pipe->done.push_back(slot);
}

int submit(RxPipe::Slot &slot)
{
    const int rc = libusb_submit_transfer(slot.xfer);
    slot.queued = rc == 0;
    return rc;
}

int handle_events(RxPipe *p, int wait_ms)
{
    timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
    return libusb_handle_events_timeout_completed(p->usb, &tv, nullptr);
}

// Submits every slot that is neither queued nor waiting to be handed over.
int requeue_idle(RxPipe *p)
{
    for (RxPipe::Slot &s : p->slots) {
        if (s.queued || std::find(p->done.begin(), p->done.end(), &s) != p->done.end())
            continue;
        const int rc = submit(s);
        if (rc == LIBUSB_ERROR_NO_DEVICE)
            p->gone = true;
        if (rc != 0)
            return rc;
    }
    return 0;
}

void free_pipe(RxPipe *p)
{
    for (RxPipe::Slot &s : p->slots) {
        if (s.xfer && !s.queued)
            libusb_free_transfer(s.xfer);  // one still queued after every wait is leaked, not freed under libusb
    }
    delete p;
}

// Cancels every queued transfer, waits (boundedly) for their callbacks and frees the pipe.
// A transfer that has completed but not been called back yet refuses the cancel; its
// callback still comes, as does every other's (with NO_DEVICE after an unplug).
void cancel_and_free(RxPipe *p)
{
    for (RxPipe::Slot &s : p->slots) {
        if (s.queued)
            libusb_cancel_transfer(s.xfer);
    }
    for (int i = 0; i < kStopRounds && std::any_of(std::begin(p->slots), std::end(p->slots),
                                                   [](const RxPipe::Slot &s) { return s.queued; });
         ++i)
        handle_events(p, kStopWaitMs);
    free_pipe(p);
}

int lib_rx_start(ftdi_context *ctx, RxPipe **out)
{
    *out = nullptr;
    if (!ctx->usb_dev)
        return LIBUSB_ERROR_NO_DEVICE;
    auto *p = new RxPipe;
    p->usb = ctx->usb_ctx;
    p->dev = ctx->usb_dev;
    p->in_ep = static_cast<unsigned char>(ctx->out_ep);  // libftdi names the IN endpoint out_ep
    for (RxPipe::Slot &s : p->slots) {
        s.pipe = p;
        s.xfer = libusb_alloc_transfer(0);
        if (!s.xfer) {
            free_pipe(p);
            return LIBUSB_ERROR_NO_MEM;
        }
        // No transfer timeout: the chip ends every transfer by its latency timer.
        libusb_fill_bulk_transfer(s.xfer, p->dev, p->in_ep, s.buf, kRxTransferSize, rx_callback, &s, 0);
    }
    const int rc = requeue_idle(p);
    if (rc != 0) {
        cancel_and_free(p);
        return rc;
    }
    *out = p;
    return 0;
}

int transfer_code(libusb_transfer_status status)
{
    for (const TransferResult &r : kTransferResults) {
        if (r.status == status)
            return r.code;
    }
    return LIBUSB_ERROR_IO;
}

int lib_rx_next(RxPipe *p, unsigned char *buf, int *len, int *status, int wait_ms)
{
    *len = 0;
    *status = 0;
    if (p->done.empty()) {
        if (p->gone)
            return LIBUSB_ERROR_NO_DEVICE;
        const int rc = handle_events(p, std::max(wait_ms, 0));
        if (rc != 0 && rc != LIBUSB_ERROR_INTERRUPTED)
            return rc;
        if (p->done.empty())
            return p->gone ? LIBUSB_ERROR_NO_DEVICE : 0;
    }
    RxPipe::Slot *s = p->done.front();
    p->done.pop_front();
    *len = std::min(s->xfer->actual_length, kRxTransferSize);
    std::memcpy(buf, s->buf, std::size_t(std::max(*len, 0)));
    *status = transfer_code(s->xfer->status);
    if (*status == LIBUSB_ERROR_NO_DEVICE) {
        p->gone = true;
        return 1;
    }
    if (*status == LIBUSB_ERROR_PIPE)
        libusb_clear_halt(p->dev, p->in_ep);
    // Back into the queue at once, so the chip keeps being drained.
    const int rc = submit(*s);
    if (rc == LIBUSB_ERROR_NO_DEVICE)
        p->gone = true;
    else if (rc != 0 && *status == 0)
        *status = rc;  // one transfer fewer in flight: say so, a later call tries again
    if (rc != 0 && rc != LIBUSB_ERROR_NO_DEVICE)
        requeue_idle(p);
    return 1;
}

void lib_rx_stop(RxPipe *p)
{
    if (p)
        cancel_and_free(p);
}

// ftdi_write_data reports every failure as -1 and drops the count; one bulk
// transfer of our own keeps both. (libftdi names the OUT endpoint in_ep.)
int lib_bulk_write(ftdi_context *ctx, const unsigned char *buf, int size, int *transferred,
                   unsigned int timeout_ms)
{
    *transferred = 0;
    if (!ctx->usb_dev)
        return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(ctx->usb_dev, static_cast<unsigned char>(ctx->in_ep),
                                const_cast<unsigned char *>(buf), size, transferred, timeout_ms);
}

int64_t steady_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const Ops kLibftdiOps = {
    lib_context_new,   lib_context_free, lib_enumerate, lib_open_at,    lib_usb_close,
    lib_reset_modes,   lib_set_baudrate, lib_set_line_property, lib_set_latency_timer,
    lib_tciflush,      lib_tcoflush,     lib_rx_start,  lib_rx_next,    lib_rx_stop,
    lib_bulk_write,    steady_now_ms,
};

Ops g_ops = kLibftdiOps;

// ---- handles ------------------------------------------------------------------

constexpr std::size_t kNoHole = SIZE_MAX;

struct Handle {
    std::mutex mu;
    ftdi_context *ctx = nullptr;
    RxPipe *pipe = nullptr;
    bool closed = false;
    bool dead = false;  // the device went away: every later call fails
    std::vector<uint8_t> rx;
    std::size_t rx_head = 0;
    // Where in rx bytes went missing (overrun, line error, failed transfer); kNoHole if
    // nowhere. Nothing after it is kept: the read that reaches it fails.
    std::size_t hole = kNoHole;
    uint32_t read_timeout_ms = 0;   // 0: wait until the count is reached
    uint32_t write_timeout_ms = 0;  // 0: no deadline for the whole call
    uint8_t latency_ms = kOpenLatencyMs;
    ListedDevice device;  // as described when opened (serial, bus/address)
    unsigned char scratch[kRxTransferSize];

    std::size_t readable_end() const { return hole == kNoHole ? rx.size() : hole; }
    std::size_t buffered() const { return readable_end() - rx_head; }
    bool at_hole() const { return hole != kNoHole && rx_head == hole; }

    uint32_t take(uint8_t *dest, uint32_t n)
    {
        const std::size_t k = std::min<std::size_t>(n, buffered());
        if (k > 0)
            std::memcpy(dest, rx.data() + rx_head, k);
        rx_head += k;
        if (rx_head == rx.size() && hole == kNoHole)
            clear_rx();
        return static_cast<uint32_t>(k);
    }

    void clear_rx()
    {
        rx.clear();
        rx_head = 0;
        hole = kNoHole;
    }

    void mark_hole()
    {
        if (hole == kNoHole)
            hole = rx.size();
    }

    // One completed transfer: 64-byte packets, each two status bytes and its data.
    void absorb(const unsigned char *buf, int len)
    {
        for (int at = 0; at < len && hole == kNoHole; at += kUsbPacket) {
            const int n = std::min(kUsbPacket, len - at);
            if (n < 2 || (buf[at + 1] & kLineLossBits) != 0) {
                mark_hole();  // the chip lost or damaged bytes before this packet's data
                break;
            }
            rx.insert(rx.end(), buf + at + 2, buf + at + n);
        }
    }

    void go_dead()
    {
        dead = true;
        clear_rx();
    }
};

// One completed receive transfer into the handle's queue, waiting up to wait_ms for it.
// FT_OK also when none completed; FT_IO_ERROR once the device is gone.
FT_STATUS pump(Handle &d, int wait_ms, bool *got_one = nullptr)
{
    int len = 0, status = 0;
    const int rc = g_ops.rx_next(d.pipe, d.scratch, &len, &status, wait_ms);
    if (got_one)
        *got_one = rc == 1;
    if (rc < 0) {
        if (rc == kUsbErrorNoDevice)
            d.go_dead();
        else
            d.mark_hole();
        return FT_IO_ERROR;
    }
    if (rc == 0)
        return FT_OK;
    d.absorb(d.scratch, len);  // a timed-out transfer's bytes are good bytes
    if (status == kUsbErrorNoDevice) {
        d.go_dead();
        return FT_IO_ERROR;
    }
    if (status != kUsbSuccess && status != kUsbErrorTimeout)
        d.mark_hole();  // what the failed transfer would have carried is lost
    return FT_OK;
}

// Hands over every transfer that has completed by now, without waiting, so all of them
// are queued again before the caller goes off to do something else.
FT_STATUS drain(Handle &d)
{
    for (int i = 0; i < 2 * kRxTransfers; ++i) {
        bool got = false;
        const FT_STATUS st = pump(d, 0, &got);
        if (st != FT_OK || !got)
            return st;
    }
    return FT_OK;
}

// The receive queue up to the first missing byte. With nothing there it waits up to one
// latency period for the chip (an idle chip answers once per period), so a caller
// polling it does not spin; a gap at the head of the queue is reported and cleared.
// `wait_ms`: how long an empty queue waits for the chip's next latency flush. Polling
// loops (FT_GetQueueStatus) wait so that they do not spin; a one-off look at the queue
// (FT_GetStatus, e.g. "are stray bytes waiting before this command?") must not cost a
// latency period per call, so it only collects what has already arrived.
FT_STATUS queue_status(Handle &d, uint32_t *rx, int wait_ms)
{
    FT_STATUS status = FT_OK;
    if (d.buffered() == 0 && !d.at_hole())
        status = pump(d, wait_ms);
    if (status == FT_OK)
        status = drain(d);
    if (d.dead)
        status = FT_IO_ERROR;
    if (status == FT_OK && d.buffered() == 0 && d.at_hole()) {
        d.clear_rx();
        status = FT_IO_ERROR;
    }
    *rx = static_cast<uint32_t>(d.buffered());
    return status;
}

// Handles are opaque tokens that are never reused, so a stale or made-up value
// is recognised as unknown instead of being dereferenced.
std::mutex g_registry_mu;
std::map<uintptr_t, std::shared_ptr<Handle>> g_registry;
uintptr_t g_next_token = 0x5100;

std::shared_ptr<Handle> find_handle(FT_HANDLE h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_registry_mu);
    auto it = g_registry.find(reinterpret_cast<uintptr_t>(h));
    return it == g_registry.end() ? nullptr : it->second;
}

// Runs fn on a live handle under its mutex.
template <typename Fn>
FT_STATUS with_handle(FT_HANDLE h, Fn fn)
{
    std::shared_ptr<Handle> d = find_handle(h);
    if (!d)
        return FT_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(d->mu);
    if (d->closed)
        return FT_INVALID_HANDLE;
    if (d->dead)
        return FT_IO_ERROR;
    return fn(*d);
}

FT_STATUS open_status(int code)
{
    for (const OpenError &e : kOpenErrors) {
        if (e.code == code)
            return e.status;
    }
    return FT_DEVICE_NOT_OPENED;
}

uint32_t chip_type(uint16_t bcd_device)
{
    for (const ChipType &t : kChipTypes) {
        if (t.bcd_device == bcd_device)
            return t.ft_type;
    }
    return kChipTypeUnknown;
}

bool is_adapter_chip(const ListedDevice &dev)
{
    return dev.vendor == kAdapterVendor && dev.product == kAdapterProduct;
}

// The devices FT_Open can open and the device list shows, in bus order: FT232R only,
// so a second FTDI cable of another kind is never written to.
int adapter_chips(ftdi_context *ctx, std::vector<ListedDevice> *out)
{
    std::vector<ListedDevice> all;
    const int rc = g_ops.enumerate(ctx, &all);
    out->clear();
    if (rc < 0)
        return rc;
    std::copy_if(all.begin(), all.end(), std::back_inserter(*out), is_adapter_chip);
    return int(out->size());
}

void close_device(Handle &d)
{
    g_ops.rx_stop(d.pipe);
    d.pipe = nullptr;
    // Also after an unplug: closing releases libusb's handle; the error it reports is moot.
    g_ops.usb_close(d.ctx);
    g_ops.context_free(d.ctx);
    d.ctx = nullptr;
}

std::mutex g_list_mu;
std::vector<FT_DEVICE_LIST_INFO_NODE> g_list;

} // namespace

Ops &ftdi_ops()
{
    return g_ops;
}

void restore_ftdi_ops()
{
    g_ops = kLibftdiOps;
}

void reattach_kernel_drivers()
{
    std::vector<std::pair<uint8_t, uint8_t>> devices;
    {
        std::lock_guard<std::mutex> lock(g_detached_mu);
        devices.swap(g_detached);
    }
    if (devices.empty())
        return;
    libusb_context *usb = nullptr;
    if (libusb_init(&usb) != 0)
        return;
    libusb_device **list = nullptr;
    const ssize_t n = libusb_get_device_list(usb, &list);
    for (ssize_t i = 0; i < n; ++i) {
        const auto key = std::make_pair(libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]));
        if (std::find(devices.begin(), devices.end(), key) == devices.end())
            continue;
        libusb_device_handle *h = nullptr;
        if (libusb_open(list[i], &h) != 0)
            continue;
        libusb_attach_kernel_driver(h, 0);  // fails harmlessly while someone holds the interface
        libusb_close(h);
    }
    if (n >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(usb);
}

int open_handle_count()
{
    std::lock_guard<std::mutex> lock(g_registry_mu);
    return int(g_registry.size());
}

} // namespace d2xx_libftdi

using namespace d2xx_libftdi;

extern "C" {

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (deviceNumber < 0)
        return FT_DEVICE_NOT_FOUND;

    ftdi_context *ctx = g_ops.context_new();
    if (!ctx)
        return FT_OTHER_ERROR;
    std::vector<ListedDevice> chips;
    if (adapter_chips(ctx, &chips) < 0 || deviceNumber >= int(chips.size())) {
        g_ops.context_free(ctx);
        return FT_DEVICE_NOT_FOUND;
    }
    auto d = std::make_shared<Handle>();
    const int rc = g_ops.open_at(ctx, chips[std::size_t(deviceNumber)], &d->device);
    if (rc != 0) {
        g_ops.context_free(ctx);
        return open_status(rc);
    }
    d->ctx = ctx;
    if (g_ops.reset_modes(ctx) != 0 || g_ops.rx_start(ctx, &d->pipe) != 0) {
        close_device(*d);
        return FT_DEVICE_NOT_OPENED;
    }

    std::lock_guard<std::mutex> lock(g_registry_mu);
    const uintptr_t token = g_next_token;
    g_next_token += 0x10;
    g_registry.emplace(token, std::move(d));
    *handle = reinterpret_cast<FT_HANDLE>(token);
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE h)
{
    std::shared_ptr<Handle> d;
    {
        std::lock_guard<std::mutex> lock(g_registry_mu);
        auto it = h ? g_registry.find(reinterpret_cast<uintptr_t>(h)) : g_registry.end();
        if (it == g_registry.end())
            return FT_INVALID_HANDLE;
        d = std::move(it->second);
        g_registry.erase(it);
    }
    std::lock_guard<std::mutex> lock(d->mu);
    close_device(*d);
    d->closed = true;
    d->clear_rx();
    return FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    if (read)
        *read = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!read || (!buf && toRead > 0))
            return FT_INVALID_PARAMETER;
        auto *dest = static_cast<uint8_t *>(buf);
        // One deadline for the whole call; it returns as soon as the count is in.
        const bool timed = d.read_timeout_ms != 0;
        const int64_t deadline = g_ops.now_ms() + int64_t(d.read_timeout_ms);
        uint32_t got = d.take(dest, toRead);
        FT_STATUS status = FT_OK;
        while (got < toRead) {
            if (d.at_hole()) {
                // Bytes went missing here: what follows would be shifted. Fail this read
                // and start clean for the next request.
                d.clear_rx();
                status = FT_IO_ERROR;
                break;
            }
            int wait_ms = kLongestRxWaitMs;
            if (timed) {
                const int64_t left = deadline - g_ops.now_ms();
                if (left <= 0)
                    break;
                wait_ms = int(std::min<int64_t>(left, kLongestRxWaitMs));
            }
            status = pump(d, wait_ms);
            if (status != FT_OK)
                break;
            got += d.take(dest + got, toRead - got);
        }
        // Queue again whatever else has completed; a gap found there is this read's
        // business only if it was reached, which the next call will tell.
        if (!d.dead && status == FT_OK)
            drain(d);
        if (d.dead)
            status = FT_IO_ERROR;
        *read = got;
        return status;
    });
}

FT_STATUS FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    if (written)
        *written = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!written || (!buf && toWrite > 0))
            return FT_INVALID_PARAMETER;
        // Every receive transfer queued again before the request goes out, so the reply
        // finds them all waiting even if this thread is held up right after.
        if (drain(d) != FT_OK && d.dead)
            return FT_IO_ERROR;
        const auto *src = static_cast<const unsigned char *>(buf);
        const bool timed = d.write_timeout_ms != 0;
        const int64_t deadline = g_ops.now_ms() + int64_t(d.write_timeout_ms);
        uint32_t sent = 0;
        FT_STATUS status = FT_OK;
        while (sent < toWrite) {
            unsigned int transfer_ms = kUntimedWriteTransferMs;
            if (timed) {
                const int64_t left = deadline - g_ops.now_ms();
                if (left <= 0)
                    break;
                transfer_ms = static_cast<unsigned int>(std::min<int64_t>(left, kUntimedWriteTransferMs));
            }
            const int chunk = int(std::min<uint32_t>(toWrite - sent, uint32_t(kWriteChunk)));
            int transferred = 0;
            const int rc = g_ops.bulk_write(d.ctx, src + sent, chunk, &transferred, transfer_ms);
            if (transferred > 0)
                sent += uint32_t(std::min(transferred, chunk));
            if (rc == kUsbErrorTimeout)
                break;  // the count tells the caller how far it got
            if (rc == kUsbErrorNoDevice) {
                d.go_dead();
                status = FT_IO_ERROR;
                break;
            }
            if (rc != kUsbSuccess) {
                status = FT_IO_ERROR;
                break;
            }
            if (transferred <= 0)
                break;
        }
        *written = sent;
        return status;
    });
}

FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (baud == 0 || baud > uint32_t(INT_MAX))
            return kFtInvalidBaudRate;
        const int rc = g_ops.set_baudrate(d.ctx, int(baud));
        if (rc == -1)
            return kFtInvalidBaudRate;  // more than ~5 % off anything the chip can make
        if (rc != 0)
            return FT_IO_ERROR;
        return FT_OK;
    });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        // D2XX and libftdi number these the same way.
        if ((wordLength != 7 && wordLength != 8) || stopBits > 2 || parity > 4)
            return FT_INVALID_PARAMETER;
        if (g_ops.set_line_property(d.ctx, wordLength, stopBits, parity) != 0)
            return FT_IO_ERROR;
        return FT_OK;
    });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (ms == 0)
            return FT_INVALID_PARAMETER;  // the chip takes 1-255
        if (g_ops.set_latency_timer(d.ctx, ms) != 0)
            return FT_IO_ERROR;
        d.latency_ms = ms;
        return FT_OK;
    });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        d.read_timeout_ms = readMs;
        d.write_timeout_ms = writeMs;
        return FT_OK;
    });
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    if (rxQueue)
        *rxQueue = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!rxQueue)
            return FT_INVALID_PARAMETER;
        return queue_status(d, rxQueue, int(d.latency_ms) + 1);
    });
}

FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events)
{
    if (rxQueue)
        *rxQueue = 0;
    if (txQueue)
        *txQueue = 0;
    if (events)
        *events = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!rxQueue || !txQueue || !events)
            return FT_INVALID_PARAMETER;
        // The transmit side is handed to the chip synchronously by FT_Write: nothing waits here.
        return queue_status(d, rxQueue, 0);
    });
}

FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (mask == 0 || (mask & ~uint32_t(FT_PURGE_RX | FT_PURGE_TX)) != 0)
            return FT_INVALID_PARAMETER;
        FT_STATUS status = FT_OK;
        if (mask & FT_PURGE_RX) {
            // Transfers in flight may hold bytes from before the flush: take them back
            // first, and queue fresh ones after it.
            g_ops.rx_stop(d.pipe);
            d.pipe = nullptr;
            if (g_ops.tciflush(d.ctx) != 0)
                status = FT_IO_ERROR;
            d.clear_rx();
            const int rc = g_ops.rx_start(d.ctx, &d.pipe);
            if (rc != 0) {
                // Without a receive pipe the handle can do nothing more.
                d.go_dead();
                status = FT_IO_ERROR;
            }
        }
        if (mask & FT_PURGE_TX) {
            if (g_ops.tcoflush(d.ctx) != 0)
                status = FT_IO_ERROR;
        }
        return status;
    });
}

FT_STATUS FT_CreateDeviceInfoList(uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    *count = 0;
    {
        // A failed listing must not leave an older snapshot behind for FT_GetDeviceInfoList.
        std::lock_guard<std::mutex> lock(g_list_mu);
        g_list.clear();
    }
    ftdi_context *ctx = g_ops.context_new();
    if (!ctx)
        return FT_OTHER_ERROR;
    std::vector<ListedDevice> devices;
    const int rc = adapter_chips(ctx, &devices);
    g_ops.context_free(ctx);
    if (rc < 0)
        return FT_OTHER_ERROR;

    // Our own open handles, to mark their devices as opened.
    std::vector<std::pair<uintptr_t, std::shared_ptr<Handle>>> open;
    {
        std::lock_guard<std::mutex> lock(g_registry_mu);
        open.assign(g_registry.begin(), g_registry.end());
    }

    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
    for (const ListedDevice &dev : devices) {
        FT_DEVICE_LIST_INFO_NODE node{};
        node.Type = chip_type(dev.bcd_device);
        node.ID = uint32_t(dev.vendor) << 16 | dev.product;
        node.LocId = uint32_t(dev.bus) << 8 | dev.address;
        std::memcpy(node.SerialNumber, dev.serial, sizeof node.SerialNumber);
        std::memcpy(node.Description, dev.description, sizeof node.Description);
        for (const auto &entry : open) {
            // bus and address are fixed once a handle is registered.
            const ListedDevice &mine = entry.second->device;
            if (mine.bus == dev.bus && mine.address == dev.address) {
                node.Flags |= kFlagOpened;
                node.ftHandle = reinterpret_cast<FT_HANDLE>(entry.first);
                // Listed while we hold it, its strings may not be readable: ours stand in.
                std::memcpy(node.SerialNumber, mine.serial, sizeof node.SerialNumber);
                std::memcpy(node.Description, mine.description, sizeof node.Description);
            }
        }
        nodes.push_back(node);
    }

    std::lock_guard<std::mutex> lock(g_list_mu);
    g_list = std::move(nodes);
    *count = static_cast<uint32_t>(g_list.size());
    return FT_OK;
}

// *count comes in as the room in the caller's array and goes out as the entries copied;
// a list larger than the room is cut to it and reported as FT_INSUFFICIENT_RESOURCES.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_list_mu);
    const std::size_t room = list ? *count : 0;
    *count = 0;
    if (!list && !g_list.empty())
        return FT_INVALID_PARAMETER;
    const std::size_t n = std::min(room, g_list.size());
    std::copy(g_list.begin(), g_list.begin() + std::ptrdiff_t(n), list);
    *count = static_cast<uint32_t>(n);
    return n < g_list.size() ? FT_INSUFFICIENT_RESOURCES : FT_OK;
}

} // extern "C"
