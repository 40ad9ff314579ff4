// Inside the USB-level fake: the chip model (fake_usb_chip.cpp) and the libusb functions
// over it (fake_libusb.cpp). Tests use fake_libusb.h.
#ifndef QUORIN_TESTS_FAKE_USB_INTERNAL_H
#define QUORIN_TESTS_FAKE_USB_INTERNAL_H

#include "fake_libusb.h"

#include <libusb.h>

#include <deque>
#include <sys/time.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fakeusb {
namespace detail {

constexpr int kPacketSize = 64;
constexpr int kPayloadSize = kPacketSize - 2;
constexpr int kChipRxBuffer = 256;  // the FT232R's receive FIFO
constexpr int64_t kForeverUs = INT64_C(1) << 50;
constexpr uint8_t kInEp = 0x81;
constexpr uint8_t kOutEp = 0x02;
constexpr uint16_t kFlowRtsCts = 0x0100;  // SetFlowCtrl: the chip sends only while CTS is up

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
    uint8_t latency_ms = 16;      // other devices' own; the adapter's chip keeps it in State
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

// The fake's lock: every libusb function holds it, so the backend's threads may call in at
// once. Leaving the outermost one wakes whoever waits inside the fake for a change.
class FakeLock
{
public:
    FakeLock();
    ~FakeLock();
    FakeLock(const FakeLock &) = delete;
    FakeLock &operator=(const FakeLock &) = delete;
};

// The backend runs its event thread (set_event_thread): completions are called back only
// by a thread handling events, and time passes while the host waits (fake_usb_threads.cpp).
extern bool g_threaded;
int threaded_handle_events(Ctx *ctx, struct timeval *tv, int *completed);
void interrupt_events(Ctx *ctx);
// The host is held off for `us` (the stall fault): the event thread lets that time pass.
void threaded_stall(int64_t us);
// One step of virtual time toward `until`, the chips served at its end.
void step_toward(int64_t until);
// How far the next step toward `until` goes (us): to the next latency timer or deadline, a
// packet's time while bytes stream, `quiet_step` otherwise.
int64_t next_step(int64_t until, int64_t quiet_step);
// The chips served at the time it is now.
void serve_now();
void clear_thread_state();
// Whether a completed transfer brings the reader anything (data, or a failure).
bool carries_news(const libusb_transfer *x);

extern State g_state;
extern std::vector<Dev> g_devs;
extern std::vector<std::unique_ptr<Ctx>> g_ctxs;
extern std::vector<std::unique_ptr<DevRef>> g_refs;
extern std::deque<libusb_transfer *> g_completed;  // queued transfers done, not yet called back
extern std::deque<libusb_transfer *> g_stuck;      // cancelled, held back (Faults::stuck_cancels)
extern std::vector<std::pair<Pending *, int>> g_ordinals;  // live pending transfers and their numbers

// Times the fake's own work (outermost entry only), so the benchmark can leave it out.
class CpuMeter
{
public:
    CpuMeter();
    ~CpuMeter();

private:
    int64_t start_ = 0;
};

int64_t now();
bool present(const Dev &d);
// What a call on a vanished device gets: an IO error first (the transfer in flight when
// the cable went), then LIBUSB_ERROR_NO_DEVICE once the kernel has noticed.
int gone(Dev &d);
Dev &dev_of(libusb_device_handle *h);
// Serves the device's queued IN transfers at the current time.
void service(Dev &d);
// Lets virtual time pass up to `until`, serving the chips step by step and calling back the
// transfers that complete as they do (libusb's event handling, which a thread of the backend
// keeps running on a real bus), and stops early once `stop` says so.
void run_until(int64_t until, const std::function<bool()> &stop);
bool has_pending(const Ctx *ctx);
bool has_completed(const Ctx *ctx);
// Transfers of `ctx` called back so far.
int64_t delivered(const Ctx *ctx);
// Calls back the completed transfers of every context.
void deliver_all();
void forget(const Pending *p);
int next_in_ordinal(const Dev &d);
int bulk_in(libusb_device_handle *h, unsigned char *data, int length, int *actual, unsigned int timeout_ms);
int bulk_out(libusb_device_handle *h, const unsigned char *data, int length, int *actual);
int vendor_out(Dev &d, uint8_t request, uint16_t value, uint16_t index);
// The adapter's line set as the adapter's chip is configured.
void push_line();
// Moves what the adapter has sent by now into the chip's receive buffer.
void take_uart_bytes(Dev &d);
// Forgets the clock-side bookkeeping (reset()).
void clear_time_state();
int64_t cpu_ns();
// CPU time of the calling thread, and time to take off the fake's account: the backend's
// callbacks, which run inside handle_events.
int64_t thread_ns();
void exclude_cpu_ns(int64_t ns);
int64_t thread_cpu_ns_here();
int64_t callback_cpu_ns();
// Real-time mode (set_real_time): handle_events on the wall clock.
extern bool g_realtime;
int realtime_handle_events(Ctx *ctx, struct timeval *tv, int *completed);
std::vector<libusb_transfer *> take_completed(const Ctx *ctx);
void call_back(std::vector<libusb_transfer *> &mine);

} // namespace detail
} // namespace fakeusb

#endif
