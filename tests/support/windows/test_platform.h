#ifndef QUORIN_TESTS_TEST_PLATFORM_H
#define QUORIN_TESTS_TEST_PLATFORM_H

// The Windows half of posix/test_platform.h. Windows has no FIFOs in the file system, no
// symbolic links an ordinary user may make, no per-process file-size limit and no root;
// the tests that need them skip here with kWhy. Descriptors are counted as the handles the
// process holds.

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstdio>

#include <sys/stat.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace testplatform {

constexpr bool kHasFifos = false;
constexpr bool kHasSymlinks = false;
constexpr bool kHasFileSizeLimit = false;
constexpr bool kObservesClose = false;
constexpr bool kHasStopSignals = false;
constexpr int kSigHup = 1; // as numbered on POSIX systems, for the tables that name it
constexpr const char *kWhy = "Linux only: POSIX FIFOs, symbolic links, file-size limits, stop signals, root and "
                             "fopencookie have no Windows counterpart in this form";

inline mode_t kind_of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    return info.isDir() ? mode_t(S_IFDIR) : info.isFile() ? mode_t(S_IFREG) : mode_t(S_IFCHR);
}

inline bool make_fifo(const QString &) { return false; }
inline bool make_symlink(const QString &, const QString &) { return false; }

inline bool make_hard_link(const QString &target, const QString &link)
{
    return CreateHardLinkW(reinterpret_cast<const wchar_t *>(link.utf16()),
                           reinterpret_cast<const wchar_t *>(target.utf16()), nullptr)
           != 0;
}

// No custom FILE streams here: the file is used as it is and its close is not seen.
inline FILE *noting_file(FILE *real, const char *, QStringList *) { return real; }

inline bool running_as_root() { return false; }

inline int open_descriptors()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? int(count) : -1;
}

inline int send_signal(long long, int) { return -1; }
inline void (*handler_of(int))(int) { return nullptr; }

inline QString zero_device() { return QStringLiteral("NUL"); }

template <class Body>
int with_file_size_limit(long long, Body)
{
    return -1;
}

} // namespace testplatform

#endif
