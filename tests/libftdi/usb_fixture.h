#ifndef QUORIN_TESTS_USB_FIXTURE_H
#define QUORIN_TESTS_USB_FIXTURE_H

// What the tests of the real libftdi over the USB-level fake share: the adapter's serial,
// cartridge images, the clock, a port that closes itself, and one FT232R on the bus.
#include "fake_libusb.h"

#include "adapter_choice.h"
#include "commands.h"
#include "d2xx_libftdi_pipe.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "port_clock.h"
#include "usb_port.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace usbtest {

using Bytes = std::vector<uint8_t>;

constexpr char kSerial[] = "QF7T2K9A";

// Sends one ROM read request straight through the D2XX layer, as the transfers do.
inline bool request_rom(FT_HANDLE h, uint32_t address, uint32_t length)
{
    Frame f;
    f.set_command(kCmdReadRom);
    f.set_address(address);
    f.set_length(length);
    f.seal();
    uint32_t written = 0;
    return FT_Write(h, f.bytes, kFrameSize, &written) == FT_OK && written == kFrameSize;
}

inline int64_t adapter_ms()
{
    return sim::adapter().now_us() / 1000;
}

// The receive pipe's wait with the event thread on, the fake told that the host waits so
// its time passes. The pipe itself waits for the transfer that answered (its callback may
// still be on its way); a wait nothing answered is over in virtual time, so the pipe is
// only looked at then.
inline int rx_next_waiting(d2xx_libftdi::RxPipe *pipe, unsigned char *buf, int *len, int *status, int wait_ms)
{
    const int ready = d2xx_libftdi::pipe_next(pipe, buf, len, status, 0);
    if (ready != 0 || wait_ms <= 0)
        return ready;
    const bool answered = fakeusb::host_wait(wait_ms);
    const int rc = d2xx_libftdi::pipe_next(pipe, buf, len, status, answered ? wait_ms : 0);
    fakeusb::host_wait_end();
    return rc;
}

// The suites run as shipped, with the backend's receive thread; QUORIN_TEST_EVENT_THREAD=0
// runs them with the thread off (ctest runs both).
inline bool event_thread_wanted()
{
    const char *v = std::getenv("QUORIN_TEST_EVENT_THREAD");
    return !v || std::strcmp(v, "0") != 0;
}

// The backend set up over the fake: its read deadline on the adapter's clock, like
// everything else here, and the receive thread on or off.
inline void use_event_thread(bool on)
{
    fakeusb::set_event_thread(on);
    d2xx_libftdi::Ops &ops = d2xx_libftdi::ftdi_ops();
    ops.now_ms = adapter_ms;
    ops.rx_event_thread = on;
    if (on)
        ops.rx_next = rx_next_waiting;
}

// Every test starts on a fresh bus: the emulated adapter with `serial` behind the fake
// FT232R, no adapter chosen, no device key yet, the port's clock the adapter's, and the
// receive thread as the run asks for it.
inline void fresh_usb_bus(const char *serial)
{
    sim::adapter().reset();
    sim::adapter().set_serial(serial);
    fakeusb::reset(serial);
    reset_device_key_for_tests();
    set_chosen_adapter(QByteArray());
    set_port_clock(&sim::virtual_seconds);
    use_event_thread(event_thread_wanted());
}

inline Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = uint8_t(gen() >> 24);
    return out;
}

// A ROM image whose last 16 bytes are a header for the given size code.
inline Bytes rom_with_header(std::size_t size, uint8_t size_code, uint32_t seed)
{
    Bytes rom = random_bytes(size, seed);
    uint8_t *h = rom.data() + size - 16;
    std::memset(h, 0, 16);
    h[0] = 0xEA;   // jump opcode, as cartridges carry it
    h[6] = 0x01;   // publisher
    h[7] = 0x01;   // color
    h[10] = size_code;
    h[11] = 0x00;  // no save
    return rom;
}

inline Bytes file_contents(FILE *f)
{
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    Bytes out(std::size_t(std::max(n, 0L)));
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    return out;
}

// A port that is closed however the test ends, so one failure does not leak into the next test.
class Port : public USBPortWin
{
public:
    ~Port() override { close(); }
};

// One FTDI device on the fake bus (bus 1).
inline fakeusb::DeviceSetup chip(uint16_t product, uint8_t address, const char *serial, bool adapter)
{
    fakeusb::DeviceSetup d;
    d.product = product;
    d.bcd_device = product == 0x6001 ? 0x0600 : 0x0700;
    d.address = address;
    d.serial = serial;
    d.adapter = adapter;
    return d;
}

} // namespace usbtest

#endif
