// The D2XX functions on Windows: FTDI's own driver library, ftd2xx.dll, loaded at run time
// and called through pointers. No vendor header or import library is needed: the
// declarations below follow FTDI's published D2XX programmer's guide. Without the DLL (or
// with one that lacks a function we call) every call fails cleanly and
// QUORIN_DriverProblem() says what is missing, so the front ends can say what to install.

#include "d2xx.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace {

// FT_DEVICE_LIST_INFO_NODE.Type of an FT232R, the only chip the adapter carries.
constexpr DWORD kDeviceTypeFt232r = 5;

// FTDI's calling convention (WINAPI); on 64-bit Windows it is the one convention there is.
using CreateListFn = FT_STATUS(WINAPI *)(DWORD *);
using GetListFn = FT_STATUS(WINAPI *)(FT_DEVICE_LIST_INFO_NODE *, DWORD *);
using OpenFn = FT_STATUS(WINAPI *)(int, FT_HANDLE *);
using OpenExFn = FT_STATUS(WINAPI *)(void *, DWORD, FT_HANDLE *);
using HandleFn = FT_STATUS(WINAPI *)(FT_HANDLE);
using TransferFn = FT_STATUS(WINAPI *)(FT_HANDLE, void *, DWORD, DWORD *);
using BaudFn = FT_STATUS(WINAPI *)(FT_HANDLE, ULONG);
using CharacteristicsFn = FT_STATUS(WINAPI *)(FT_HANDLE, UCHAR, UCHAR, UCHAR);
using LatencyFn = FT_STATUS(WINAPI *)(FT_HANDLE, UCHAR);
using TimeoutsFn = FT_STATUS(WINAPI *)(FT_HANDLE, ULONG, ULONG);
using StatusFn = FT_STATUS(WINAPI *)(FT_HANDLE, DWORD *, DWORD *, DWORD *);
using PurgeFn = FT_STATUS(WINAPI *)(FT_HANDLE, ULONG);
using QueueFn = FT_STATUS(WINAPI *)(FT_HANDLE, DWORD *);
using FlowFn = FT_STATUS(WINAPI *)(FT_HANDLE, USHORT, UCHAR, UCHAR);
using BitModeFn = FT_STATUS(WINAPI *)(FT_HANDLE, UCHAR, UCHAR);
using CharsFn = FT_STATUS(WINAPI *)(FT_HANDLE, UCHAR, UCHAR, UCHAR, UCHAR);

struct Driver {
    HMODULE module = nullptr;
    int problem = QUORIN_DRIVER_OK;
    const char *missing = nullptr; // the first required function the DLL lacks
    CreateListFn create_list = nullptr;
    GetListFn get_list = nullptr;
    OpenFn open = nullptr;
    OpenExFn open_ex = nullptr;
    HandleFn close = nullptr;
    TransferFn read = nullptr;
    TransferFn write = nullptr;
    BaudFn baud = nullptr;
    CharacteristicsFn characteristics = nullptr;
    LatencyFn latency = nullptr;
    TimeoutsFn timeouts = nullptr;
    StatusFn status = nullptr;
    PurgeFn purge = nullptr;
    QueueFn queue = nullptr;
    // Not needed for a transfer, but a program before us may have left the chip with flow
    // control, a bit mode or an event character set: cleared at open when the DLL has them.
    FlowFn flow = nullptr;
    BitModeFn bit_mode = nullptr;
    CharsFn chars = nullptr;

    // The FT232R devices of the last FT_CreateDeviceInfoList (the DLL lists every FTDI chip).
    std::mutex list_mu;
    std::vector<FT_DEVICE_LIST_INFO_NODE> listed;
};

template <typename Fn>
void resolve(Driver &d, Fn *slot, const char *name, bool required)
{
    *slot = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(d.module, name)));
    if (!*slot && required && !d.missing)
        d.missing = name;
}

void load(Driver &d)
{
    // The driver installs ftd2xx.dll into System32; a copy beside the program is taken too
    // (a portable set-up). The current folder is never searched: a DLL planted next to a
    // document must not be loaded.
    d.module = LoadLibraryExW(L"ftd2xx.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!d.module) {
        d.problem = QUORIN_DRIVER_MISSING;
        return;
    }
    resolve(d, &d.create_list, "FT_CreateDeviceInfoList", true);
    resolve(d, &d.get_list, "FT_GetDeviceInfoList", true);
    resolve(d, &d.open, "FT_Open", true);
    resolve(d, &d.open_ex, "FT_OpenEx", true);
    resolve(d, &d.close, "FT_Close", true);
    resolve(d, &d.read, "FT_Read", true);
    resolve(d, &d.write, "FT_Write", true);
    resolve(d, &d.baud, "FT_SetBaudRate", true);
    resolve(d, &d.characteristics, "FT_SetDataCharacteristics", true);
    resolve(d, &d.latency, "FT_SetLatencyTimer", true);
    resolve(d, &d.timeouts, "FT_SetTimeouts", true);
    resolve(d, &d.status, "FT_GetStatus", true);
    resolve(d, &d.purge, "FT_Purge", true);
    resolve(d, &d.queue, "FT_GetQueueStatus", true);
    resolve(d, &d.flow, "FT_SetFlowControl", false);
    resolve(d, &d.bit_mode, "FT_SetBitMode", false);
    resolve(d, &d.chars, "FT_SetChars", false);
    if (d.missing)
        d.problem = QUORIN_DRIVER_INCOMPLETE;
}

// Loaded once, on first use, by whichever thread gets there first.
Driver &driver()
{
    static Driver d;
    static std::once_flag once;
    std::call_once(once, [] { load(d); });
    return d;
}

Driver *usable()
{
    Driver &d = driver();
    return d.problem == QUORIN_DRIVER_OK ? &d : nullptr;
}

} // namespace

extern "C" {

int QUORIN_LocationKind(void)
{
    return QUORIN_LOCATION_PORTS;
}

int QUORIN_DriverProblem(const char **detail)
{
    Driver &d = driver();
    if (detail)
        *detail = d.problem == QUORIN_DRIVER_INCOMPLETE ? d.missing : nullptr;
    return d.problem;
}

FT_STATUS FT_CreateDeviceInfoList(uint32_t *count)
{
    Driver *d = usable();
    if (!count)
        return FT_INVALID_PARAMETER;
    *count = 0;
    if (!d)
        return FT_DEVICE_NOT_FOUND;
    DWORD all = 0;
    FT_STATUS st = d->create_list(&all);
    if (st != FT_OK)
        return st;
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(all);
    if (all != 0) {
        DWORD got = all;
        st = d->get_list(nodes.data(), &got);
        if (st != FT_OK)
            return st;
        nodes.resize(got < all ? got : all);
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> kept;
    for (const FT_DEVICE_LIST_INFO_NODE &n : nodes) {
        if (n.Type == kDeviceTypeFt232r)
            kept.push_back(n);
    }
    std::lock_guard<std::mutex> lock(d->list_mu);
    d->listed = kept;
    *count = uint32_t(kept.size());
    return FT_OK;
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count)
{
    Driver *d = usable();
    if (!list || !count)
        return FT_INVALID_PARAMETER;
    if (!d)
        return FT_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> lock(d->list_mu);
    const uint32_t n = *count < d->listed.size() ? *count : uint32_t(d->listed.size());
    for (uint32_t i = 0; i < n; ++i)
        list[i] = d->listed[i];
    *count = n;
    return FT_OK;
}

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    // By the index of our own (FT232R-only) list, so that it names what the list showed.
    Driver *d = usable();
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (!d)
        return FT_DEVICE_NOT_FOUND;
    uint32_t location = 0;
    {
        std::lock_guard<std::mutex> lock(d->list_mu);
        if (deviceNumber < 0 || std::size_t(deviceNumber) >= d->listed.size())
            return FT_DEVICE_NOT_FOUND;
        location = d->listed[std::size_t(deviceNumber)].LocId;
    }
    return FT_OpenEx(reinterpret_cast<void *>(uintptr_t(location)), FT_OPEN_BY_LOCATION, handle);
}

FT_STATUS FT_OpenEx(void *arg, uint32_t flags, FT_HANDLE *handle)
{
    Driver *d = usable();
    if (!handle)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (!d)
        return FT_DEVICE_NOT_FOUND;
    const FT_STATUS st = d->open_ex(arg, flags, handle);
    if (st != FT_OK) {
        *handle = nullptr;
        return st;
    }
    // From a known state, whatever the last program left behind.
    if (d->flow)
        d->flow(*handle, 0, 0, 0);
    if (d->bit_mode)
        d->bit_mode(*handle, 0, 0);
    if (d->chars)
        d->chars(*handle, 0, 0, 0, 0);
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE h)
{
    Driver *d = usable();
    return d ? d->close(h) : FT_STATUS(FT_INVALID_HANDLE);
}

FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    Driver *d = usable();
    if (read)
        *read = 0;
    if (!d)
        return FT_INVALID_HANDLE;
    DWORD got = 0;
    const FT_STATUS st = d->read(h, buf, toRead, &got);
    if (read)
        *read = got;
    return st;
}

FT_STATUS FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    Driver *d = usable();
    if (written)
        *written = 0;
    if (!d)
        return FT_INVALID_HANDLE;
    DWORD put = 0;
    const FT_STATUS st = d->write(h, buf, toWrite, &put);
    if (written)
        *written = put;
    return st;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud)
{
    Driver *d = usable();
    return d ? d->baud(h, baud) : FT_STATUS(FT_INVALID_HANDLE);
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    Driver *d = usable();
    return d ? d->characteristics(h, wordLength, stopBits, parity) : FT_STATUS(FT_INVALID_HANDLE);
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms)
{
    Driver *d = usable();
    return d ? d->latency(h, ms) : FT_STATUS(FT_INVALID_HANDLE);
}

FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs)
{
    Driver *d = usable();
    return d ? d->timeouts(h, readMs, writeMs) : FT_STATUS(FT_INVALID_HANDLE);
}

FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events)
{
    Driver *d = usable();
    if (!d)
        return FT_INVALID_HANDLE;
    DWORD rx = 0, tx = 0, ev = 0;
    const FT_STATUS st = d->status(h, &rx, &tx, &ev);
    if (rxQueue)
        *rxQueue = rx;
    if (txQueue)
        *txQueue = tx;
    if (events)
        *events = ev;
    return st;
}

FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask)
{
    Driver *d = usable();
    return d ? d->purge(h, mask) : FT_STATUS(FT_INVALID_HANDLE);
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    Driver *d = usable();
    if (!d)
        return FT_INVALID_HANDLE;
    DWORD rx = 0;
    const FT_STATUS st = d->queue(h, &rx);
    if (rxQueue)
        *rxQueue = rx;
    return st;
}

} // extern "C"
