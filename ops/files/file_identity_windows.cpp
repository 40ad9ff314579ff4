#include "file_identity.h"

#include <QFileInfo>

namespace
{

// Windows' own reserved names: a file name of one of these, with any suffix and in any
// case, opens the device in whatever folder it is given.
const char *const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};

} // namespace

bool same_new_name(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool is_device_name(const QString &path)
{
    // The part before the first dot, trailing spaces dropped, is what Windows compares.
    QString base = QFileInfo(path).fileName();
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    for (const char *name : kDeviceNames) {
        if (base.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
