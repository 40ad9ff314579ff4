#include "usb_port.h"

#include "device_key.h"
#include "frame.h"
#include "port_clock.h"

#include <vector>

namespace {

int status_value(uint8_t byte, bool frame_allowed)
{
    switch (byte) {
    case 0xAA: return 0xAA;
    case 0x0F: return 0x0F;
    case 0x55: return frame_allowed ? 0x55 : 0xF0;
    default: return 0xF0;
    }
}

} // namespace

uint32_t listed_adapters()
{
    uint32_t count = 0;
    return FT_CreateDeviceInfoList(&count) == FT_OK ? count : 0;
}

int driver_problem(const char **detail)
{
    return QUORIN_DriverProblem(detail);
}

bool location_is_bus_and_device()
{
    return QUORIN_LocationKind() == QUORIN_LOCATION_BUS_DEVICE;
}

bool USBPortWin::open()
{
    close();
    const AdapterSelection selection = select_adapter();
    if (selection.pick != AdapterPick::Use)
        return false;  // never a guess: a frame written into another cable is worse than none
    const ListedAdapter &a = selection.adapter;
    // By serial when it has one: whatever moved on the bus since the list was read, only that
    // device opens. Without one, by the place it was listed at.
    QByteArray serial = a.serial;
    const FT_STATUS opened_status =
        !serial.isEmpty() ? FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &handle)
                          : FT_OpenEx(reinterpret_cast<void *>(uintptr_t(a.location)), FT_OPEN_BY_LOCATION, &handle);
    if (opened_status != FT_OK) {
        handle = nullptr;
        return false;
    }
    if (FT_SetBaudRate(handle, kPortBaud) != FT_OK
        || FT_SetLatencyTimer(handle, kPortLatencyMs) != FT_OK
        || FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) != FT_OK
        || FT_SetTimeouts(handle, kPortReadTimeoutMs, 0) != FT_OK) {
        close();
        return false;
    }
    uint32_t rx = 0, tx = 0, events = 0;
    FT_GetStatus(handle, &rx, &tx, &events);
    if (rx != 0 || tx != 0)
        FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
    // The key of the adapter actually opened: an adapter swapped since the last open gets its own.
    adopt_adapter_key(serial.constData(), std::size_t(serial.size()));
    opened = a;
    return true;
}

QString USBPortWin::opened_device() const
{
    return handle ? adapter_words(opened) : QString();
}

QString USBPortWin::opened_serial() const
{
    if (!handle)
        return QString();
    // The device says what its serial is: it goes into reports and logs, so a control
    // character must not start a line of its own there.
    QString serial = QString::fromUtf8(opened.serial);
    for (QChar &c : serial) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return serial;
}

bool USBPortWin::close()
{
    if (handle) {
        FT_Close(handle);
        handle = nullptr;
    }
    return true;
}

bool USBPortWin::wait_first_byte(uint8_t *out)
{
    const int64_t start = port_clock_seconds();
    for (;;) {
        uint32_t pending = 0;
        // A failed status (the device is gone) ends the wait instead of spinning it out.
        if (FT_GetQueueStatus(handle, &pending) != FT_OK)
            return false;
        if (pending > 0) {
            uint32_t got = 0;
            FT_Read(handle, out, 1, &got);
            if (got == 1)
                return true;
        }
        if (port_clock_seconds() - start >= kReplyTimeoutSeconds)
            return false;
    }
}

int USBPortWin::read_status()
{
    uint8_t byte = 0;
    if (!wait_first_byte(&byte))
        return -1;
    return status_value(byte, false);
}

int USBPortWin::read_response(uint8_t *buffer140)
{
    if (!wait_first_byte(&buffer140[0]))
        return -1;
    if (buffer140[0] != kFrameLead)
        return status_value(buffer140[0], true);

    uint32_t have = 1;
    int64_t since = port_clock_seconds();
    while (have < kFrameSize) {
        uint32_t pending = 0;
        if (FT_GetQueueStatus(handle, &pending) != FT_OK)
            return -1;
        if (pending > 0) {
            uint32_t want = kFrameSize - have;
            if (pending < want)
                want = pending;
            uint32_t got = 0;
            FT_Read(handle, buffer140 + have, want, &got);
            have += got;
            since = port_clock_seconds();
            continue;
        }
        if (port_clock_seconds() - since >= kReplyTimeoutSeconds)
            return -1;
    }
    return 0x55;
}

bool USBPortWin::write_byte(uint8_t byte)
{
    uint32_t written = 0;
    FT_Write(handle, &byte, 1, &written);
    return written == 1;
}

int USBPortWin::read_data(uint8_t *buffer, int count)
{
    if (count <= 0)
        return 0;
    uint32_t got = 0;
    FT_Read(handle, buffer, static_cast<uint32_t>(count), &got);
    return static_cast<int>(got);
}

int USBPortWin::write_frame(Frame &frame)
{
    frame.seal();
    uint32_t written = 0;
    FT_Write(handle, frame.bytes, kFrameSize, &written);
    return static_cast<int>(written);
}

int USBPortWin::pending()
{
    if (!handle)
        return -1;
    // FT_GetStatus, not FT_GetQueueStatus: asking must not count as an idle poll.
    uint32_t rx = 0, tx = 0, events = 0;
    if (FT_GetStatus(handle, &rx, &tx, &events) != FT_OK)
        return -1;
    return static_cast<int>(rx);
}

bool USBPortWin::purge()
{
    return handle && FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX) == FT_OK;
}
