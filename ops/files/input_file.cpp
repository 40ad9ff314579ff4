#include "input_file.h"

#include "atomic_output.h"
#include "file_identity.h"
#include "file_system.h"
#include "result_codes.h"
#include "safe_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>

namespace
{

void (*g_open_hook)(const QString &) = nullptr;

InputFile refused(int code, const QString &problem)
{
    InputFile in;
    in.code = code;
    in.problem = problem;
    return in;
}

} // namespace

InputFile read_input(const QString &path, qint64 max_size, QByteArray *bytes)
{
    bytes->clear();
    if (path.isEmpty())
        return refused(kResultFileOpen, QCoreApplication::translate("Gui", "No file was given."));
    const QString shown = safe_text(path);
    const QFileInfo info(path);
    if (!info.exists() && !is_device_name(path))
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 does not exist. Check the name and the folder.").arg(shown));
    // Checked before opening: opening a pipe blocks, and a device may never end.
    if (!info.isFile() || is_device_name(path))
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 is not a regular file (a folder, device or pipe). Choose a file.")
                .arg(shown));
    if (info.size() > max_size)
        return refused(kResultBadFileSize,
                       QCoreApplication::translate("Gui", "%1 is %2 bytes; no cartridge takes more than %3 bytes.")
                           .arg(shown)
                           .arg(info.size())
                           .arg(max_size));
    // Opened without waiting (a pipe put in its place meanwhile would block a plain open),
    // and what was opened is what is judged and read.
    if (g_open_hook)
        g_open_hook(path);
    int fd = -1;
    fsys::Kind kind = fsys::Kind::None;
    std::int64_t size = -1;
    const int number = fsys::open_read(path.toUtf8().toStdString(), &fd, &kind, &size);
    if (number != 0)
        return refused(kResultFileOpen,
                       QCoreApplication::translate("Gui", "File %1: %2").arg(shown, system_reason(number)));
    std::string read;
    const int failed = kind != fsys::Kind::Regular || size > max_size
                           ? EAGAIN
                           : fsys::read_whole(fd, size, max_size, &read);
    fsys::close_fd(fd);
    if (failed == EAGAIN)
        return refused(
            kResultFileOpen,
            QCoreApplication::translate("Gui", "%1 changed while it was being opened. Try again.").arg(shown));
    if (failed != 0)
        return refused(kResultFileOpen,
                       QCoreApplication::translate("Gui", "File %1: %2").arg(shown, system_reason(failed)));
    *bytes = QByteArray(read.data(), int(read.size()));
    InputFile in;
    in.size = size;
    in.code = kResultSuccess;
    return in;
}

void set_input_open_hook(void (*hook)(const QString &path)) { g_open_hook = hook; }

InputFile open_input(const QString &path, qint64 max_size)
{
    QByteArray bytes;
    InputFile in = read_input(path, max_size, &bytes);
    if (in.code != kResultSuccess)
        return in;
    in.file = fsys::memory_stream(bytes.constData(), std::size_t(bytes.size()));
    if (!in.file)
        return refused(kResultFileOpen, QCoreApplication::translate("Gui", "File %1: %2")
                                            .arg(safe_text(path), system_reason(errno)));
    return in;
}

bool same_file(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const bool has_a = QFileInfo::exists(a), has_b = QFileInfo::exists(b);
    if (has_a && has_b)
        return fsys::same_existing_file(a.toUtf8().toStdString(), b.toUtf8().toStdString());
    if (has_a != has_b)
        return false;
    auto resolved = [](const QString &path) {
        const QFileInfo info(path);
        const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
    };
    return same_new_name(resolved(a), resolved(b));
}
