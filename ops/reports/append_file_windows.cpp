#include "append_file.h"

#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool open_for_append(QFile &file, const QString &path)
{
    // QFile's Append seeks to the end once, at open: two programs appending at once would
    // write over each other. FILE_APPEND_DATA without FILE_WRITE_DATA makes every write an
    // append.
    const QString native = QDir::toNativeSeparators(path);
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Let QFile say why, in its own words, by trying the same name itself.
        file.setFileName(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.close();
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return false;
    }
    return file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
}
