#include "adapter_words.h"

#include "usb_port.h"

#include <QCoreApplication>

QString driver_problem_text()
{
    const char *detail = nullptr;
    switch (driver_problem(&detail)) {
    case QUORIN_DRIVER_MISSING:
        return QCoreApplication::translate("Gui", "FTDI's D2XX driver is not installed (ftd2xx.dll was not found). "
                                                  "Install FTDI's driver for the FT232R (see the README's Windows "
                                                  "section), then plug the adapter in again.");
    case QUORIN_DRIVER_INCOMPLETE:
        return QCoreApplication::translate("Gui", "The installed FTDI driver (ftd2xx.dll) lacks the function %1. "
                                                  "Install a current FTDI D2XX driver (see the README's Windows "
                                                  "section).")
            .arg(QString::fromLatin1(detail ? detail : "?"));
    default:
        return QString();
    }
}

bool bus_and_device(uint32_t location, int *bus, int *device)
{
    if (!location_is_bus_and_device())
        return false;
    *bus = int(location >> 8);
    *device = int(location & 0xFF);
    return true;
}
