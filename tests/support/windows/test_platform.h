#ifndef QUORIN_TESTS_TEST_PLATFORM_H
#define QUORIN_TESTS_TEST_PLATFORM_H

// The Windows half of posix/test_platform.h. Windows has no FIFOs in the file system, no
// symbolic links an ordinary user may make, no per-process file-size limit and no root;
// the tests that need them skip here with kWhy. Descriptors are counted as the handles the
// process holds.

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <io.h>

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
// Windows names the user's languages in its own settings, not in the environment.
constexpr bool kSystemLanguageFromEnvironment = false;
constexpr const char *kWhySystemLanguage = "Linux only: the system's languages are set per run through LANGUAGE";

// The settings file under %APPDATA% (`config`).
inline QString settings_file(const QString &config) { return config + QStringLiteral("/Calvetra/Drussel.ini"); }
// Settings and data share %APPDATA% (`data`) here.
inline QString run_settings_file(const QString &, const QString &data) { return settings_file(data); }

constexpr int kSigHup = 1; // as numbered on POSIX systems, for the tables that name it
constexpr const char *kWhy = "Linux only: POSIX FIFOs, symbolic links, file permissions, control characters in "
                             "file names, file-size limits, stop signals, root and fopencookie have no Windows "
                             "counterpart in this form";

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

// The C runtime's open descriptors, as a FILE* holds one.
inline int open_descriptors()
{
    int n = 0;
    for (int fd = 0; fd < 2048; ++fd) {
        if (_get_osfhandle(fd) != -1)
            ++n;
    }
    return n;
}

inline int send_signal(long long, int) { return -1; }
inline void (*handler_of(int))(int) { return nullptr; }

inline QString zero_device() { return QStringLiteral("NUL"); }
inline const char *full_device() { return nullptr; }

constexpr bool kHasPermissions = false;

// Devices are reserved names (NUL, CON ...) that exist in no folder.
constexpr bool kDevicesAreFiles = false;

// Windows refuses file names with control characters.
constexpr bool kControlCharactersInNames = false;

// No fmemopen: the private copy of a checked input is a temporary file, deleted on close.
constexpr int kDescriptorsOfAMemoryStream = 1;

// Windows hands the program its path with backslashes, which the line then quotes.
inline QString program_as_started(const QString &path)
{
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\'');
}

// ERROR_PATH_NOT_FOUND, told as the errno value the program gives it.
inline QString through_a_file_text() { return QString::fromLocal8Bit(std::strerror(ENOENT)); }

// Qt is linked in: its catalogues lie beside ours (`ours`, the build's translations).
inline QString qt_catalogue_folder(const QString &ours) { return ours; }

inline const char *refused_adapter_line()
{
    return "An adapter is present but could not be opened: close the program that holds it (a terminal or "
           "another tool using its COM port), or unplug it and plug it in again.";
}


template <class Body>
int with_file_size_limit(long long, Body)
{
    return -1;
}

// No root to drop: never called where kHasPermissions is false.
template <class Body>
int without_privileges(const QString &, Body)
{
    return -1;
}

} // namespace testplatform

#endif
