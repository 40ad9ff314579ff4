#include "adapter_words.h"

#include <QCoreApplication>

QString refused_adapter_text()
{
    return QCoreApplication::translate("Gui", "An adapter is present but could not be opened: check its permissions "
                                              "(see the udev section of the README) or close the program that holds "
                                              "it.");
}

QString refused_adapter_hint()
{
    return QStringLiteral("close any other program that uses it, or check the permissions of its USB device");
}
