#ifndef QUORIN_TESTS_USB_FIXTURE_H
#define QUORIN_TESTS_USB_FIXTURE_H

// What the tests of the real libftdi over the USB-level fake share: the adapter's serial,
// cartridge images, the clock, a port that closes itself, and one FT232R on the bus.
#include "fake_libusb.h"

#include "emulated_adapter.h"
#include "usb_port.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace usbtest {

using Bytes = std::vector<uint8_t>;

constexpr char kSerial[] = "QF7T2K9A";

inline int64_t adapter_ms()
{
    return sim::adapter().now_us() / 1000;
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
