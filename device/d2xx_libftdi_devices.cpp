// The libftdi backend's side of libftdi itself: the FT232R devices on the bus, what they
// say about themselves, opening one from a known state, its settings, the D2XX device list,
// and ftdi_sio given back at exit. The defaults of the seam's table live here too: every
// library call of the backend goes through it. The only file that includes <ftdi.h>, whose
// enum names (NONE, ODD, ...) are global.
#include "d2xx_libftdi_internal.h"
#include "d2xx_libftdi_pipe.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

namespace d2xx_libftdi {

static_assert(kUsbSuccess == LIBUSB_SUCCESS, "libusb success code");
static_assert(kUsbErrorIo == LIBUSB_ERROR_IO, "libusb io code");
static_assert(kUsbErrorNoDevice == LIBUSB_ERROR_NO_DEVICE, "libusb no-device code");
static_assert(kUsbErrorPipe == LIBUSB_ERROR_PIPE, "libusb pipe code");
static_assert(kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT, "libusb timeout code");

namespace {

// Chip type for the device list, from bcdDevice (D2XX FT_DEVICE numbering).
struct ChipType {
    uint16_t bcd_device;
    uint32_t ft_type;
};
const ChipType kChipTypes[] = {
    {0x0200, 1},  // AM
    {0x0400, 0},  // BM
    {0x0500, 4},  // FT2232C
    {0x0600, 5},  // FT232R
    {0x0700, 6},  // FT2232H
    {0x0800, 7},  // FT4232H
    {0x0900, 8},  // FT232H
    {0x1000, 9},  // FT-X series
};
constexpr uint32_t kChipTypeUnknown = 3;

// How an open_at result reads as a D2XX status. Everything else (libftdi's -3, "unable to
// set configuration", among them) is a device that is there but could not be opened.
struct OpenError {
    int code;
    FT_STATUS status;
};
const OpenError kOpenErrors[] = {
    {kOpenGone, FT_DEVICE_NOT_FOUND},
    {-4, FT_DEVICE_NOT_OPENED},  // libusb_open failed: no permission on the node
    {-5, FT_DEVICE_NOT_OPENED},  // interface claimed by someone else
    {-8, FT_DEVICE_NOT_OPENED},  // kernel driver could not be detached (permissions)
};

// ftdi_usb_get_strings2's result when it could not open the node at all.
constexpr int kStringsNoAccess = -4;
// The settings a chip is opened with, whatever another program left.
constexpr int kOpenBaud = 9600;

// ---- defaults: libftdi and libusb themselves --------------------------------------

ftdi_context *lib_context_new()
{
    ftdi_context *ctx = ftdi_new();
    // Detach ftdi_sio for good: re-binding it at every close would make /dev/ttyUSB0 come
    // and go between operations, for ModemManager or a terminal to write into the
    // adapter's frame intake. reattach_kernel_drivers() gives it back at exit.
    if (ctx)
        ctx->module_detach_mode = AUTO_DETACH_SIO_MODULE;
    return ctx;
}

void lib_context_free(ftdi_context *ctx)
{
    libusb_context *usb = ctx ? ctx->usb_ctx : nullptr;
    ftdi_free(ctx);
    // Transfers libusb never gave back after a stop are ours again now.
    if (usb)
        pipe_context_ended(usb);
}

// One failure path of libftdi's string reading returns with the node still open.
void close_leftover_node(ftdi_context *ctx)
{
    if (ctx->usb_dev) {
        libusb_close(ctx->usb_dev);
        ctx->usb_dev = nullptr;
    }
}

void describe(ftdi_context *ctx, libusb_device *dev, ListedDevice *out)
{
    *out = ListedDevice{};
    libusb_device_descriptor desc{};
    const bool have_descriptor = libusb_get_device_descriptor(dev, &desc) == 0;
    if (have_descriptor) {
        out->vendor = desc.idVendor;
        out->product = desc.idProduct;
        out->bcd_device = desc.bcdDevice;
    }
    out->bus = libusb_get_bus_number(dev);
    out->address = libusb_get_device_address(dev);
    // The "2" variant opens and closes the node itself and leaves ctx's device alone. The
    // description and the serial are read apart, so a device without a serial string
    // (libftdi fails the whole call then) keeps its description.
    const int rc = ftdi_usb_get_strings2(ctx, dev, nullptr, 0, out->description, int(sizeof out->description),
                                         nullptr, 0);
    close_leftover_node(ctx);
    out->strings_read = rc != kStringsNoAccess;
    if (rc != 0)
        std::memset(out->description, 0, sizeof out->description);
    if (out->strings_read && have_descriptor && desc.iSerialNumber != 0) {
        if (ftdi_usb_get_strings2(ctx, dev, nullptr, 0, nullptr, 0, out->serial, int(sizeof out->serial)) != 0)
            std::memset(out->serial, 0, sizeof out->serial);
        close_leftover_node(ctx);
    }
    out->description[sizeof out->description - 1] = '\0';
    out->serial[sizeof out->serial - 1] = '\0';
}

int lib_enumerate(ftdi_context *ctx, std::vector<ListedDevice> *out)
{
    out->clear();
    ftdi_device_list *list = nullptr;
    const int n = ftdi_usb_find_all(ctx, &list, 0, 0);
    if (n < 0)
        return n;
    for (ftdi_device_list *d = list; d; d = d->next) {
        ListedDevice dev;
        describe(ctx, d->dev, &dev);
        out->push_back(dev);
    }
    ftdi_list_free(&list);
    return int(out->size());
}

// Devices whose ftdi_sio binding we took away, by bus and address, to give back at exit.
std::mutex g_detached_mu;
std::vector<std::pair<uint8_t, uint8_t>> g_detached;

void note_detached(uint8_t bus, uint8_t address)
{
    std::lock_guard<std::mutex> lock(g_detached_mu);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(reattach_kernel_drivers);
    }
    const auto key = std::make_pair(bus, address);
    if (std::find(g_detached.begin(), g_detached.end(), key) == g_detached.end())
        g_detached.push_back(key);
}

bool kernel_driver_bound(libusb_device *dev)
{
    libusb_device_handle *h = nullptr;
    if (libusb_open(dev, &h) != 0)
        return false;
    const bool bound = libusb_kernel_driver_active(h, 0) == 1;
    libusb_close(h);
    return bound;
}

int lib_open_at(ftdi_context *ctx, const ListedDevice &which, ListedDevice *opened)
{
    ftdi_device_list *list = nullptr;
    const int n = ftdi_usb_find_all(ctx, &list, 0, 0);
    if (n < 0)
        return kOpenGone;
    int rc = kOpenGone;
    for (ftdi_device_list *d = list; d; d = d->next) {
        if (libusb_get_bus_number(d->dev) != which.bus || libusb_get_device_address(d->dev) != which.address)
            continue;
        describe(ctx, d->dev, opened);  // before opening: a failed string read would close ctx's device
        const bool bound = kernel_driver_bound(d->dev);
        rc = ftdi_usb_open_dev(ctx, d->dev);
        if (rc == 0 && bound)
            note_detached(which.bus, which.address);
        break;
    }
    ftdi_list_free(&list);
    return rc;
}

int lib_usb_close(ftdi_context *ctx)
{
    return ftdi_usb_close(ctx);
}

int lib_reset_modes(ftdi_context *ctx)
{
    // The chip keeps each of these until it loses power, whoever set them. An event or error
    // character left enabled would end a transfer at every occurrence of that byte.
    const bool ok = ftdi_setflowctrl(ctx, SIO_DISABLE_FLOW_CTRL) == 0 && ftdi_set_bitmode(ctx, 0, BITMODE_RESET) == 0
                    && ftdi_set_event_char(ctx, 0, 0) == 0 && ftdi_set_error_char(ctx, 0, 0) == 0
                    && ftdi_set_latency_timer(ctx, kOpenLatencyMs) == 0
                    && ftdi_set_line_property(ctx, BITS_8, STOP_BIT_1, NONE) == 0
                    && ftdi_set_baudrate(ctx, kOpenBaud) == 0;
    return ok ? 0 : -1;
}

int lib_set_baudrate(ftdi_context *ctx, int baud)
{
    return ftdi_set_baudrate(ctx, baud);
}

int lib_set_line_property(ftdi_context *ctx, int bits, int stop, int parity)
{
    return ftdi_set_line_property(ctx, static_cast<ftdi_bits_type>(bits), static_cast<ftdi_stopbits_type>(stop),
                                  static_cast<ftdi_parity_type>(parity));
}

int lib_set_latency_timer(ftdi_context *ctx, unsigned char ms)
{
    return ftdi_set_latency_timer(ctx, ms);
}

int lib_tciflush(ftdi_context *ctx)
{
    return ftdi_tciflush(ctx);
}

int lib_tcoflush(ftdi_context *ctx)
{
    return ftdi_tcoflush(ctx);
}

int lib_rx_start(ftdi_context *ctx, RxPipe **out)
{
    // libftdi names the IN endpoint out_ep.
    return pipe_start(ctx->usb_ctx, ctx->usb_dev, static_cast<unsigned char>(ctx->out_ep), g_ops.rx_event_thread, out);
}

// ftdi_write_data reports every failure as -1 and drops the count; one bulk
// transfer of our own keeps both. (libftdi names the OUT endpoint in_ep.)
int lib_bulk_write(ftdi_context *ctx, const unsigned char *buf, int size, int *transferred, unsigned int timeout_ms)
{
    *transferred = 0;
    if (!ctx->usb_dev)
        return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(ctx->usb_dev, static_cast<unsigned char>(ctx->in_ep), const_cast<unsigned char *>(buf),
                                size, transferred, timeout_ms);
}

int64_t steady_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const Ops kLibftdiOps = {
    lib_context_new,   lib_context_free, lib_enumerate, lib_open_at,    lib_usb_close,
    lib_reset_modes,   lib_set_baudrate, lib_set_line_property, lib_set_latency_timer,
    lib_tciflush,      lib_tcoflush,     lib_rx_start,  pipe_next,      pipe_stop,
    lib_bulk_write,    steady_now_ms,    true,
};

uint32_t chip_type(uint16_t bcd_device)
{
    for (const ChipType &t : kChipTypes) {
        if (t.bcd_device == bcd_device)
            return t.ft_type;
    }
    return kChipTypeUnknown;
}

bool is_adapter_chip(const ListedDevice &dev)
{
    return dev.vendor == kAdapterVendor && dev.product == kAdapterProduct;
}

std::mutex g_list_mu;
std::vector<FT_DEVICE_LIST_INFO_NODE> g_list;

} // namespace

Ops g_ops = kLibftdiOps;

Ops &ftdi_ops()
{
    return g_ops;
}

void restore_ftdi_ops()
{
    g_ops = kLibftdiOps;
}

void reattach_kernel_drivers()
{
    std::vector<std::pair<uint8_t, uint8_t>> devices;
    {
        std::lock_guard<std::mutex> lock(g_detached_mu);
        devices.swap(g_detached);
    }
    if (devices.empty())
        return;
    libusb_context *usb = nullptr;
    if (libusb_init(&usb) != 0)
        return;
    libusb_device **list = nullptr;
    const ssize_t n = libusb_get_device_list(usb, &list);
    for (ssize_t i = 0; i < n; ++i) {
        const auto key = std::make_pair(libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]));
        if (std::find(devices.begin(), devices.end(), key) == devices.end())
            continue;
        libusb_device_handle *h = nullptr;
        if (libusb_open(list[i], &h) != 0)
            continue;
        libusb_attach_kernel_driver(h, 0);  // fails harmlessly while someone holds the interface
        libusb_close(h);
    }
    if (n >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(usb);
}

int adapter_chips(ftdi_context *ctx, std::vector<ListedDevice> *out)
{
    std::vector<ListedDevice> all;
    const int rc = g_ops.enumerate(ctx, &all);
    out->clear();
    if (rc < 0)
        return rc;
    std::copy_if(all.begin(), all.end(), std::back_inserter(*out), is_adapter_chip);
    return int(out->size());
}

int open_target(const std::vector<ListedDevice> &chips, const void *arg, uint32_t flags)
{
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const ListedDevice &d = chips[i];
        if (flags == FT_OPEN_BY_SERIAL_NUMBER) {
            const auto *serial = static_cast<const char *>(arg);
            if (serial && serial[0] != '\0' && d.strings_read && std::strncmp(d.serial, serial, sizeof d.serial) == 0)
                return int(i);
        } else if (flags == FT_OPEN_BY_LOCATION) {
            if ((uint32_t(d.bus) << 8 | d.address) == uint32_t(reinterpret_cast<uintptr_t>(arg)))
                return int(i);
        }
    }
    return -1;
}

FT_STATUS open_status(int code)
{
    for (const OpenError &e : kOpenErrors) {
        if (e.code == code)
            return e.status;
    }
    return FT_DEVICE_NOT_OPENED;
}

} // namespace d2xx_libftdi

using namespace d2xx_libftdi;

extern "C" {

FT_STATUS FT_CreateDeviceInfoList(uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    *count = 0;
    {
        // A failed listing must not leave an older snapshot behind for FT_GetDeviceInfoList.
        std::lock_guard<std::mutex> lock(g_list_mu);
        g_list.clear();
    }
    ftdi_context *ctx = g_ops.context_new();
    if (!ctx)
        return FT_OTHER_ERROR;
    std::vector<ListedDevice> devices;
    const int rc = adapter_chips(ctx, &devices);
    g_ops.context_free(ctx);
    if (rc < 0)
        return FT_OTHER_ERROR;

    const std::vector<OpenDevice> open = open_devices();
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
    for (const ListedDevice &dev : devices) {
        FT_DEVICE_LIST_INFO_NODE node{};
        node.Type = chip_type(dev.bcd_device);
        node.ID = uint32_t(dev.vendor) << 16 | dev.product;
        node.LocId = uint32_t(dev.bus) << 8 | dev.address;
        node.Flags = dev.strings_read ? 0u : uint32_t(FT_FLAGS_UNREADABLE);
        std::memcpy(node.SerialNumber, dev.serial, sizeof node.SerialNumber);
        std::memcpy(node.Description, dev.description, sizeof node.Description);
        for (const OpenDevice &mine : open) {
            if (mine.device.bus != dev.bus || mine.device.address != dev.address)
                continue;
            node.Flags = FT_FLAGS_OPENED;
            node.ftHandle = mine.handle;
            // Listed while we hold it, its strings may not be readable: ours stand in.
            std::memcpy(node.SerialNumber, mine.device.serial, sizeof node.SerialNumber);
            std::memcpy(node.Description, mine.device.description, sizeof node.Description);
        }
        nodes.push_back(node);
    }

    std::lock_guard<std::mutex> lock(g_list_mu);
    g_list = std::move(nodes);
    *count = static_cast<uint32_t>(g_list.size());
    return FT_OK;
}

// *count comes in as the room in the caller's array and goes out as the entries copied;
// a list larger than the room is cut to it and reported as FT_INSUFFICIENT_RESOURCES.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_list_mu);
    const std::size_t room = list ? *count : 0;
    *count = 0;
    if (!list && !g_list.empty())
        return FT_INVALID_PARAMETER;
    const std::size_t n = std::min(room, g_list.size());
    std::copy(g_list.begin(), g_list.begin() + std::ptrdiff_t(n), list);
    *count = static_cast<uint32_t>(n);
    return n < g_list.size() ? FT_INSUFFICIENT_RESOURCES : FT_OK;
}

} // extern "C"
