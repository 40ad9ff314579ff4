// The D2XX functions over the emulated adapter (tests and the demo program link this
// in place of the libftdi1 backend).
//
// Read timeout: until FT_SetTimeouts is called on a handle its read timeout is 0, and
// FT_Read then returns at once with whatever has arrived.
// Virtual mode: FT_GetQueueStatus lets 1 ms pass on every call that finds nothing waiting,
// so polling loops timed by the adapter's clock (sim::virtual_seconds) come to an end.

#include "d2xx.h"

#include "adapter_core.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace {

using sim::detail::Core;
using sim::detail::core;
using Lock = std::unique_lock<std::mutex>;

constexpr FT_STATUS kFtDeviceListNotReady = 19;
constexpr uint32_t kDeviceId = 0x04036001;     // VID 0403, PID 6001
constexpr uint32_t kDeviceTypeFt232r = 5;
constexpr uint32_t kLocationId = 0x0111;
constexpr uint32_t kOtherLocationBase = 0x0101;  // the other FT232R devices, before the adapter
constexpr const char *kDescription = "WS Cartridge Adapter";
constexpr const char *kOtherDescription = "FT232R USB UART";
constexpr int64_t kIdlePollUs = 1000;

FT_HANDLE handle_of(uint64_t id)
{
    return reinterpret_cast<FT_HANDLE>(static_cast<uintptr_t>(id));
}

bool valid(const Core &c, FT_HANDLE h)
{
    return h != nullptr && c.open_id != 0 && h == handle_of(c.open_id);
}

// The checks every handle call starts with: FT_OK when the call may go on.
FT_STATUS check(Core &c, FT_HANDLE h)
{
    if (!valid(c, h))
        return FT_INVALID_HANDLE;
    if (c.gone())
        return FT_IO_ERROR;
    return FT_OK;
}

// Configuration calls share their shape; `which` numbers them as Faults::fail_config_call does.
template <typename Apply>
FT_STATUS configure(FT_HANDLE h, int which, Apply apply)
{
    Lock lock(core().mu);
    Core &c = core();
    const FT_STATUS st = check(c, h);
    if (st != FT_OK)
        return st;
    if (c.faults.fail_config_call == which)
        return FT_IO_ERROR;
    return apply(c);
}

// The listed devices are the other FT232R devices, then the adapter while present.
int other_devices(const Core &c)
{
    return int(c.faults.other_ft232r.size());
}

// The listed device FT_OpenEx names; -1 when none.
int open_target(Core &c, const void *arg, uint32_t flags)
{
    const int others = other_devices(c);
    for (int i = 0; i <= others; ++i) {
        const bool adapter = i == others;
        if (adapter && !c.present())
            break;
        if (flags == FT_OPEN_BY_SERIAL_NUMBER) {
            const std::string &serial = adapter ? c.serial : c.faults.other_ft232r[std::size_t(i)];
            if (arg && !serial.empty() && serial == static_cast<const char *>(arg))
                return i;
        } else if (flags == FT_OPEN_BY_LOCATION) {
            const uint32_t at = adapter ? kLocationId : kOtherLocationBase + uint32_t(i);
            if (uint32_t(reinterpret_cast<uintptr_t>(arg)) == at)
                return i;
        }
    }
    return -1;
}

FT_STATUS open_listed(Core &c, int index, FT_HANDLE *handle)
{
    if (index >= 0 && index < other_devices(c)) {
        ++c.other_opens;  // not the adapter: refused, and counted for the tests
        return FT_DEVICE_NOT_OPENED;
    }
    if (index != other_devices(c) || !c.present())
        return FT_DEVICE_NOT_FOUND;
    if (c.open_id != 0 || c.faults.refuse_open)
        return FT_DEVICE_NOT_OPENED;  // a device opens once
    c.open_id = c.next_id++;
    c.read_timeout_ms = 0;
    // Opening resets the chip: power-on line settings until the caller sets its own.
    c.line = sim::detail::LineConfig{};
    *handle = handle_of(c.open_id);
    return FT_OK;
}

} // namespace

extern "C" {

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    Lock lock(core().mu);
    return open_listed(core(), deviceNumber, handle);
}

FT_STATUS FT_OpenEx(void *arg, uint32_t flags, FT_HANDLE *handle)
{
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_LOCATION)
        return FT_INVALID_PARAMETER;
    Lock lock(core().mu);
    Core &c = core();
    const int index = open_target(c, arg, flags);
    return index < 0 ? FT_STATUS(FT_DEVICE_NOT_FOUND) : open_listed(c, index, handle);
}

FT_STATUS FT_Close(FT_HANDLE h)
{
    Lock lock(core().mu);
    Core &c = core();
    if (!valid(c, h))
        return FT_INVALID_HANDLE;
    c.open_id = 0;
    return c.gone() ? FT_IO_ERROR : FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    if (read)
        *read = 0;
    Lock lock(core().mu);
    Core &c = core();
    const FT_STATUS st = check(c, h);
    if (st != FT_OK)
        return st;
    if (!read || (!buf && toRead > 0))
        return FT_INVALID_PARAMETER;
    uint8_t *dest = static_cast<uint8_t *>(buf);
    const int64_t deadline = c.now() + int64_t(c.read_timeout_ms) * 1000;
    const uint64_t id = c.open_id;
    uint32_t got = 0;
    for (;;) {
        if (c.open_id != id)
            break;  // closed by another thread while this one slept
        got += uint32_t(c.host_read(dest + got, toRead - got));
        // Unplugged: what reached the host before it went is returned; the next call fails.
        if (got == toRead || c.gone())
            break;
        const int64_t now = c.now();
        if (now >= deadline)
            break;
        // Sleep (or jump) until the bytes that complete the request are due, or the deadline.
        int64_t wake = c.availability_of(toRead - got);
        if (wake <= now)
            wake = now + sim::detail::kByteTimeUs;
        c.wait_until(lock, wake < deadline ? wake : deadline);
    }
    *read = got;
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    if (written)
        *written = 0;
    Lock lock(core().mu);
    Core &c = core();
    const FT_STATUS st = check(c, h);
    if (st != FT_OK)
        return st;
    if (!written || (!buf && toWrite > 0))
        return FT_INVALID_PARAMETER;
    *written = uint32_t(c.host_write(static_cast<const uint8_t *>(buf), toWrite));
    return *written == toWrite ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud)
{
    return configure(h, 1, [baud](Core &c) {
        if (baud == 0)
            return FT_STATUS(FT_INVALID_PARAMETER);
        c.line.baud = baud;
        return FT_STATUS(FT_OK);
    });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms)
{
    return configure(h, 2, [ms](Core &c) {
        if (ms == 0)
            return FT_STATUS(FT_INVALID_PARAMETER);
        c.line.latency_ms = ms;
        return FT_STATUS(FT_OK);
    });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    return configure(h, 3, [=](Core &c) {
        c.line.bits = wordLength;
        c.line.stop = stopBits;
        c.line.parity = parity;
        return FT_STATUS(FT_OK);
    });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs)
{
    (void)writeMs;  // writes never block in this model
    return configure(h, 4, [readMs](Core &c) {
        c.read_timeout_ms = readMs;
        return FT_STATUS(FT_OK);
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
    Lock lock(core().mu);
    Core &c = core();
    const FT_STATUS st = check(c, h);
    if (st != FT_OK)
        return st;
    const uint32_t rx = uint32_t(c.available());
    if (rxQueue)
        *rxQueue = rx;
    if (events)
        *events = rx > 0 ? 1u : 0u;  // FT_EVENT_RXCHAR
    return FT_OK;
}

FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask)
{
    Lock lock(core().mu);
    Core &c = core();
    const FT_STATUS st = check(c, h);
    if (st != FT_OK)
        return st;
    if (mask == 0 || (mask & ~uint32_t(FT_PURGE_RX | FT_PURGE_TX)) != 0)
        return FT_INVALID_PARAMETER;
    if (mask & FT_PURGE_RX)
        c.purge_rx();
    // Transmit side: our writes reach the line at once, nothing waits to be purged.
    return FT_OK;
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    if (rxQueue)
        *rxQueue = 0;
    Lock lock(core().mu);
    Core &c = core();
    const FT_STATUS st = check(c, h);
    if (st != FT_OK)
        return st;
    if (!rxQueue)
        return FT_INVALID_PARAMETER;
    const uint32_t rx = uint32_t(c.available());
    if (rx == 0 && c.mode == sim::LineMode::Virtual)
        c.virtual_now += kIdlePollUs;
    *rxQueue = rx;
    return FT_OK;
}

FT_STATUS FT_CreateDeviceInfoList(uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    Lock lock(core().mu);
    Core &c = core();
    ++c.list_reads;
    *count = uint32_t(other_devices(c)) + (c.present() ? 1u : 0u);
    return FT_OK;
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    const uint32_t room = list ? *count : 0;
    *count = 0;
    Lock lock(core().mu);
    Core &c = core();
    if (c.faults.device_list_unreadable)
        return kFtDeviceListNotReady;
    const uint32_t others = uint32_t(other_devices(c));
    const uint32_t total = others + (c.present() ? 1u : 0u);
    for (uint32_t i = 0; i < total && i < room; ++i) {
        FT_DEVICE_LIST_INFO_NODE &node = list[i];
        std::memset(&node, 0, sizeof(node));
        node.Type = kDeviceTypeFt232r;
        node.ID = kDeviceId;
        if (i < others) {
            node.LocId = kOtherLocationBase + i;
            std::strncpy(node.SerialNumber, c.faults.other_ft232r[i].c_str(), sizeof(node.SerialNumber) - 1);
            std::strncpy(node.Description, kOtherDescription, sizeof(node.Description) - 1);
            continue;
        }
        node.Flags = c.open_id != 0 ? uint32_t(FT_FLAGS_OPENED) : 0u;
        node.LocId = kLocationId;
        std::strncpy(node.SerialNumber, c.serial.c_str(), sizeof(node.SerialNumber) - 1);
        std::strncpy(node.Description, kDescription, sizeof(node.Description) - 1);
        node.ftHandle = c.open_id != 0 ? handle_of(c.open_id) : nullptr;
    }
    *count = std::min(total, room);
    return total > room ? FT_INSUFFICIENT_RESOURCES : FT_OK;
}

} // extern "C"
