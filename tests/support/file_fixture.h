#ifndef QUORIN_TESTS_FILE_FIXTURE_H
#define QUORIN_TESTS_FILE_FIXTURE_H

// Helpers for the tests of what files hold and what a name is: bytes in and out, the
// entries of a folder (a temporary file left behind shows there), the kind of a name,
// pipes and links, the descriptors held, and a child process whose writes meet a limit.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The type bits of a name, a final link not followed; 0 when there is nothing by that name.
inline mode_t kind_of(const QString &path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline bool make_fifo(const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

inline bool make_link(const QString &target, const QString &link)
{
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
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

// Descriptors this process holds: a FILE* that is never closed shows as one more.
inline int open_descriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// Runs `body` in a child process whose files may not grow past `limit` bytes, which is
// what a full disk looks like to a writer: a write beyond it fails with EFBIG (the signal
// that would end the process is ignored). Gives body's result, -1 when the child did not
// exit by itself.
template <class Body>
int with_file_size_limit(rlim_t limit, Body body)
{
    std::fflush(nullptr); // nothing buffered in the parent is written twice
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl;
        if (getrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(255);
        rl.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(255);
        _exit(body() & 0x7F);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs `body` in a child process without root's rights (as "nobody" when the tests run as
// root, as CI does), so that a permission a file lacks is a permission the process lacks.
// `dir` is opened for others to pass through. Gives body's result (0..127), -1 when the
// child did not exit by itself or could not drop its rights.
template <class Body>
int without_privileges(const QString &dir, Body body)
{
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            const gid_t nobody_group = 65534;
            const uid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody_group) != 0 || setuid(nobody) != 0)
                _exit(126);
        }
        _exit(body() & 0x7F);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 126)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace filetest

#endif
