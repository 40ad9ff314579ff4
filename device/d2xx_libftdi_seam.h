// Internals of the libftdi1 backend (d2xx_libftdi.cpp), visible to its tests.
//
// Every call the backend makes into libftdi and libusb goes through the table returned
// by ftdi_ops(). It points at the libraries by default; a test may overwrite entries to
// script the chip (partial data, timeouts, line errors, an unplug) and to supply the
// clock that the read deadline is measured with. Nothing here needs <ftdi.h>: the
// context and the receive pipe are only ever passed around as opaque pointers.
#ifndef QUORIN_D2XX_LIBFTDI_SEAM_H
#define QUORIN_D2XX_LIBFTDI_SEAM_H

#include <cstdint>
#include <vector>

struct ftdi_context;

namespace d2xx_libftdi {

// libusb results the backend tells apart (checked against libusb.h in the backend).
constexpr int kUsbSuccess = 0;
constexpr int kUsbErrorIo = -1;
constexpr int kUsbErrorNoDevice = -4;
constexpr int kUsbErrorPipe = -9;
constexpr int kUsbErrorTimeout = -7;

// open_at's result when the listed device has gone from the bus before it could be opened.
constexpr int kOpenGone = -1000;

// The vendor and product id the adapter's chip has (FT232R); nothing else is listed or opened.
constexpr uint16_t kAdapterVendor = 0x0403;
constexpr uint16_t kAdapterProduct = 0x6001;

// The receive pipe: this many bulk IN transfers of this size stay queued per open handle,
// so the chip's 256-byte buffer is drained while the caller is busy elsewhere (64 KiB
// in flight: a whole bank at 1 Mbaud, 650 ms of the line).
constexpr int kRxTransfers = 4;
constexpr int kRxTransferSize = 16384;
constexpr int kUsbPacket = 64;  // two status bytes, then up to 62 data bytes

// The line-status bits (second status byte of every packet) that mean received bytes were
// lost or damaged: overrun, parity, framing, break, receiver FIFO error.
constexpr uint8_t kLineLossBits = 0x02 | 0x04 | 0x08 | 0x10 | 0x80;

// One FTDI device as listed by libftdi's default vendor/product ids.
struct ListedDevice {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t bcd_device = 0;
    uint8_t bus = 0;
    uint8_t address = 0;
    // false: the node could not be opened to read its strings (no permission); both stay
    // empty. A device that has no serial string has strings_read and an empty serial.
    bool strings_read = false;
    char serial[16] = {};
    char description[64] = {};
};

struct RxPipe;

struct Ops {
    // A fresh context that detaches ftdi_sio without giving it back on close; null on failure.
    ftdi_context *(*context_new)();
    void (*context_free)(ftdi_context *ctx);
    // FTDI devices with libftdi's default ids, in bus order; a negative libftdi code on failure.
    int (*enumerate)(ftdi_context *ctx, std::vector<ListedDevice> *out);
    // Opens the device at `which`'s bus and address on ctx and describes it as opened;
    // 0, a negative ftdi_usb_open_dev code, or kOpenGone.
    int (*open_at)(ftdi_context *ctx, const ListedDevice &which, ListedDevice *opened);
    int (*usb_close)(ftdi_context *ctx);
    // Everything another program may have left set, back to the chip's defaults: flow
    // control off, bit mode reset, event and error characters off, latency timer 16 ms,
    // 9600 baud 8N1 without break.
    int (*reset_modes)(ftdi_context *ctx);
    int (*set_baudrate)(ftdi_context *ctx, int baud);
    int (*set_line_property)(ftdi_context *ctx, int bits, int stop, int parity);
    int (*set_latency_timer)(ftdi_context *ctx, unsigned char ms);
    int (*tciflush)(ftdi_context *ctx);
    int (*tcoflush)(ftdi_context *ctx);
    // Queues the receive transfers on the opened device (see d2xx_libftdi_pipe.h); a libusb code.
    int (*rx_start)(ftdi_context *ctx, RxPipe **pipe);
    // Waits up to wait_ms (0: not at all) for the oldest completed receive transfer that
    // carried data or failed, and copies what it carried (packets with their status bytes)
    // to buf (kRxTransferSize bytes). 1 with *len and *status (a libusb code) set, 0 when
    // none came, or a negative libusb code when the pipe failed (the device gone:
    // LIBUSB_ERROR_NO_DEVICE). Transfers of an idle chip (status bytes only) may be left out.
    int (*rx_next)(RxPipe *pipe, unsigned char *buf, int *len, int *status, int wait_ms);
    // Cancels the queued transfers, waits for them to come back and frees the pipe.
    void (*rx_stop)(RxPipe *pipe);
    // One bulk OUT transfer: a libusb code, with the bytes sent in *transferred either way.
    int (*bulk_write)(ftdi_context *ctx, const unsigned char *buf, int size, int *transferred,
                      unsigned int timeout_ms);
    // Monotonic milliseconds for the read and write deadlines.
    int64_t (*now_ms)();
    // rx_start starts a thread that handles libusb's events for the pipe, so its transfers
    // are queued again while nobody reads (as shipped). Off, a reader handles them while it
    // waits; the tests over the USB-level fake run both ways.
    bool rx_event_thread;
};

// The live table; tests change entries and put the defaults back with restore_ftdi_ops().
Ops &ftdi_ops();
void restore_ftdi_ops();

// Gives ftdi_sio back the devices the backend detached it from (run at exit; tests call it).
void reattach_kernel_drivers();

// Number of handles currently open (for leak checks in tests).
int open_handle_count();

} // namespace d2xx_libftdi

#endif
