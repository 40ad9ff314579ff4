// The receive side of the libftdi backend (d2xx_libftdi_pipe.cpp): the bulk IN transfers
// kept queued on an open device, and the byte stream a handle makes of what they carry.
//
// The chip holds only 256 bytes; at 1 Mbaud that is 2.6 ms of the line. So transfers must
// be queued again as soon as they complete, whether or not anyone is reading: a thread of
// the pipe's own handles libusb's events, queues each completed transfer again at once and
// keeps what it carried in a bounded ring that the reads take from. Transfers that carried
// nothing but the two status bytes (an idle chip answers every latency period) are not kept.
// When the ring is full, completed transfers wait in their slots and are queued again once a
// read makes room; the chip then overruns and says so in its status bytes, so nothing is lost
// without being reported.
//
// Without the thread (`event_thread` false; the tests run the backend both ways), a read that
// has to wait does so inside libusb_handle_events, and completions come only then.
//
// Not included by anything but the backend and its tests; needs no <ftdi.h>.
#ifndef QUORIN_D2XX_LIBFTDI_PIPE_H
#define QUORIN_D2XX_LIBFTDI_PIPE_H

#include "d2xx.h"
#include "d2xx_libftdi_seam.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct libusb_context;
struct libusb_device_handle;

namespace d2xx_libftdi {

struct RxPipe;

// Completed transfers with data (or an error) the ring keeps before reads take them:
// 512 KiB, five seconds of the line streaming at 1 Mbaud.
constexpr int kRingRecords = 32;

// Allocates and queues the transfers on `dev`'s IN endpoint `in_ep`; with `event_thread`
// starts the thread that handles `usb`'s events. A libusb code; *out is null on failure.
int pipe_start(libusb_context *usb, libusb_device_handle *dev, unsigned char in_ep, bool event_thread,
               RxPipe **out);
// The oldest kept transfer, waiting up to wait_ms for one (see Ops::rx_next in the seam).
int pipe_next(RxPipe *pipe, unsigned char *buf, int *len, int *status, int wait_ms);
// Cancels the queued transfers, waits (boundedly) for them, stops the thread, frees the pipe.
// A transfer that has not come back by then keeps the pipe (its slots and buffers) alive
// until its callback comes, from whoever handles `usb`'s events next, or until the context ends.
void pipe_stop(RxPipe *pipe);
// `usb` has ended (libusb_exit): nothing more is called back, so pipes kept for transfers
// that never came back are freed.
void pipe_context_ended(libusb_context *usb);
// Pipes kept that way right now (for tests).
int pipe_orphans();

// What a handle has received: the data bytes of the transfers, status bytes stripped, up
// to the first place where bytes went missing (a hole). Nothing after a hole is kept: the
// bytes behind it would not follow on from those before it.
class RxStream
{
public:
    // Bytes that can be handed out now (up to the hole).
    std::size_t buffered() const { return readable_end() - head_; }
    // Everything before the hole has been handed out: the next byte is missing.
    bool at_hole() const { return hole_ != kNoHole && head_ == hole_; }
    // Copies up to n bytes out; returns how many.
    uint32_t take(uint8_t *dest, uint32_t n);
    // One completed transfer: 64-byte packets, each two status bytes and its data. A packet
    // with data whose line-status byte reports lost or damaged bytes makes a hole before its
    // data; in a packet of status bytes alone those bits are left alone.
    void absorb(const unsigned char *buf, int len);
    // Bytes went missing here (a failed transfer, an overrun).
    void mark_hole();
    void clear();

private:
    static constexpr std::size_t kNoHole = SIZE_MAX;
    std::size_t readable_end() const { return hole_ == kNoHole ? bytes_.size() : hole_; }

    std::vector<uint8_t> bytes_;
    std::size_t head_ = 0;
    std::size_t hole_ = kNoHole;
};

// The receive side of an open handle: its pipe, and the stream of what the pipe brought.
struct Receiver {
    RxPipe *pipe = nullptr;
    RxStream rx;
    bool dead = false;  // the device went away: every later call fails

    void go_dead()
    {
        dead = true;
        rx.clear();
    }
    // One kept receive transfer into the stream, waiting up to wait_ms for it (through the
    // seam's rx_next). FT_OK also when none came; FT_IO_ERROR once the device is gone or the
    // pipe failed.
    FT_STATUS pump(int wait_ms, bool *got_one = nullptr);
    // Takes every kept transfer that has come by now into the stream, without waiting, so
    // slots that wait for a free buffer go back into the queue before the caller goes elsewhere.
    FT_STATUS drain();

    unsigned char scratch[kRxTransferSize];
};

} // namespace d2xx_libftdi

#endif
