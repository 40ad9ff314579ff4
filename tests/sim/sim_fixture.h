#ifndef QUORIN_TESTS_SIM_FIXTURE_H
#define QUORIN_TESTS_SIM_FIXTURE_H

// Helpers for the emulated-adapter tests: a fresh adapter on the virtual clock, a raw
// D2XX line configured the way the port configures it, and request frames.

#include "d2xx.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "port_clock.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

// Every test starts from the test defaults with the port timed by the adapter's clock.
struct Session {
    Session()
    {
        sim::adapter().reset();
        reset_device_key_for_tests();
        set_port_clock(&sim::virtual_seconds);
    }
    ~Session() { set_port_clock(nullptr); }
};

// A D2XX handle opened and configured like the port does (1 Mbaud 8N1, 2 ms, 2000 ms).
struct Line {
    FT_HANDLE h = nullptr;

    bool open(bool configure = true)
    {
        if (FT_Open(0, &h) != FT_OK)
            return false;
        if (!configure)
            return true;
        return FT_SetBaudRate(h, 1000000) == FT_OK && FT_SetLatencyTimer(h, 2) == FT_OK
            && FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) == FT_OK
            && FT_SetTimeouts(h, 2000, 0) == FT_OK;
    }
    ~Line()
    {
        if (h)
            FT_Close(h);
    }
    uint32_t write(const uint8_t *bytes, uint32_t n)
    {
        uint32_t written = 0;
        FT_Write(h, const_cast<uint8_t *>(bytes), n, &written);
        return written;
    }
    uint32_t write(const Frame &f) { return write(f.bytes, uint32_t(kFrameSize)); }
    Bytes read(uint32_t n)
    {
        Bytes out(n);
        uint32_t got = 0;
        FT_Read(h, out.data(), n, &got);
        out.resize(got);
        return out;
    }
    uint32_t pending()
    {
        uint32_t rx = 0;
        FT_GetQueueStatus(h, &rx);
        return rx;
    }
};

inline Frame request(uint8_t command, uint32_t address = 0, uint32_t length = 0, const Bytes &data = {})
{
    Frame f;
    f.set_command(command);
    f.set_address(address);
    f.set_length(length);
    if (!data.empty()) // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(f.data(), data.data(), data.size() < kFrameDataSize ? data.size() : kFrameDataSize);
    f.seal();
    return f;
}

inline Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = static_cast<uint8_t>(gen() >> 24);
    return out;
}

inline const sim::FlashChipModel &chip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    const uint8_t id[4] = {a, b, c, d};
    return *sim::find_flash_chip(id);
}

} // namespace simtest

#endif
