// The D2XX-shaped driver layer over libftdi1 (real adapters on Linux): handles and the
// D2XX entry points.
//
// libftdi lists, opens and configures the chip (d2xx_libftdi_devices.cpp); the data runs
// through libusb directly. Reading is our own (d2xx_libftdi_pipe.cpp): ftdi_read_data drops
// what a failed or timed-out transfer carried and ignores the line-status byte, and a
// synchronous read leaves the chip undrained while the caller is busy. So each handle keeps
// bulk IN transfers queued by a thread of its own, strips the two status bytes of every
// packet itself, and turns any sign of lost bytes into FT_IO_ERROR at the point in the
// stream where they went missing. After an FT_IO_ERROR every read fails until the receive
// side is purged, so no caller can take the bytes behind a gap as following on. libftdi takes
// no locks: each handle has its own mutex. All library calls go through the table in
// d2xx_libftdi_seam.h so the timing and error paths can be scripted in tests.
#include "d2xx_libftdi_internal.h"
#include "d2xx_libftdi_pipe.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace d2xx_libftdi {

namespace {

// D2XX status values that d2xx.h does not name.
constexpr FT_STATUS kFtInvalidBaudRate = 7;

constexpr int kWriteChunk = 4096;
// Per-transfer bound for writes while the caller set no write timeout.
constexpr unsigned int kUntimedWriteTransferMs = 5000;
// The longest single wait for the receive pipe; a read without a timeout waits in such steps.
constexpr int kLongestRxWaitMs = 1000;

struct Handle : Receiver {
    std::mutex mu;
    ftdi_context *ctx = nullptr;
    bool closed = false;
    bool broken = false;  // a data call failed: reads fail until the receive side is purged
    uint32_t read_timeout_ms = 0;   // 0: wait until the count is reached
    uint32_t write_timeout_ms = 0;  // 0: no deadline for the whole call
    uint8_t latency_ms = kOpenLatencyMs;
    ListedDevice device;  // as described when opened (serial, bus/address)

    // The caller is told that bytes may be missing: nothing received so far or later may be
    // handed out as following on from what it already has.
    void break_stream()
    {
        broken = true;
        rx.clear();
    }
};

// The receive queue up to the first missing byte. With nothing there it waits up to
// `wait_ms` for the chip: polling loops (FT_GetQueueStatus) wait one latency period so that
// they do not spin; a one-off look at the queue (FT_GetStatus, e.g. "are stray bytes waiting
// before this command?") must not cost a latency period per call, so it only collects what
// has already arrived. A gap at the head of the queue is reported.
FT_STATUS queue_status(Handle &d, uint32_t *rx, int wait_ms)
{
    *rx = 0;
    if (d.broken)
        return FT_IO_ERROR;
    FT_STATUS status = FT_OK;
    if (d.rx.buffered() == 0 && !d.rx.at_hole())
        status = d.pump(wait_ms);
    if (status == FT_OK)
        status = d.drain();
    if (status == FT_OK && d.rx.buffered() == 0 && d.rx.at_hole())
        status = FT_IO_ERROR;
    if (d.dead)
        status = FT_IO_ERROR;
    if (status != FT_OK) {
        d.break_stream();
        return status;
    }
    *rx = static_cast<uint32_t>(d.rx.buffered());
    return FT_OK;
}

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

void close_device(Handle &d)
{
    g_ops.rx_stop(d.pipe);
    d.pipe = nullptr;
    // Also after an unplug: closing releases libusb's handle; the error it reports is moot.
    g_ops.usb_close(d.ctx);
    g_ops.context_free(d.ctx);
    d.ctx = nullptr;
}

// Opens the FT232R that `index` (>= 0) or FT_OpenEx's `arg` and `flags` name, from the
// state of a freshly powered chip.
FT_STATUS open_chip(int index, const void *arg, uint32_t flags, FT_HANDLE *handle)
{
    ftdi_context *ctx = g_ops.context_new();
    if (!ctx)
        return FT_OTHER_ERROR;
    std::vector<ListedDevice> chips;
    int which = -1;
    if (adapter_chips(ctx, &chips) >= 0)
        which = index >= 0 ? (index < int(chips.size()) ? index : -1) : open_target(chips, arg, flags);
    if (which < 0) {
        g_ops.context_free(ctx);
        return FT_DEVICE_NOT_FOUND;
    }
    auto d = std::make_shared<Handle>();
    const int rc = g_ops.open_at(ctx, chips[std::size_t(which)], &d->device);
    if (rc != 0) {
        g_ops.context_free(ctx);
        return open_status(rc);
    }
    d->ctx = ctx;
    // Another device may have taken the listed place since: by serial, only the one asked for will do.
    if (flags == FT_OPEN_BY_SERIAL_NUMBER
        && std::strncmp(d->device.serial, static_cast<const char *>(arg), sizeof d->device.serial) != 0) {
        close_device(*d);
        return FT_DEVICE_NOT_FOUND;
    }
    if (g_ops.reset_modes(ctx) != 0 || g_ops.rx_start(ctx, &d->pipe) != 0) {
        close_device(*d);
        return FT_DEVICE_NOT_OPENED;
    }

    std::lock_guard<std::mutex> lock(g_registry_mu);
    const uintptr_t token = g_next_token;
    g_next_token += 0x10;
    g_registry.emplace(token, std::move(d));
    *handle = reinterpret_cast<FT_HANDLE>(token);
    return FT_OK;
}

} // namespace

std::vector<OpenDevice> open_devices()
{
    std::lock_guard<std::mutex> lock(g_registry_mu);
    std::vector<OpenDevice> out;
    // bus, address and strings are fixed once a handle is registered.
    for (const auto &entry : g_registry)
        out.push_back({reinterpret_cast<FT_HANDLE>(entry.first), entry.second->device});
    return out;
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
    return open_chip(deviceNumber, nullptr, 0, handle);
}

FT_STATUS FT_OpenEx(void *arg, uint32_t flags, FT_HANDLE *handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_LOCATION)
        return FT_INVALID_PARAMETER;
    if (flags == FT_OPEN_BY_SERIAL_NUMBER && (!arg || static_cast<const char *>(arg)[0] == '\0'))
        return FT_INVALID_PARAMETER;
    return open_chip(-1, arg, flags, handle);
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
    close_device(*d);
    d->closed = true;
    d->rx.clear();
    return FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    if (read)
        *read = 0;
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (!read || (!buf && toRead > 0))
            return FT_INVALID_PARAMETER;
        if (d.broken)
            return FT_IO_ERROR;
        auto *dest = static_cast<uint8_t *>(buf);
        // One deadline for the whole call; it returns as soon as the count is in.
        const bool timed = d.read_timeout_ms != 0;
        const int64_t deadline = g_ops.now_ms() + int64_t(d.read_timeout_ms);
        uint32_t got = d.rx.take(dest, toRead);
        FT_STATUS status = FT_OK;
        while (got < toRead) {
            if (d.rx.at_hole()) {
                // Bytes went missing here: what follows would be shifted.
                status = FT_IO_ERROR;
                break;
            }
            int wait_ms = kLongestRxWaitMs;
            if (timed) {
                const int64_t left = deadline - g_ops.now_ms();
                if (left <= 0)
                    break;
                wait_ms = int(std::min<int64_t>(left, kLongestRxWaitMs));
            }
            status = d.pump(wait_ms);
            if (status != FT_OK)
                break;
            got += d.rx.take(dest + got, toRead - got);
        }
        // Take in whatever else has come; a gap found there is this read's business only
        // if it was reached, which the next call will tell.
        if (!d.dead && status == FT_OK)
            d.drain();
        if (d.dead)
            status = FT_IO_ERROR;
        if (status != FT_OK)
            d.break_stream();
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
        // Slots waiting for a free buffer go back into the queue before the request goes out.
        if (d.drain() != FT_OK && d.dead)
            return FT_IO_ERROR;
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
                d.go_dead();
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
        // Part of a request may have gone out: its reply is nothing to count on.
        if (status != FT_OK)
            d.break_stream();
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
        return queue_status(d, rxQueue, int(d.latency_ms) + 1);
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
        return queue_status(d, rxQueue, 0);
    });
}

FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask)
{
    return with_handle(h, [&](Handle &d) -> FT_STATUS {
        if (mask == 0 || (mask & ~uint32_t(FT_PURGE_RX | FT_PURGE_TX)) != 0)
            return FT_INVALID_PARAMETER;
        FT_STATUS status = FT_OK;
        if (mask & FT_PURGE_RX) {
            // Transfers in flight may hold bytes from before the flush: take them back
            // first, and queue fresh ones after it.
            g_ops.rx_stop(d.pipe);
            d.pipe = nullptr;
            if (g_ops.tciflush(d.ctx) != 0)
                status = FT_IO_ERROR;
            d.rx.clear();
            d.broken = false;
            const int rc = g_ops.rx_start(d.ctx, &d.pipe);
            if (rc != 0) {
                // Without a receive pipe the handle can do nothing more.
                d.go_dead();
                status = FT_IO_ERROR;
            }
        }
        if (mask & FT_PURGE_TX) {
            if (g_ops.tcoflush(d.ctx) != 0)
                status = FT_IO_ERROR;
        }
        if (status != FT_OK)
            d.break_stream();
        return status;
    });
}

} // extern "C"
