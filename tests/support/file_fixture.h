#ifndef QUORIN_TESTS_FILE_FIXTURE_H
#define QUORIN_TESTS_FILE_FIXTURE_H

// Helpers for the tests of what files hold and what a name is: bytes in and out, the
// entries of a folder (a temporary file left behind shows there), the kind of a name,
// pipes and links, the descriptors held, and a child process whose writes meet a limit
// (the last ones from test_platform.h, one file per system).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "test_platform.h"

namespace filetest {

inline QByteArray pattern(int n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

inline bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Regular files only: a pipe would block here.
inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything in a folder, hidden names included: a temporary file left behind shows here.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

using testplatform::kind_of;
using testplatform::make_fifo;
using testplatform::open_descriptors;
using testplatform::with_file_size_limit;
inline bool make_link(const QString &target, const QString &link) { return testplatform::make_symlink(target, link); }

// Whether make_kind can make `what` on this system (no FIFOs or links on Windows).
inline bool can_make_kind(const QString &what)
{
    if (what.contains(QLatin1String("fifo")))
        return testplatform::kHasFifos && (!what.contains(QLatin1String("link")) || testplatform::kHasSymlinks);
    if (what.contains(QLatin1String("link")))
        return testplatform::kHasSymlinks;
    return true;
}

// A file of `size` bytes: pattern(4096, seed) at its start, the rest left sparse (a file
// of 16 MiB takes no room).
inline bool make_sized_file(const QString &path, qint64 size, int seed = 11)
{
    QFile f(path);
    const QByteArray start = pattern(int(qMin<qint64>(size, 4096)), seed);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(start) == start.size() && f.resize(size);
}

// Makes `path` (whatever held it before goes) what `what` names: "file" of `size` bytes,
// "folder", "fifo", "missing", or a link by way of `elsewhere`: "link" (to a file of
// `size` bytes), "link to fifo", "dangling link" (to nothing).
inline bool make_kind(const QString &what, const QString &path, qint64 size, const QString &elsewhere = QString())
{
    if (!QFile::remove(path))
        QDir().rmdir(path);
    if (what == QLatin1String("file"))
        return make_sized_file(path, size);
    if (what == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (what == QLatin1String("fifo"))
        return make_fifo(path);
    if (what == QLatin1String("link"))
        return make_sized_file(elsewhere, size) && make_link(elsewhere, path);
    if (what == QLatin1String("link to fifo"))
        return make_fifo(elsewhere) && make_link(elsewhere, path);
    if (what == QLatin1String("dangling link"))
        return make_link(elsewhere, path);
    return what == QLatin1String("missing");
}

using testplatform::without_privileges;

} // namespace filetest

#endif
