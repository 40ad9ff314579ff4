// The D2XX-shaped driver layer over libftdi1 (real adapters on Linux).
//
// libftdi has no notion of a read timeout for a whole request, keeps no
// receive queue we can ask about and takes no locks, so each handle carries
// its own receive buffer, deadlines and mutex. All libftdi calls go through
// the table in d2xx_libftdi_seam.h so the timing and error paths can be
// scripted in tests. This is the only file that includes <ftdi.h>: its enum
// names (NONE, ODD, ...) are global.
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace d2xx_libftdi {

static_assert(kUsbSuccess == LIBUSB_SUCCESS, "libusb success code");
static_assert(kUsbErrorNoDevice == LIBUSB_ERROR_NO_DEVICE, "libusb no-device code");
static_assert(kUsbErrorTimeout == LIBUSB_ERROR_TIMEOUT, "libusb timeout code");

namespace {

// D2XX status values that d2xx.h does not name.
constexpr FT_STATUS kFtInvalidBaudRate = 7;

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

// How an ftdi_usb_open_dev result reads as a D2XX status.
struct OpenError {
    int code;
    FT_STATUS status;
};
const OpenError kOpenErrors[] = {
    {kOpenNotFound, FT_DEVICE_NOT_FOUND},
    {-4, FT_DEVICE_NOT_OPENED},  // libusb_open failed: no permission on the node
    {-5, FT_DEVICE_NOT_OPENED},  // interface claimed by someone else
    {-8, FT_DEVICE_NOT_OPENED},  // kernel driver could not be detached (permissions)
};

constexpr uint32_t kFlagOpened = 1;
constexpr int kWriteChunk = 4096;
// Per-transfer bound for writes while the caller set no write timeout.
constexpr unsigned int kUntimedWriteTransferMs = 5000;
// What the chip runs at right after libftdi opened it.
constexpr uint32_t kOpenBaud = 9600;
constexpr uint8_t kOpenLatencyMs = 16;

// ---- defaults: libftdi itself -------------------------------------------------

ftdi_context *lib_context_new()
{
    ftdi_context *ctx = ftdi_new();
    if (ctx)
        ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;  // give ftdi_sio its device back on close
    return ctx;
}

void lib_context_free(ftdi_context *ctx)
{
    ftdi_free(ctx);
}

void describe(ftdi_context *ctx, libusb_device *dev, ListedDevice *out)
{
    *out = ListedDevice{};
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(dev, &desc) == 0) {
        out->vendor = desc.idVendor;
        out->product = desc.idProduct;
        out->bcd_device = desc.bcdDevice;
    }
    out->bus = libusb_get_bus_number(dev);
    out->address = libusb_get_device_address(dev);
    // The "2" variant opens and closes the node itself and leaves ctx's device alone.
    const int rc = ftdi_usb_get_strings2(ctx, dev, nullptr, 0, out->description,
                                         int(sizeof out->description), out->serial,
                                         int(sizeof out->serial));
    out->strings_read = rc == 0;
    if (!out->strings_read) {
        std::memset(out->description, 0, sizeof out->description);
        std::memset(out->serial, 0, sizeof out->serial);
        // One failure path of libftdi returns with the node still open.
        if (ctx->usb_dev) {
            libusb_close(ctx->usb_dev);
            ctx->usb_dev = nullptr;
        }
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

int lib_open_nth(ftdi_context *ctx, int index, ListedDevice *opened)
{
    ftdi_device_list *list = nullptr;
    const int n = ftdi_usb_find_all(ctx, &list, 0, 0);
    if (n < 0)
        return kOpenNotFound;
    ftdi_device_list *d = list;
    for (int i = 0; d && i < index; ++i)
        d = d->next;
    int rc = kOpenNotFound;
    if (d) {
        describe(ctx, d->dev, opened);  // before opening: a failed string read would close ctx's device
        rc = ftdi_usb_open_dev(ctx, d->dev);
    }
    ftdi_list_free(&list);
    return rc;
}

int lib_usb_close(ftdi_context *ctx)
{
    return ftdi_usb_close(ctx);
}

void lib_set_usb_read_timeout(ftdi_context *ctx, int ms)
{
    ctx->usb_read_timeout = ms;
}

int lib_set_baudrate(ftdi_context *ctx, int baud)
{
    return ftdi_set_baudrate(ctx, baud);
}

int lib_set_line_property(ftdi_context *ctx, int bits, int stop, int parity)
{
    return ftdi_set_line_property(ctx, static_cast<ftdi_bits_type>(bits),
                                  static_cast<ftdi_stopbits_type>(stop),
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

int lib_read_data(ftdi_context *ctx, unsigned char *buf, int size)
{
    return ftdi_read_data(ctx, buf, size);
}

// ftdi_write_data reports every failure as -1 and drops the count; one bulk
// transfer of our own keeps both. (libftdi names the OUT endpoint in_ep.)
int lib_bulk_write(ftdi_context *ctx, const unsigned char *buf, int size, int *transferred,
                   unsigned int timeout_ms)
{
    *transferred = 0;
    if (!ctx->usb_dev)
        return LIBUSB_ERROR_NO_DEVICE;
    return libusb_bulk_transfer(ctx->usb_dev, static_cast<unsigned char>(ctx->in_ep),
                                const_cast<unsigned char *>(buf), size, transferred, timeout_ms);
}

int64_t steady_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const Ops kLibftdiOps = {
    lib_context_new,      lib_context_free,     lib_enumerate,     lib_open_nth,
    lib_usb_close,        lib_set_usb_read_timeout, lib_set_baudrate, lib_set_line_property,
    lib_set_latency_timer, lib_tciflush,        lib_tcoflush,      lib_read_data,
    lib_bulk_write,       steady_now_ms,
};

Ops g_ops = kLibftdiOps;

// ---- handles ------------------------------------------------------------------

struct Handle {
    std::mutex mu;
    ftdi_context *ctx = nullptr;
    bool closed = false;
    bool dead = false;  // the device went away: every later call fails
    std::vector<uint8_t> rx;
    std::size_t rx_head = 0;
    uint32_t read_timeout_ms = 0;   // 0: wait until the count is reached
    uint32_t write_timeout_ms = 0;  // 0: no deadline for the whole call
    uint32_t baud = kOpenBaud;
    uint8_t latency_ms = kOpenLatencyMs;
    ListedDevice device;  // as listed when opened (serial, bus/address)

    std::size_t buffered() const { return rx.size() - rx_head; }

    uint32_t take(uint8_t *dest, uint32_t n)
    {
        const std::size_t k = std::min<std::size_t>(n, buffered());
        if (k > 0)
            std::memcpy(dest, rx.data() + rx_head, k);
        rx_head += k;
        if (rx_head == rx.size()) {
            rx.clear();
            rx_head = 0;
        }
        return static_cast<uint32_t>(k);
    }

    void clear_rx()
    {
        rx.clear();
        rx_head = 0;
    }
};

// Handles are opaque tokens that are never reused, so a stale or made-up value
// is recognised as unknown instead of being dereferenced.
std::mutex g_registry_mu;
std::map<uintptr_t, std::shared_ptr<Handle>> g_registry;
uintptr_t g_next_token = 0x5100;

std::shared_ptr<Handle> find_handle(FT_HANDLE h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_registry_mu);
    auto it = g_registry.find(reinterpret_cast<uintptr_t>(h));
    return it == g_registry.end() ? nullptr : it->second;
}

// Runs fn on a live handle under its mutex.
template <typename Fn>
FT_STATUS with_handle(FT_HANDLE h, Fn fn)
{
    std::shared_ptr<Handle> d = find_handle(h);
    if (!d)
        return FT_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(d->mu);
    if (d->closed)
        return FT_INVALID_HANDLE;
    if (d->dead)
        return FT_IO_ERROR;
    return fn(*d);
}

void apply_usb_read_timeout(Handle &d)
{
    g_ops.set_usb_read_timeout(d.ctx, usb_read_timeout_ms(d.baud, d.latency_ms));
}

// One receive transfer into the handle's buffer. An idle chip answers after one
// latency period with status bytes only, so this blocks briefly instead of spinning.
FT_STATUS pump(Handle &d)
{
    unsigned char scratch[kReadChunk];
    const int rc = g_ops.read_data(d.ctx, scratch, kReadChunk);
    if (rc > 0) {
        d.rx.insert(d.rx.end(), scratch, scratch + std::min(rc, kReadChunk));
        return FT_OK;
    }
    if (rc == 0 || rc == kUsbErrorTimeout)
        return FT_OK;
    if (rc == kUsbErrorNoDevice) {
        d.dead = true;
        d.clear_rx();
    }
    return FT_IO_ERROR;
}

FT_STATUS open_status(int code)
{
    for (const OpenError &e : kOpenErrors) {
        if (e.code == code)
            return e.status;
    }
    return FT_DEVICE_NOT_OPENED;
}

uint32_t chip_type(uint16_t bcd_device)
{
    for (const ChipType &t : kChipTypes) {
        if (t.bcd_device == bcd_device)
            return t.ft_type;
    }
    return kChipTypeUnknown;
}

std::mutex g_list_mu;
std::vector<FT_DEVICE_LIST_INFO_NODE> g_list;

} // namespace

Ops &ftdi_ops()
{
    return g_ops;
}

void restore_ftdi_ops()
{
    g_ops = kLibftdiOps;
}

int usb_read_timeout_ms(uint32_t baud, uint8_t latency_ms)
{
    const uint64_t rate = baud == 0 ? 1 : baud;
    const uint64_t chunk_ms = (uint64_t(kReadChunk) * 10u * 1000u + rate - 1) / rate;  // 10 bits a byte
    const uint64_t ms = 1000u + latency_ms + chunk_ms;
    return ms > uint64_t(INT_MAX) ? INT_MAX : int(ms);
}

int open_handle_count()
{
    std::lock_guard<std::mutex> lock(g_registry_mu);
    return int(g_registry.size());
}

} // namespace d2xx_libftdi

using namespace d2xx_libftdi;

extern "C" {

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (deviceNumber < 0)
        return FT_DEVICE_NOT_FOUND;

    ftdi_context *ctx = g_ops.context_new();
    if (!ctx)
        return FT_OTHER_ERROR;
    auto d = std::make_shared<Handle>();
    const int rc = g_ops.open_nth(ctx, deviceNumber, &d->device);
    if (rc != 0) {
        g_ops.context_free(ctx);
        return open_status(rc);
    }
    d->ctx = ctx;
    apply_usb_read_timeout(*d);

    std::lock_guard<std::mutex> lock(g_registry_mu);
    const uintptr_t token = g_next_token;
    g_next_token += 0x10;
    g_registry.emplace(token, std::move(d));
    *handle = reinterpret_cast<FT_HANDLE>(token);
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE h)
{
    std::shared_ptr<Handle> d;
    {
        std::lock_guard<std::mutex> lock(g_registry_mu);
        auto it = h ? g_registry.find(reinterpret_cast<uintptr_t>(h)) : g_registry.end();
        if (it == g_registry.end())
            return FT_INVALID_HANDLE;
        d = std::move(it->second);
        g_registry.erase(it);
    }
    std::lock_guard<std::mutex> lock(d->mu);
    // Also after an unplug: closing releases libusb's handle; the error it reports is moot.
    g_ops.usb_close(d->ctx);
    g_ops.context_free(d->ctx);
    d->ctx = nullptr;
    d->closed = true;
    d->clear_rx();
    return FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    if (read)
        *read = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!read || (!buf && toRead > 0))
            return FT_INVALID_PARAMETER;
        auto *dest = static_cast<uint8_t *>(buf);
        // One deadline for the whole call. Each pump may overshoot it by about one
        // latency period; the transfer timeout itself is never cut to fit, since a
        // timed-out transfer loses the bytes it carried.
        const bool timed = d.read_timeout_ms != 0;
        const int64_t deadline = g_ops.now_ms() + int64_t(d.read_timeout_ms);
        uint32_t got = d.take(dest, toRead);
        FT_STATUS status = FT_OK;
        while (got < toRead) {
            if (timed && g_ops.now_ms() >= deadline)
                break;
            status = pump(d);
            if (status != FT_OK)
                break;
            got += d.take(dest + got, toRead - got);
        }
        *read = got;
        return status;
    });
}

FT_STATUS FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    if (written)
        *written = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!written || (!buf && toWrite > 0))
            return FT_INVALID_PARAMETER;
        const auto *src = static_cast<const unsigned char *>(buf);
        const bool timed = d.write_timeout_ms != 0;
        const int64_t deadline = g_ops.now_ms() + int64_t(d.write_timeout_ms);
        uint32_t sent = 0;
        FT_STATUS status = FT_OK;
        while (sent < toWrite) {
            unsigned int transfer_ms = kUntimedWriteTransferMs;
            if (timed) {
                const int64_t left = deadline - g_ops.now_ms();
                if (left <= 0)
                    break;
                transfer_ms = static_cast<unsigned int>(std::min<int64_t>(left, kUntimedWriteTransferMs));
            }
            const int chunk = int(std::min<uint32_t>(toWrite - sent, uint32_t(kWriteChunk)));
            int transferred = 0;
            const int rc = g_ops.bulk_write(d.ctx, src + sent, chunk, &transferred, transfer_ms);
            if (transferred > 0)
                sent += uint32_t(std::min(transferred, chunk));
            if (rc == kUsbErrorTimeout)
                break;  // the count tells the caller how far it got
            if (rc == kUsbErrorNoDevice) {
                d.dead = true;
                d.clear_rx();
                status = FT_IO_ERROR;
                break;
            }
            if (rc != kUsbSuccess) {
                status = FT_IO_ERROR;
                break;
            }
            if (transferred <= 0)
                break;
        }
        *written = sent;
        return status;
    });
}

FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (baud == 0 || baud > uint32_t(INT_MAX))
            return kFtInvalidBaudRate;
        const int rc = g_ops.set_baudrate(d.ctx, int(baud));
        if (rc == -1)
            return kFtInvalidBaudRate;  // more than ~5 % off anything the chip can make
        if (rc != 0)
            return FT_IO_ERROR;
        d.baud = baud;
        apply_usb_read_timeout(d);
        return FT_OK;
    });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        // D2XX and libftdi number these the same way.
        if ((wordLength != 7 && wordLength != 8) || stopBits > 2 || parity > 4)
            return FT_INVALID_PARAMETER;
        if (g_ops.set_line_property(d.ctx, wordLength, stopBits, parity) != 0)
            return FT_IO_ERROR;
        return FT_OK;
    });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (ms == 0)
            return FT_INVALID_PARAMETER;  // the chip takes 1-255
        if (g_ops.set_latency_timer(d.ctx, ms) != 0)
            return FT_IO_ERROR;
        d.latency_ms = ms;
        apply_usb_read_timeout(d);
        return FT_OK;
    });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        d.read_timeout_ms = readMs;
        d.write_timeout_ms = writeMs;
        return FT_OK;
    });
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    if (rxQueue)
        *rxQueue = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!rxQueue)
            return FT_INVALID_PARAMETER;
        const FT_STATUS status = pump(d);
        *rxQueue = static_cast<uint32_t>(d.buffered());
        return status;
    });
}

FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events)
{
    if (rxQueue)
        *rxQueue = 0;
    if (txQueue)
        *txQueue = 0;
    if (events)
        *events = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!rxQueue || !txQueue || !events)
            return FT_INVALID_PARAMETER;
        // The transmit side is handed to the chip synchronously by FT_Write: nothing waits here.
        const FT_STATUS status = pump(d);
        *rxQueue = static_cast<uint32_t>(d.buffered());
        return status;
    });
}

FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (mask == 0 || (mask & ~uint32_t(FT_PURGE_RX | FT_PURGE_TX)) != 0)
            return FT_INVALID_PARAMETER;
        FT_STATUS status = FT_OK;
        if (mask & FT_PURGE_RX) {
            if (g_ops.tciflush(d.ctx) != 0)
                status = FT_IO_ERROR;
            d.clear_rx();
        }
        if (mask & FT_PURGE_TX) {
            if (g_ops.tcoflush(d.ctx) != 0)
                status = FT_IO_ERROR;
        }
        return status;
    });
}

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
    const int rc = g_ops.enumerate(ctx, &devices);
    g_ops.context_free(ctx);
    if (rc < 0)
        return FT_OTHER_ERROR;

    // Our own open handles, to mark their devices as opened.
    std::vector<std::pair<uintptr_t, std::shared_ptr<Handle>>> open;
    {
        std::lock_guard<std::mutex> lock(g_registry_mu);
        open.assign(g_registry.begin(), g_registry.end());
    }

    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes;
    for (const ListedDevice &dev : devices) {
        FT_DEVICE_LIST_INFO_NODE node{};
        node.Type = chip_type(dev.bcd_device);
        node.ID = uint32_t(dev.vendor) << 16 | dev.product;
        node.LocId = uint32_t(dev.bus) << 8 | dev.address;
        std::memcpy(node.SerialNumber, dev.serial, sizeof node.SerialNumber);
        std::memcpy(node.Description, dev.description, sizeof node.Description);
        for (const auto &entry : open) {
            // bus and address are fixed once a handle is registered.
            const ListedDevice &mine = entry.second->device;
            if (mine.bus == dev.bus && mine.address == dev.address) {
                node.Flags |= kFlagOpened;
                node.ftHandle = reinterpret_cast<FT_HANDLE>(entry.first);
                if (!dev.strings_read) {
                    std::memcpy(node.SerialNumber, mine.serial, sizeof node.SerialNumber);
                    std::memcpy(node.Description, mine.description, sizeof node.Description);
                }
            }
        }
        nodes.push_back(node);
    }

    std::lock_guard<std::mutex> lock(g_list_mu);
    g_list = std::move(nodes);
    *count = static_cast<uint32_t>(g_list.size());
    return FT_OK;
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_list_mu);
    *count = 0;
    if (!list && !g_list.empty())
        return FT_INVALID_PARAMETER;
    // The caller sized the array from FT_CreateDeviceInfoList's count: the same snapshot.
    std::copy(g_list.begin(), g_list.end(), list);
    *count = static_cast<uint32_t>(g_list.size());
    return FT_OK;
}

} // extern "C"
