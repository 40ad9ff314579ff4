// Internals of the libftdi1 backend (d2xx_libftdi.cpp), visible to its tests.
//
// Every call the backend makes into libftdi goes through the table returned by
// ftdi_ops(). It points at libftdi by default; a test may overwrite entries to
// script the chip (partial data, timeouts, an unplug) and to supply the clock
// that the read deadline is measured with. Nothing here needs <ftdi.h>: the
// context is only ever passed around as an opaque pointer.
#ifndef QUORIN_D2XX_LIBFTDI_SEAM_H
#define QUORIN_D2XX_LIBFTDI_SEAM_H

#include <cstdint>
#include <vector>

struct ftdi_context;

namespace d2xx_libftdi {

// libusb results the backend tells apart (checked against libusb.h in the backend).
constexpr int kUsbSuccess = 0;
constexpr int kUsbErrorNoDevice = -4;
constexpr int kUsbErrorTimeout = -7;

// open_nth's result when there is no device at that index (libftdi's own "not found").
constexpr int kOpenNotFound = -3;

// libftdi's receive chunk: each pump asks for this much so libftdi keeps nothing back.
constexpr int kReadChunk = 4096;

// One FTDI device as listed by the default vendor/product ids.
struct ListedDevice {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t bcd_device = 0;
    uint8_t bus = 0;
    uint8_t address = 0;
    bool strings_read = false;   // false: no permission on the node, strings left empty
    char serial[16] = {};
    char description[64] = {};
};

struct Ops {
    // A fresh context set up to hand the device back to ftdi_sio on close; null on failure.
    ftdi_context *(*context_new)();
    void (*context_free)(ftdi_context *ctx);
    // Devices with the default ids, in libftdi's order; a negative libftdi code on failure.
    int (*enumerate)(ftdi_context *ctx, std::vector<ListedDevice> *out);
    // Enumerates with ctx and opens the index-th device on the same ctx; 0 or a
    // negative ftdi_usb_open_dev code (kOpenNotFound when there is no such device).
    int (*open_nth)(ftdi_context *ctx, int index, ListedDevice *opened);
    int (*usb_close)(ftdi_context *ctx);
    void (*set_usb_read_timeout)(ftdi_context *ctx, int ms);
    int (*set_baudrate)(ftdi_context *ctx, int baud);
    int (*set_line_property)(ftdi_context *ctx, int bits, int stop, int parity);
    int (*set_latency_timer)(ftdi_context *ctx, unsigned char ms);
    int (*tciflush)(ftdi_context *ctx);
    int (*tcoflush)(ftdi_context *ctx);
    // ftdi_read_data: bytes read (0 when the chip had nothing), or a negative libusb/libftdi code.
    int (*read_data)(ftdi_context *ctx, unsigned char *buf, int size);
    // One bulk OUT transfer: a libusb code, with the bytes sent in *transferred either way.
    int (*bulk_write)(ftdi_context *ctx, const unsigned char *buf, int size, int *transferred,
                      unsigned int timeout_ms);
    // Monotonic milliseconds for the read and write deadlines.
    int64_t (*now_ms)();
};

// The live table; tests change entries and put the defaults back with restore_ftdi_ops().
Ops &ftdi_ops();
void restore_ftdi_ops();

// The libusb timeout of one receive transfer: well above the latency period plus
// the time the line needs to fill a whole chunk, so a transfer never times out
// while data is still streaming (libftdi drops what a timed-out transfer carried).
int usb_read_timeout_ms(uint32_t baud, uint8_t latency_ms);

// Number of handles currently open (for leak checks in tests).
int open_handle_count();

} // namespace d2xx_libftdi

#endif
