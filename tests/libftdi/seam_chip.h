// The libftdi backend's seam scripted as a chip on a virtual millisecond clock, for the
// backend's tests (tst_libftdi_backend*.cpp): receive transfers arrive as scripted, writes
// end as scripted, the device list is what the test puts in it.
#ifndef QUORIN_TESTS_SEAM_CHIP_H
#define QUORIN_TESTS_SEAM_CHIP_H

#include "d2xx.h"
#include "d2xx_libftdi_seam.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace seamchip {

using d2xx_libftdi::ListedDevice;

// One receive transfer the chip completes from a moment on: the data bytes it carries
// (packeted with status bytes by the fake), how it ends (a libusb code; the bytes count
// either way) and the line-status byte of its first packet.
struct Arrival {
    int64_t at_ms;
    std::vector<uint8_t> bytes;
    int rc;
    uint8_t line_status = 0x60;
};

// How one bulk OUT transfer ends: bytes taken, libusb result. A timeout uses up the transfer's timeout.
struct WriteStep {
    int accept;
    int rc;
};

struct FakeChip {
    int64_t now = 0;
    int latency = 16;
    std::deque<Arrival> arrivals;
    std::deque<WriteStep> write_steps;
    std::vector<uint8_t> written;
    std::vector<int> write_sizes;
    std::vector<unsigned int> write_timeouts;
    std::vector<ListedDevice> devices;
    int open_rc = 0;
    const char *serial_at_open = nullptr;  // another device took the listed place before the open
    int reset_modes_rc = 0;
    int rx_start_rc = 0;
    int enumerate_rc = 0;
    int baud_rc = 0;
    int contexts_live = 0;
    int calls = 0;  // every library call made with an open context
    int pumps = 0;          // receive transfers handed over
    int usb_closes = 0;
    int tciflushes = 0;
    int tcoflushes = 0;
    int mode_resets = 0;
    int pipes_live = 0;
    int pipe_starts = 0;
    int baud = 0;
    int bits = -1, stop = -1, parity = -1;
};

extern FakeChip chip;

// A device as the seam lists it (bus 1).
ListedDevice listed(uint16_t product, uint16_t bcd, uint8_t address, const char *serial, const char *desc);
std::vector<uint8_t> pattern(std::size_t n, uint8_t seed = 0);
// A fresh chip with one FT232R listed, put in the seam in place of libftdi.
void install();
// Opens device 0 with this latency timer and read timeout; null on failure.
FT_HANDLE open_handle(uint32_t read_timeout_ms = 2000, uint8_t latency = 2);

} // namespace seamchip

#endif
