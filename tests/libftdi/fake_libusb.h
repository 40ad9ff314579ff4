// A USB-level stand-in for an FT232R in front of the emulated adapter.
//
// fake_libusb.cpp defines the libusb-1.0 functions that libftdi 1.5 imports. Linked
// into a test executable (which exports them), they take the place of the shared
// libusb for libftdi and for our backend, so the real libftdi runs its real USB
// traffic against this chip: one device 0403:6001 with string descriptors, the
// vendor control requests decoded into line settings (handed to the emulated
// adapter), bulk OUT into the adapter's intake, bulk IN as 64-byte packets with two
// modem-status bytes each, paced by the latency timer on the adapter's clock, and
// LIBUSB_ERROR_NO_DEVICE once the adapter is unplugged.
#ifndef QUORIN_TESTS_FAKE_LIBUSB_H
#define QUORIN_TESTS_FAKE_LIBUSB_H

#include <cstdint>
#include <string>
#include <vector>

namespace fakeusb {

struct ControlRequest {
    uint8_t request_type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

struct State {
    bool plugged = true;               // on the bus (the adapter's own faults also count)
    std::string serial;                // string descriptor 3
    std::vector<ControlRequest> controls;
    // What the vendor requests configured, decoded as the chip would.
    uint32_t baud = 9600;
    uint8_t bits = 8, stop = 0, parity = 0;
    uint8_t latency_ms = 16;
    // Bookkeeping to check that libftdi and the backend give back what they take.
    int inits = 0, exits = 0;
    int opens = 0, closes = 0;
    int claims = 0, releases = 0;
    int config_gets = 0, config_frees = 0;
    int device_refs = 0;               // references held outside device lists
    int lists = 0, list_frees = 0;
    bool auto_detach = false;          // libusb asked to reattach ftdi_sio on release
    int detaches = 0;                  // plain detaches (the driver would not come back)
    int bulk_in = 0, bulk_out = 0;
    int idle_in = 0;                   // IN transfers that carried status bytes only
    int no_device_errors = 0;
    int rx_flushes = 0, tx_flushes = 0, resets = 0;
};

State &state();
// Fresh chip at power-on settings; the emulated adapter's line is set to match.
void reset(const std::string &serial);
// The baud rate an FT232R/BM makes of a divisor request (3 MHz base clock).
uint32_t decode_baud(uint16_t value, uint16_t index);

} // namespace fakeusb

#endif
