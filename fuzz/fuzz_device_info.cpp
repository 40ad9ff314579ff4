// The device-information command against scripted replies of any length, content and
// timing, and against a driver that refuses one of the steps of opening the port or
// takes only part of the request.
//
// Input: [driver] [short write] (gap code, byte)...
//   driver bits 0-2: 0 and 7 all well, 1 no adapter, 2-5 one line setting refused,
//   6 the driver takes only `short write` % 140 bytes of the request;
//   bit 3: the device list cannot be read; bit 4: purge requested at open (queues not empty).
//
// Invariants: the result is 1, 0, -5 or -8 and is the one the driver's behaviour calls for;
// on 1 the version digits are 0-15 and, like `raw`, come from the first reply bytes; the
// request on the line is command 4 with a good CRC; the port is closed in every case.

#include "fuzz_support.h"

#include "commands.h"
#include "device_key.h"
#include "frame.h"
#include "port_clock.h"
#include "scripted_d2xx.h"
#include "usb_port.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t driver = data[0];
    const uint32_t short_write = data[1] % kFrameSize;
    const std::vector<fuzzsupport::TimedByte> reply = fuzzsupport::timed_stream(data + 2, size - 2, 0);

    scripted::reset();
    reset_device_key_for_tests();
    set_port_clock(&scripted::seconds);
    scripted::State &st = scripted::state();
    const int mode = driver & 7;
    switch (mode) {
    case 1: st.open_status = FT_DEVICE_NOT_FOUND; break;
    case 2: st.baud_status = FT_IO_ERROR; break;
    case 3: st.latency_status = FT_IO_ERROR; break;
    case 4: st.data_status = FT_IO_ERROR; break;
    case 5: st.timeouts_status = FT_IO_ERROR; break;
    case 6: st.write_limit = short_write; break;
    default: break;
    }
    if (driver & 0x08)
        st.list_status = FT_IO_ERROR;
    if (driver & 0x10)
        st.status_rx = 1;
    // Bytes already waiting when the port opens are purged with the receive queue; the
    // reply is scheduled to arrive after the open, from millisecond 0 on.
    for (const fuzzsupport::TimedByte &tb : reply)
        st.incoming.push_back({tb.at_ms, tb.byte});

    USBPortWin port;
    DeviceInfo info;
    const int r = cmd_device_info(&port, &info);

    // What the driver's behaviour calls for. The port opens at virtual time 0 and the
    // reply read waits out the 2000 ms read timeout from there.
    int expected = 1;
    if (mode >= 1 && mode <= 5)
        expected = -8;
    else if (mode == 6)
        expected = -5;
    else if (driver & 0x10)
        expected = 0; // the purge at open drops the whole scripted reply
    else if (reply.size() < kFrameSize || reply[kFrameSize - 1].at_ms > 2000)
        expected = 0;

    FUZZ_CHECK(r == 1 || r == 0 || r == -5 || r == -8);
    FUZZ_CHECK(r == expected);
    FUZZ_CHECK(st.open_handles == 0);
    FUZZ_CHECK(!port.is_open());
    if (r != -8) {
        // The request went out as command 4, sealed, whatever the driver then did with it.
        FUZZ_CHECK(st.written.size() == (r == -5 ? short_write : kFrameSize));
        if (r != -5) {
            FUZZ_CHECK(st.written[0] == kFrameLead && st.written[1] == kCmdDeviceInfo);
            FUZZ_CHECK(frame_crc_ok(st.written.data()));
        }
    } else {
        FUZZ_CHECK(st.written.empty());
    }
    if (r == 1) {
        for (int i = 0; i < 4; ++i)
            FUZZ_CHECK(info.version[i] <= 15);
        FUZZ_CHECK(info.version[0] == reply[10].byte >> 4 && info.version[1] == (reply[10].byte & 0x0F));
        FUZZ_CHECK(info.version[2] == reply[11].byte >> 4 && info.version[3] == (reply[11].byte & 0x0F));
        for (std::size_t i = 0; i < sizeof(info.raw); ++i)
            FUZZ_CHECK(info.raw[i] == reply[10 + i].byte);
    }
    set_port_clock(nullptr);
    return 0;
}
