#include "adapter_words.h"

#include <QCoreApplication>

// On Windows no permission stands in the way; what holds the adapter is another program,
// most often one that has the adapter's COM port open.
QString refused_adapter_text()
{
    return QCoreApplication::translate("Gui", "An adapter is present but could not be opened: close the program "
                                              "that holds it (a terminal or another tool using its COM port), or "
                                              "unplug it and plug it in again.");
}

QString refused_adapter_hint()
{
    return QStringLiteral("close any other program that uses it (one that has its COM port open), or unplug it and "
                          "plug it in again");
}
