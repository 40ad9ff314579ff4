// libusb-1.0 as libftdi 1.5 uses it, over one emulated FT232R (see fake_libusb.h).
// The list of functions is what `nm -D --undefined-only libftdi1.so` names; every
// one is defined here so no call reaches the real library.
#include "fake_libusb.h"

#include "emulated_adapter.h"

#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fakeusb {

namespace {

constexpr uint16_t kVendor = 0x0403;
constexpr uint16_t kProduct = 0x6001;
constexpr uint16_t kBcdFt232r = 0x0600;
constexpr uint8_t kBus = 1;
constexpr uint8_t kAddress = 7;
constexpr int kPacketSize = 64;
constexpr int kPayloadSize = kPacketSize - 2;
constexpr int64_t kByteTimeUs = 10;  // 1,000,000 baud, 10 bits a byte
// Modem status (CTS-less FT232R idle: bit 0 set) and line status (transmitter empty).
constexpr uint8_t kModemStatus[2] = {0x01, 0x60};

// Vendor requests of the FTDI command set.
constexpr uint8_t kReqReset = 0x00;
constexpr uint8_t kReqSetBaud = 0x03;
constexpr uint8_t kReqSetData = 0x04;
constexpr uint8_t kReqSetLatency = 0x09;
constexpr uint16_t kResetSio = 0;
constexpr uint16_t kResetTcoflush = 1;
constexpr uint16_t kResetTciflush = 2;

struct StringDescriptor {
    uint8_t index;
    const char *text;  // null: the serial, which a test chooses
};
const StringDescriptor kStrings[] = {
    {1, "FTDI"},
    {2, "FT232R USB UART"},
    {3, nullptr},
};

// Eighths of the fractional divisor for each 3-bit sub-divisor code (FTDI AN232B-05).
const uint8_t kEighthsOfCode[8] = {0, 4, 2, 1, 3, 5, 6, 7};

// Opaque objects: only their addresses matter.
char g_context_tag, g_device_tag, g_handle_tag;
libusb_context *fake_context() { return reinterpret_cast<libusb_context *>(&g_context_tag); }
libusb_device *fake_device() { return reinterpret_cast<libusb_device *>(&g_device_tag); }
libusb_device_handle *fake_handle() { return reinterpret_cast<libusb_device_handle *>(&g_handle_tag); }

const libusb_endpoint_descriptor kEndpoints[2] = {
    {7, LIBUSB_DT_ENDPOINT, 0x81, LIBUSB_TRANSFER_TYPE_BULK, kPacketSize, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, 0x02, LIBUSB_TRANSFER_TYPE_BULK, kPacketSize, 0, 0, 0, nullptr, 0},
};
const libusb_interface_descriptor kAltSetting = {
    9, LIBUSB_DT_INTERFACE, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2, kEndpoints, nullptr, 0};
const libusb_interface kInterface = {&kAltSetting, 1};
libusb_config_descriptor g_config = {9, LIBUSB_DT_CONFIG, 32, 1, 1, 0, 0x80, 45, &kInterface, nullptr, 0};

State g_state;

bool present()
{
    return g_state.plugged && !sim::adapter().faults().no_adapter && !sim::adapter().unplugged();
}

int no_device()
{
    ++g_state.no_device_errors;
    return LIBUSB_ERROR_NO_DEVICE;
}

void push_line()
{
    sim::adapter().configure_line(g_state.baud, g_state.bits, g_state.stop, g_state.parity, g_state.latency_ms);
}

int vendor_out(uint8_t request, uint16_t value, uint16_t index)
{
    switch (request) {
    case kReqReset:
        if (value == kResetSio) {
            ++g_state.resets;
        } else if (value == kResetTciflush) {
            // Whatever has reached the chip for the host is dropped.
            ++g_state.rx_flushes;
            uint8_t sink[256];
            while (sim::adapter().host_read(sink, sizeof sink) > 0) {
            }
        } else if (value == kResetTcoflush) {
            ++g_state.tx_flushes;  // the adapter takes bytes as they come: nothing waits in the chip
        } else {
            return LIBUSB_ERROR_PIPE;
        }
        return 0;
    case kReqSetBaud:
        g_state.baud = decode_baud(value, index);
        push_line();
        return 0;
    case kReqSetData:
        g_state.bits = uint8_t(value & 0xFF);
        g_state.parity = uint8_t((value >> 8) & 0x7);
        g_state.stop = uint8_t((value >> 11) & 0x3);
        push_line();
        return 0;
    case kReqSetLatency:
        if ((value & 0xFF) == 0)
            return LIBUSB_ERROR_PIPE;
        g_state.latency_ms = uint8_t(value & 0xFF);
        push_line();
        return 0;
    default:
        return LIBUSB_ERROR_PIPE;  // the chip stalls what it does not know
    }
}

void put_packet(unsigned char *dest, const uint8_t *payload, std::size_t n)
{
    dest[0] = kModemStatus[0];
    dest[1] = kModemStatus[1];
    if (n > 0)
        std::memcpy(dest + 2, payload, n);
}

// One bulk IN transfer. Full packets go out as soon as the adapter has delivered 62
// bytes; a short packet (data or status bytes only) ends the transfer, and the chip
// sends one when its latency timer fires with nothing more to add.
int bulk_in(unsigned char *data, int length, int *actual)
{
    ++g_state.bulk_in;
    if (!present())
        return no_device();
    sim::EmulatedAdapter &a = sim::adapter();
    const int64_t latency_us = int64_t(g_state.latency_ms) * 1000;
    int n = 0;
    int64_t quiet_since = a.now_us();
    while (n + kPacketSize <= length) {
        uint8_t payload[kPayloadSize];
        const std::size_t k = a.host_read(payload, kPayloadSize);
        if (k > 0) {
            put_packet(data + n, payload, k);
            n += 2 + int(k);
            quiet_since = a.now_us();
            if (k < std::size_t(kPayloadSize))
                break;
            continue;
        }
        if (a.unplugged()) {
            if (n == 0)
                return no_device();
            break;
        }
        const int64_t quiet = a.now_us() - quiet_since;
        if (quiet >= latency_us) {
            if (n == 0)
                ++g_state.idle_in;
            put_packet(data + n, nullptr, 0);
            n += 2;
            break;
        }
        a.advance_clock_us(std::min<int64_t>(kPayloadSize * kByteTimeUs, latency_us - quiet));
    }
    *actual = n;
    return 0;
}

int bulk_out(const unsigned char *data, int length, int *actual)
{
    ++g_state.bulk_out;
    if (!present())
        return no_device();
    const std::size_t taken = sim::adapter().host_write(data, std::size_t(std::max(length, 0)));
    *actual = int(taken);
    return taken < std::size_t(std::max(length, 0)) ? no_device() : 0;
}

} // namespace

State &state()
{
    return g_state;
}

void reset(const std::string &serial)
{
    g_state = State();
    g_state.serial = serial;
    push_line();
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

using fakeusb::g_state;
using fakeusb::present;

int libusb_init(libusb_context **ctx)
{
    ++g_state.inits;
    if (ctx)
        *ctx = fakeusb::fake_context();
    return 0;
}

void libusb_exit(libusb_context *)
{
    ++g_state.exits;
}

ssize_t libusb_get_device_list(libusb_context *, libusb_device ***list)
{
    ++g_state.lists;
    auto **devices = static_cast<libusb_device **>(std::calloc(2, sizeof(libusb_device *)));
    if (!devices)
        return LIBUSB_ERROR_NO_MEM;
    ssize_t n = 0;
    if (present())
        devices[n++] = fakeusb::fake_device();
    *list = devices;
    return n;
}

void libusb_free_device_list(libusb_device **list, int)
{
    ++g_state.list_frees;
    std::free(list);
}

libusb_device *libusb_ref_device(libusb_device *dev)
{
    ++g_state.device_refs;
    return dev;
}

void libusb_unref_device(libusb_device *)
{
    --g_state.device_refs;
}

int libusb_get_device_descriptor(libusb_device *, libusb_device_descriptor *desc)
{
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = fakeusb::kVendor;
    desc->idProduct = fakeusb::kProduct;
    desc->bcdDevice = fakeusb::kBcdFt232r;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    desc->iSerialNumber = 3;
    desc->bNumConfigurations = 1;
    return 0;
}

int libusb_get_config_descriptor(libusb_device *, uint8_t config_index, libusb_config_descriptor **config)
{
    if (config_index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    ++g_state.config_gets;
    *config = &fakeusb::g_config;
    return 0;
}

void libusb_free_config_descriptor(libusb_config_descriptor *config)
{
    if (config)
        ++g_state.config_frees;
}

uint8_t libusb_get_bus_number(libusb_device *)
{
    return fakeusb::kBus;
}

uint8_t libusb_get_device_address(libusb_device *)
{
    return fakeusb::kAddress;
}

int libusb_open(libusb_device *, libusb_device_handle **handle)
{
    if (!present())
        return fakeusb::no_device();
    ++g_state.opens;
    *handle = fakeusb::fake_handle();
    return 0;
}

void libusb_close(libusb_device_handle *)
{
    ++g_state.closes;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle *, uint8_t desc_index, unsigned char *data, int length)
{
    if (!present())
        return fakeusb::no_device();
    for (const fakeusb::StringDescriptor &s : fakeusb::kStrings) {
        if (s.index != desc_index)
            continue;
        const char *text = s.text ? s.text : g_state.serial.c_str();
        const int n = std::min(int(std::strlen(text)), length - 1);
        if (n < 0)
            return LIBUSB_ERROR_INVALID_PARAM;
        std::memcpy(data, text, std::size_t(n));
        data[n] = 0;
        return n;
    }
    return LIBUSB_ERROR_PIPE;
}

int libusb_detach_kernel_driver(libusb_device_handle *, int)
{
    ++g_state.detaches;
    return LIBUSB_ERROR_NOT_FOUND;  // no ftdi_sio bound in this test
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle *, int enable)
{
    g_state.auto_detach = enable != 0;
    return 0;
}

int libusb_get_configuration(libusb_device_handle *, int *config)
{
    if (!present())
        return fakeusb::no_device();
    *config = 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle *, int)
{
    return present() ? 0 : fakeusb::no_device();
}

int libusb_claim_interface(libusb_device_handle *, int)
{
    if (!present())
        return fakeusb::no_device();
    ++g_state.claims;
    return 0;
}

int libusb_release_interface(libusb_device_handle *, int)
{
    ++g_state.releases;
    return present() ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_control_transfer(libusb_device_handle *, uint8_t request_type, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char *, uint16_t, unsigned int)
{
    if (!present())
        return fakeusb::no_device();
    g_state.controls.push_back({request_type, request, value, index});
    const uint8_t vendor_out = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_OUT;
    if (request_type != vendor_out)
        return LIBUSB_ERROR_PIPE;
    return fakeusb::vendor_out(request, value, index);
}

int libusb_bulk_transfer(libusb_device_handle *, unsigned char endpoint, unsigned char *data, int length,
                         int *actual, unsigned int)
{
    *actual = 0;
    if (endpoint == 0x81)
        return fakeusb::bulk_in(data, length, actual);
    if (endpoint == 0x02)
        return fakeusb::bulk_out(data, length, actual);
    return LIBUSB_ERROR_PIPE;
}

// The asynchronous API serves libftdi's streaming and submit calls, which the backend never uses.
libusb_transfer *libusb_alloc_transfer(int)
{
    return nullptr;
}

void libusb_free_transfer(libusb_transfer *) {}

int libusb_submit_transfer(libusb_transfer *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_cancel_transfer(libusb_transfer *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_handle_events_timeout(libusb_context *, struct timeval *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_handle_events_timeout_completed(libusb_context *, struct timeval *, int *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}
