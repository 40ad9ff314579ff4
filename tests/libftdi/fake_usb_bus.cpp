// The bus side of the USB-level fake: the FTDI vendor requests as the chips take them, and
// what tests set up and look at (fake_libusb.h).
#include "fake_usb_internal.h"

#include "emulated_adapter.h"

namespace fakeusb {
namespace detail {

namespace {

// Vendor requests of the FTDI command set.
constexpr uint8_t kReqReset = 0x00;
constexpr uint8_t kReqSetFlowCtrl = 0x02;
constexpr uint8_t kReqSetBaud = 0x03;
constexpr uint8_t kReqSetData = 0x04;
constexpr uint8_t kReqSetEventChar = 0x06;
constexpr uint8_t kReqSetErrorChar = 0x07;
constexpr uint8_t kReqSetLatency = 0x09;
constexpr uint8_t kReqSetBitMode = 0x0B;
constexpr uint16_t kResetSio = 0;
constexpr uint16_t kResetTcoflush = 1;
constexpr uint16_t kResetTciflush = 2;
constexpr uint16_t kCharEnable = 0x0100;

// Eighths of the fractional divisor for each 3-bit sub-divisor code (FTDI AN232B-05).
const uint8_t kEighthsOfCode[8] = {0, 4, 2, 1, 3, 5, 6, 7};

} // namespace

int vendor_out(Dev &d, uint8_t request, uint16_t value, uint16_t index)
{
    const bool mine = d.setup.adapter;
    switch (request) {
    case kReqReset:
        if (value == kResetSio) {
            if (mine)
                ++g_state.resets;
        } else if (value == kResetTciflush) {
            // Whatever has reached the chip for the host is dropped.
            take_uart_bytes(d);
            d.fifo_n = 0;
            d.overrun = false;
            if (mine)
                ++g_state.rx_flushes;
        } else if (value == kResetTcoflush) {
            if (mine)
                ++g_state.tx_flushes;  // the adapter takes bytes as they come: nothing waits in the chip
        } else {
            return LIBUSB_ERROR_PIPE;
        }
        return 0;
    case kReqSetFlowCtrl:
        if (mine)
            g_state.flow_control = uint16_t(index & 0xFF00);
        return 0;
    case kReqSetBaud:
        if (mine) {
            g_state.baud = decode_baud(value, index);
            push_line();
        }
        return 0;
    case kReqSetData:
        if (mine) {
            g_state.bits = uint8_t(value & 0xFF);
            g_state.parity = uint8_t((value >> 8) & 0x7);
            g_state.stop = uint8_t((value >> 11) & 0x3);
            g_state.line_break = (value & 0x4000) != 0;
            push_line();
        }
        return 0;
    case kReqSetEventChar:
        if (mine) {
            g_state.event_char = uint8_t(value & 0xFF);
            g_state.event_char_on = (value & kCharEnable) != 0;
        }
        return 0;
    case kReqSetErrorChar:
        if (mine) {
            g_state.error_char = uint8_t(value & 0xFF);
            g_state.error_char_on = (value & kCharEnable) != 0;
        }
        return 0;
    case kReqSetLatency:
        if ((value & 0xFF) == 0)
            return LIBUSB_ERROR_PIPE;
        d.latency_ms = uint8_t(value & 0xFF);
        if (mine)
            g_state.latency_ms = d.latency_ms;
        return 0;
    case kReqSetBitMode:
        if (mine)
            g_state.bitmode = uint8_t(value >> 8);
        return 0;
    default:
        return LIBUSB_ERROR_PIPE;  // the chip stalls what it does not know
    }
}

} // namespace detail

using namespace detail;

State &state()
{
    return g_state;
}

void reset(const std::vector<DeviceSetup> &devices)
{
    g_state = State();
    g_devs.clear();
    for (const DeviceSetup &s : devices) {
        Dev d;
        d.setup = s;
        d.driver_bound = s.kernel_driver;
        g_devs.push_back(std::move(d));
    }
    g_refs.clear();
    g_ctxs.clear();
    g_completed.clear();
    g_stuck.clear();
    g_ordinals.clear();
    clear_time_state();
    clear_thread_state();
    push_line();
}

void reset(const std::string &serial)
{
    DeviceSetup s;
    s.serial = serial;
    s.adapter = true;
    reset(std::vector<DeviceSetup>{s});
}

void swap_adapter(const std::string &serial, uint8_t address)
{
    for (Dev &d : g_devs) {
        if (!d.setup.adapter)
            continue;
        Dev fresh;
        fresh.setup = d.setup;
        fresh.setup.serial = serial;
        fresh.setup.address = address;
        fresh.driver_bound = fresh.setup.kernel_driver;
        d = std::move(fresh);
    }
    // The new chip comes up at its power-on settings; the cartridge moved with it.
    g_state.baud = 9600;
    g_state.bits = 8;
    g_state.stop = g_state.parity = 0;
    g_state.line_break = false;
    g_state.latency_ms = 16;
    g_state.flow_control = 0;
    g_state.bitmode = 0;
    g_state.event_char = g_state.error_char = 0;
    g_state.event_char_on = g_state.error_char_on = false;
    sim::adapter().set_serial(serial);
    push_line();
}

const std::vector<DeviceSetup> &devices()
{
    static std::vector<DeviceSetup> setups;
    setups.clear();
    for (const Dev &d : g_devs)
        setups.push_back(d.setup);
    return setups;
}

bool kernel_driver_bound(int i)
{
    return g_devs[std::size_t(i)].driver_bound;
}

const std::vector<ControlRequest> &controls_of(int i)
{
    return g_devs[std::size_t(i)].controls;
}

int64_t bytes_written_to(int i)
{
    return g_devs[std::size_t(i)].written;
}

int64_t own_cpu_ns()
{
    return cpu_ns();
}

int64_t own_cpu_ns_this_thread()
{
    return thread_cpu_ns_here();
}

int64_t callback_cpu_total_ns()
{
    return callback_cpu_ns();
}

uint32_t decode_baud(uint16_t value, uint16_t index)
{
    const uint32_t code = uint32_t(value >> 14) | (uint32_t(index & 1u) << 2);
    const uint32_t whole = value & 0x3FFFu;
    if (whole == 0 && code == 0)
        return 3000000;
    if (whole == 1 && code == 0)
        return 2000000;
    const uint32_t eighths = whole * 8u + kEighthsOfCode[code];
    return (3000000u * 8u + eighths / 2u) / eighths;
}

} // namespace fakeusb
