#include "file_identity.h"

#include <QDir>
#include <QFileInfo>

#include <string>

#include <windows.h>

namespace
{

// Windows' own reserved names: a file name of one of these, with any suffix and in any
// case, opens the device in whatever folder it is given.
const char *const kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};

// The name as the wide Win32 calls take it. An absolute path as long as MAX_PATH or longer
// goes in the \\?\ form, which has no length limit (Qt's own file calls do the same).
std::wstring wide(const QString &path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH && !native.startsWith(QLatin1String("\\\\?\\"))) {
        native = native.startsWith(QLatin1String("\\\\")) ? QStringLiteral("\\\\?\\UNC\\") + native.mid(2)
                                                      : QStringLiteral("\\\\?\\") + native;
    }
    return native.toStdWString();
}

} // namespace

bool identify_file(const QString &path, FileIdentity *id)
{
    // No access asked for: only the file's identity is read. Folders need the backup flag.
    HANDLE h = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok)
        return false;
    id->volume = info.dwVolumeSerialNumber;
    id->index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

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
