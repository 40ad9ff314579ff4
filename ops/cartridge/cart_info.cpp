#include "cart_info.h"

#include <QCoreApplication>

#include "abstract_port.h"

#include <algorithm>
#include <iterator>

CartInfo read_cart_info(AbstractPort *info_port, AbstractPort *port)
{
    CartInfo info;
    info.result = read_adapter_identity(info_port, &info.adapter, &info.device);
    if (info.result != 1)
        return info;
    info.probe = probe_flash(port, true);
    port->open();
    cmd_cart_init(port);
    info.header_complete = cmd_read_rom(port, kHeaderAddress, info.header, int(sizeof info.header)) ==
                           int(sizeof info.header);
    port->close();
    info.decoded = decode_cart_header(info.header);
    info.blank = std::all_of(std::begin(info.header), std::end(info.header), [](uint8_t b) { return b == 0xFF; });
    return info;
}

int read_adapter_identity(AbstractPort *port, AdapterIdentity *identity, DeviceInfo *info)
{
    *identity = AdapterIdentity();
    if (!port->open())
        return -8;
    identity->opened = true;
    identity->serial = port->opened_serial();
    DeviceInfo device;
    const int result = query_device_info(port, &device);
    port->close();
    if (result == 1) {
        identity->firmware = firmware_text(device);
        if (info)
            *info = device;
    }
    return result;
}

QStringList footer_id_lines(const RomFooter &footer)
{
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')); };
    return {QCoreApplication::translate("Gui", "Publisher id : 0x%1").arg(hex(footer.publisher_id)),
            QCoreApplication::translate("Gui", "Game id : 0x%1").arg(hex(footer.game_id)),
            QCoreApplication::translate("Gui", "Version : %1").arg(footer.version)};
}
