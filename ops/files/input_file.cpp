#include "input_file.h"

#include "file_identity.h"
#include "result_codes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{

InputFile refused(int code, const QString &problem)
{
    InputFile in;
    in.code = code;
    in.problem = problem;
    return in;
}

} // namespace

InputFile open_input(const QString &path, qint64 max_size)
{
    if (path.isEmpty())
        return refused(kResultFileOpen, QCoreApplication::translate("Gui", "No file was given."));
    const QFileInfo info(path);
    if (!info.exists() && !is_device_name(path))
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 does not exist. Check the name and the folder.").arg(path));
    // Checked before opening: opening a pipe blocks, and a device may never end.
    if (!info.isFile() || is_device_name(path))
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 is not a regular file (a folder, device or pipe). Choose a file.")
                .arg(path));
    if (info.size() > max_size)
        return refused(kResultBadFileSize,
                       QCoreApplication::translate("Gui", "%1 is %2 bytes; no cartridge takes more than %3 bytes.")
                           .arg(path)
                           .arg(info.size())
                           .arg(max_size));
#ifdef _WIN32
    // No pipes or devices stand behind a regular name here; the size is read once open.
    FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"rb");
    if (!file)
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "File %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0 || st.st_size > max_size) {
        std::fclose(file);
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 changed while it was being opened. Try again.").arg(path));
    }
#else
    // Opened without waiting (a pipe put in its place meanwhile would block a plain open),
    // and what was opened is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "File %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > max_size) {
        ::close(fd);
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 changed while it was being opened. Try again.").arg(path));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        const int number = errno;
        ::close(fd);
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "File %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(number))));
    }
#endif
    InputFile in;
    in.file = file;
    in.size = st.st_size;
    in.code = kResultSuccess;
    return in;
}

bool same_file(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    FileIdentity ia, ib;
    const bool has_a = identify_file(a, &ia);
    const bool has_b = identify_file(b, &ib);
    if (has_a && has_b)
        return ia.volume == ib.volume && ia.index == ib.index;
    if (has_a != has_b)
        return false;
    auto resolved = [](const QString &path) {
        const QFileInfo info(path);
        const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
    };
    return same_new_name(resolved(a), resolved(b));
}
