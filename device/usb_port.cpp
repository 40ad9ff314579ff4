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

// The key comes from the list entry of the device this port has open (the one marked
// with its handle; with a single device listed, that one). An empty serial derives
// nothing: the key stays unset and the next open tries again.
void derive_key_from_device_list(FT_HANDLE handle)
{
    uint32_t count = 0;
    if (FT_CreateDeviceInfoList(&count) != FT_OK || count == 0)
        return;
    std::vector<FT_DEVICE_LIST_INFO_NODE> list(count);
    uint32_t listed = count;
    if (FT_GetDeviceInfoList(list.data(), &listed) != FT_OK || listed == 0)
        return;
    const FT_DEVICE_LIST_INFO_NODE *mine = listed == 1 ? &list[0] : nullptr;
    for (uint32_t i = 0; i < listed; ++i) {
        if (list[i].ftHandle == handle)
            mine = &list[i];
    }
    if (!mine || mine->SerialNumber[0] == '\0')
        return;
    set_device_key(derive_device_key(mine->SerialNumber, sizeof(mine->SerialNumber)));
}

} // namespace

uint32_t listed_adapters()
{
    uint32_t count = 0;
    return FT_CreateDeviceInfoList(&count) == FT_OK ? count : 0;
}

bool USBPortWin::open()
{
    close();
    if (FT_Open(0, &handle) != FT_OK) {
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
    // An unreadable list leaves the key at zero for this open; the next open tries again.
    if (!device_key_derived())
        derive_key_from_device_list(handle);
    return true;
}

bool USBPortWin::opened_node(FT_DEVICE_LIST_INFO_NODE *node) const
{
    uint32_t count = 0;
    if (!handle || FT_CreateDeviceInfoList(&count) != FT_OK || count == 0)
        return false;
    std::vector<FT_DEVICE_LIST_INFO_NODE> list(count);
    uint32_t listed = count;
    if (FT_GetDeviceInfoList(list.data(), &listed) != FT_OK)
        return false;
    for (uint32_t i = 0; i < listed && i < count; ++i) {
        if (list[i].ftHandle == handle) {
            *node = list[i];
            return true;
        }
    }
    return false;
}

QString USBPortWin::opened_device() const
{
    FT_DEVICE_LIST_INFO_NODE n{};
    if (!opened_node(&n))
        return QString();
    return QStringLiteral("%1, serial %2, location %3")
        .arg(QString::fromLatin1(n.Description, int(qstrnlen(n.Description, sizeof n.Description))),
             QString::fromLatin1(n.SerialNumber, int(qstrnlen(n.SerialNumber, sizeof n.SerialNumber))))
        .arg(n.LocId, 4, 16, QLatin1Char('0'));
}

QString USBPortWin::opened_serial() const
{
    FT_DEVICE_LIST_INFO_NODE n{};
    if (!opened_node(&n))
        return QString();
    // The device says what its serial is: it goes into reports and logs, so a control
    // character must not start a line of its own there.
    QString serial = QString::fromLatin1(n.SerialNumber, int(qstrnlen(n.SerialNumber, sizeof n.SerialNumber)));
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
