// The receive pipe of the libftdi backend: queued bulk IN transfers, the thread that keeps
// them queued, and the ring the reads take from (see d2xx_libftdi_pipe.h).
//
// Every transfer reads straight into a buffer of the ring. A completed transfer that carried
// data (or failed) hands its buffer to the queue of filled ones, takes a free one and is
// queued again at once; one that carried only status bytes keeps its buffer and is queued
// again as it is. Without a free buffer the slot waits, unqueued, for a read to return one.
// Locking: `mu` guards the slots' states and the queues. No libusb call that may handle
// events (clear_halt, handle_events) is made under it, since a callback takes it.
// Waiters are woken only when what they wait for changes (a kept transfer, the device gone,
// a slot stopped): an idle chip completes a transfer every latency period.
//
// Memory libusb may still complete into is never freed: a pipe whose cancelled transfers
// have not all come back when stopping gives up waiting is kept as an orphan, and freed by
// the last late callback or once its libusb context has ended (pipe_context_ended).
#include "d2xx_libftdi_pipe.h"
#include "d2xx_libftdi_internal.h"

#include <libusb.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace d2xx_libftdi {

namespace {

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

// How often stopping waits for cancelled transfers before giving up on them.
constexpr int kStopRounds = 50;
constexpr int kStopWaitMs = 100;
// The event thread's longest stay inside libusb; stopping interrupts it at once.
constexpr int kEventWaitMs = 500;
// A pause after libusb's event handling itself failed, so a lasting fault does not spin.
constexpr int kEventErrorPauseMs = 10;
constexpr int kBuffers = kRingRecords + kRxTransfers;

enum class SlotState {
    Queued,    // submitted, its callback not yet come
    Waiting,   // completed or never queued: to be queued again when a buffer is free
    Halted,    // the endpoint stalled: the reader clears the halt, then queues it again
    Stopped,   // the pipe is stopping
};

int transfer_code(libusb_transfer_status status)
{
    for (const TransferResult &r : kTransferResults) {
        if (r.status == status)
            return r.code;
    }
    return LIBUSB_ERROR_IO;
}

void wait_in_libusb(libusb_context *usb, int wait_ms)
{
    timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
    libusb_handle_events_timeout_completed(usb, &tv, nullptr);
}

} // namespace

struct RxPipe {
    struct Buffer {
        unsigned char bytes[kRxTransferSize];
    };
    struct Slot {
        RxPipe *pipe = nullptr;
        libusb_transfer *xfer = nullptr;
        Buffer *buf = nullptr;  // the buffer it reads into; null while it waits for one
        SlotState state = SlotState::Waiting;
    };
    // One kept transfer, in completion order. `buf` is null for a failure that carried nothing.
    struct Filled {
        Buffer *buf;
        int len;
        int status;
    };

    libusb_context *usb = nullptr;
    libusb_device_handle *dev = nullptr;
    unsigned char in_ep = 0;
    bool threaded = false;

    std::mutex mu;
    std::condition_variable cv;
    Slot slots[kRxTransfers];
    std::unique_ptr<Buffer[]> buffers{new Buffer[kBuffers]};
    std::vector<Buffer *> free_buffers;
    std::deque<Filled> filled;
    bool gone = false;
    bool stopping = false;

    bool orphaned = false;  // stopped with transfers still owned by libusb

    std::thread events;
    std::atomic<bool> quit{false};
};

namespace {

// A transfer that brought nothing the reader needs: an idle chip's status bytes only. Their
// line-status bits are left alone, as the kernel's own driver does: with no data in the
// packet nothing is missing from the stream, and a glitch on the line (the adapter's
// microcontroller resetting) must not fail the next reply.
bool idle_transfer(const libusb_transfer *x, int code)
{
    return code == LIBUSB_SUCCESS && x->actual_length <= 2;
}

// Pipes kept after stopping because libusb still owned some of their transfers.
std::mutex g_orphans_mu;
std::vector<RxPipe *> g_orphans;

// Queues `s` with its buffer; expects `mu` held and a buffer attached. The state is set
// first: a callback can only come once the submission has succeeded.
int submit_locked(RxPipe::Slot &s)
{
    s.xfer->buffer = s.buf->bytes;
    s.state = SlotState::Queued;
    const int rc = libusb_submit_transfer(s.xfer);
    if (rc != 0)
        s.state = SlotState::Waiting;
    return rc;
}

// A submission that failed: the device gone, or one transfer fewer in flight, which is
// said to the reader as a failure in the stream (bytes may be lost meanwhile).
void note_submit_failure(RxPipe *p, int rc)
{
    if (rc == LIBUSB_ERROR_NO_DEVICE)
        p->gone = true;
    else
        p->filled.push_back({nullptr, 0, rc});
}

bool any_in_flight(const RxPipe *p)
{
    return std::any_of(std::begin(p->slots), std::end(p->slots),
                       [](const RxPipe::Slot &s) { return s.state == SlotState::Queued; });
}

void free_pipe(RxPipe *p)
{
    for (RxPipe::Slot &s : p->slots) {
        if (s.xfer)
            libusb_free_transfer(s.xfer);
    }
    delete p;
}

// Frees an orphan whose last transfer has come back, unless its context's end already did.
void release_orphan(RxPipe *p)
{
    {
        std::lock_guard<std::mutex> lock(g_orphans_mu);
        const auto it = std::find(g_orphans.begin(), g_orphans.end(), p);
        if (it == g_orphans.end())
            return;
        g_orphans.erase(it);
    }
    free_pipe(p);
}

// A completion while the pipe runs; true when a waiting reader has something new.
bool on_completed(RxPipe *p, RxPipe::Slot &s, libusb_transfer *x)
{
    // A cancellation we did not ask for (not while stopping) is a failure like any other:
    // the transfer's bytes are kept, the loss behind them is reported, the slot goes on.
    const int code = transfer_code(x->status);
    bool news = false;
    s.state = SlotState::Waiting;
    if (!idle_transfer(x, code)) {
        p->filled.push_back({s.buf, std::min(std::max(x->actual_length, 0), kRxTransferSize), code});
        s.buf = nullptr;
        news = true;
    }
    if (code == LIBUSB_ERROR_NO_DEVICE) {
        p->gone = true;
        return true;
    }
    if (code == LIBUSB_ERROR_PIPE) {
        s.state = SlotState::Halted;
        return news;
    }
    // Back into the queue at once, so the chip keeps being drained.
    if (!s.buf && !p->free_buffers.empty()) {
        s.buf = p->free_buffers.back();
        p->free_buffers.pop_back();
    }
    if (s.buf) {
        const int rc = submit_locked(s);
        if (rc != 0) {
            note_submit_failure(p, rc);
            news = true;
        }
    }
    return news;
}

void LIBUSB_CALL rx_callback(libusb_transfer *x)
{
    auto *s = static_cast<RxPipe::Slot *>(x->user_data);
    RxPipe *p = s->pipe;
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(p->mu);
        if (p->stopping) {
            s->state = SlotState::Stopped;
            release = p->orphaned && !any_in_flight(p);
            p->cv.notify_all();  // pipe_stop waits for the last one
        } else if (on_completed(p, *s, x)) {
            p->cv.notify_all();
        }
    }
    if (release)
        release_orphan(p);
}

// Queues again what waits for the reader: halted slots once their halt is cleared, slots
// without a buffer once one is free. Takes `lock` off while clearing a halt.
void requeue_waiting(RxPipe *p, std::unique_lock<std::mutex> &lock)
{
    for (RxPipe::Slot &s : p->slots) {
        if (p->stopping || p->gone)
            return;
        if (s.state == SlotState::Halted) {
            s.state = SlotState::Waiting;
            lock.unlock();
            libusb_clear_halt(p->dev, p->in_ep);
            lock.lock();
        }
        if (s.state != SlotState::Waiting)
            continue;
        if (!s.buf) {
            if (p->free_buffers.empty())
                continue;
            s.buf = p->free_buffers.back();
            p->free_buffers.pop_back();
        }
        const int rc = submit_locked(s);
        if (rc != 0)
            note_submit_failure(p, rc);
    }
}

void run_events(RxPipe *p)
{
    while (!p->quit.load(std::memory_order_acquire)) {
        timeval tv{0, kEventWaitMs * 1000};
        const int rc = libusb_handle_events_timeout_completed(p->usb, &tv, nullptr);
        if (rc != 0 && rc != LIBUSB_ERROR_INTERRUPTED && rc != LIBUSB_ERROR_TIMEOUT)
            std::this_thread::sleep_for(std::chrono::milliseconds(kEventErrorPauseMs));
    }
}

} // namespace

int pipe_start(libusb_context *usb, libusb_device_handle *dev, unsigned char in_ep, bool event_thread,
               RxPipe **out)
{
    *out = nullptr;
    if (!dev)
        return LIBUSB_ERROR_NO_DEVICE;
    auto *p = new RxPipe;
    p->usb = usb;
    p->dev = dev;
    p->in_ep = in_ep;
    p->threaded = event_thread;
    p->free_buffers.reserve(kBuffers);
    for (int i = kBuffers - 1; i >= 0; --i)
        p->free_buffers.push_back(&p->buffers[std::size_t(i)]);
    for (RxPipe::Slot &s : p->slots) {
        s.pipe = p;
        s.xfer = libusb_alloc_transfer(0);
        if (!s.xfer) {
            free_pipe(p);
            return LIBUSB_ERROR_NO_MEM;
        }
        // No transfer timeout: the chip ends every transfer by its latency timer.
        libusb_fill_bulk_transfer(s.xfer, dev, in_ep, nullptr, kRxTransferSize, rx_callback, &s, 0);
    }
    int rc = 0;
    {
        std::lock_guard<std::mutex> lock(p->mu);
        for (RxPipe::Slot &s : p->slots) {
            s.buf = p->free_buffers.back();
            p->free_buffers.pop_back();
            rc = submit_locked(s);
            if (rc != 0)
                break;
        }
    }
    if (rc != 0) {
        pipe_stop(p);
        return rc;
    }
    if (event_thread) {
        p->events = std::thread(run_events, p);
        pthread_setname_np(p->events.native_handle(), "quorin-usb-rx");
    }
    *out = p;
    return 0;
}

int pipe_next(RxPipe *p, unsigned char *buf, int *len, int *status, int wait_ms)
{
    *len = 0;
    *status = 0;
    std::unique_lock<std::mutex> lock(p->mu);
    requeue_waiting(p, lock);
    if (p->filled.empty() && !p->gone) {
        if (!p->threaded) {
            // Also with no wait: libusb then only collects what has completed.
            lock.unlock();
            wait_in_libusb(p->usb, std::max(wait_ms, 0));
            lock.lock();
        } else if (wait_ms > 0) {
            // A wait of zero must not reach the futex: a deadline already past still sleeps
            // for the thread's timer slack.
            p->cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [p] { return !p->filled.empty() || p->gone; });
        }
    }
    if (p->filled.empty())
        return p->gone ? LIBUSB_ERROR_NO_DEVICE : 0;
    const RxPipe::Filled f = p->filled.front();
    p->filled.pop_front();
    *len = f.len;
    *status = f.status;
    if (f.buf) {
        std::memcpy(buf, f.buf->bytes, std::size_t(f.len));
        p->free_buffers.push_back(f.buf);
        // A slot that waited for this buffer goes back into the queue now.
        requeue_waiting(p, lock);
    }
    return 1;
}

void pipe_stop(RxPipe *p)
{
    if (!p)
        return;
    std::vector<libusb_transfer *> queued;
    {
        std::lock_guard<std::mutex> lock(p->mu);
        p->stopping = true;
        for (RxPipe::Slot &s : p->slots) {
            if (s.state == SlotState::Queued)
                queued.push_back(s.xfer);
        }
    }
    // A transfer that has completed but not been called back yet refuses the cancel; its
    // callback still comes, as does every other's (with NO_DEVICE after an unplug).
    for (libusb_transfer *x : queued)
        libusb_cancel_transfer(x);
    {
        std::unique_lock<std::mutex> lock(p->mu);
        if (p->events.joinable()) {
            p->cv.wait_for(lock, std::chrono::milliseconds(kStopRounds * kStopWaitMs), [p] { return !any_in_flight(p); });
        } else {
            // No thread of ours handles the events (none is wanted, or stopping comes from a
            // failed start before it ran): the callbacks come only if we handle them here.
            for (int i = 0; i < kStopRounds && any_in_flight(p); ++i) {
                lock.unlock();
                wait_in_libusb(p->usb, kStopWaitMs);
                lock.lock();
            }
        }
    }
    if (p->events.joinable()) {
        p->quit.store(true, std::memory_order_release);
        libusb_interrupt_event_handler(p->usb);
        p->events.join();
    }
    {
        // Past this point only another handler of the same context (the pipe a purge starts)
        // can call a late transfer back; the last one to come frees the orphan.
        std::lock_guard<std::mutex> lock(p->mu);
        if (any_in_flight(p)) {
            std::lock_guard<std::mutex> orphans(g_orphans_mu);
            g_orphans.push_back(p);
            p->orphaned = true;
            return;
        }
    }
    free_pipe(p);
}

void pipe_context_ended(libusb_context *usb)
{
    std::vector<RxPipe *> ended;
    {
        std::lock_guard<std::mutex> lock(g_orphans_mu);
        const auto mine = std::stable_partition(g_orphans.begin(), g_orphans.end(),
                                                [usb](const RxPipe *p) { return p->usb != usb; });
        ended.assign(mine, g_orphans.end());
        g_orphans.erase(mine, g_orphans.end());
    }
    for (RxPipe *p : ended)
        free_pipe(p);
}

int pipe_orphans()
{
    std::lock_guard<std::mutex> lock(g_orphans_mu);
    return int(g_orphans.size());
}

// ---- a handle's receive side --------------------------------------------------

FT_STATUS Receiver::pump(int wait_ms, bool *got_one)
{
    int len = 0, status = 0;
    const int rc = g_ops.rx_next(pipe, scratch, &len, &status, wait_ms);
    if (got_one)
        *got_one = rc == 1;
    if (rc < 0) {
        if (rc == kUsbErrorNoDevice)
            go_dead();
        else
            rx.mark_hole();
        return FT_IO_ERROR;
    }
    if (rc == 0)
        return FT_OK;
    rx.absorb(scratch, len);  // a timed-out transfer's bytes are good bytes
    if (status == kUsbErrorNoDevice) {
        go_dead();
        return FT_IO_ERROR;
    }
    if (status != kUsbSuccess && status != kUsbErrorTimeout)
        rx.mark_hole();  // what the failed transfer would have carried is lost
    return FT_OK;
}

FT_STATUS Receiver::drain()
{
    for (int i = 0; i < 2 * kRxTransfers; ++i) {
        bool got = false;
        const FT_STATUS st = pump(0, &got);
        if (st != FT_OK || !got)
            return st;
    }
    return FT_OK;
}

// ---- the byte stream of a handle ------------------------------------------------

uint32_t RxStream::take(uint8_t *dest, uint32_t n)
{
    const std::size_t k = std::min<std::size_t>(n, buffered());
    if (k > 0)
        std::memcpy(dest, bytes_.data() + head_, k);
    head_ += k;
    if (head_ == bytes_.size() && hole_ == kNoHole)
        clear();
    return static_cast<uint32_t>(k);
}

void RxStream::absorb(const unsigned char *buf, int len)
{
    for (int at = 0; at < len && hole_ == kNoHole; at += kUsbPacket) {
        const int n = std::min(kUsbPacket, len - at);
        // Line-status bits count only in a packet that carries data (see idle_transfer).
        if (n < 2 || (n > 2 && (buf[at + 1] & kLineLossBits) != 0)) {
            mark_hole();  // the chip lost or damaged bytes before this packet's data
            break;
        }
        bytes_.insert(bytes_.end(), buf + at + 2, buf + at + n);
    }
}

void RxStream::mark_hole()
{
    if (hole_ == kNoHole)
        hole_ = bytes_.size();
}

void RxStream::clear()
{
    bytes_.clear();
    head_ = 0;
    hole_ = kNoHole;
}

} // namespace d2xx_libftdi
