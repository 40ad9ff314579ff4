// A libusb stand-in for the receive pipe's own test, safe across threads. The pipe's event
// thread waits inside libusb_handle_events_timeout_completed as it would on a real bus; the
// test plays the chip from its own thread, completing the queued IN transfers one by one.
// Defines only the libusb functions the pipe calls (threaded_usb.cpp).
#ifndef QUORIN_TESTS_THREADED_USB_H
#define QUORIN_TESTS_THREADED_USB_H

#include <libusb.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace threadedusb {

struct Counts {
    int queued = 0;        // submitted, not completed
    int submits = 0;
    int cancels = 0;
    int clear_halts = 0;
    int interrupts = 0;
    int live = 0;          // transfers allocated and not freed
    int delivered = 0;     // callbacks returned
    int waiting = 0;       // threads inside handle_events now
    int stuck = 0;         // cancelled, not called back
};

void reset();
Counts counts();

// Completes the oldest queued transfer with `bytes` in 64-byte packets (two status bytes,
// the first packet's line status as given, then up to 62 data bytes) ending as `status`,
// once one is queued: false when none is within `wait_ms`.
bool complete(const std::vector<uint8_t> &bytes, libusb_transfer_status status = LIBUSB_TRANSFER_COMPLETED,
              uint8_t line_status = 0x60, int wait_ms = 10000);
// The n-th submission from now on (counted from 1) fails with LIBUSB_ERROR_IO; 0: none.
void fail_submit(int n);
// While on, a cancel is accepted but its callback does not come (a host controller that
// never answers) until release_stuck() hands over up to `n` of them, oldest first.
void stick_cancels(bool on);
void release_stuck(int n);
// Waits until `done` holds for the counts (checked whenever they change), up to `wait_ms`.
bool wait_until(const std::function<bool(const Counts &)> &done, int wait_ms = 10000);

} // namespace threadedusb

#endif
