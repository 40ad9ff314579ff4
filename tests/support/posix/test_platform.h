#ifndef QUORIN_TESTS_TEST_PLATFORM_H
#define QUORIN_TESTS_TEST_PLATFORM_H

// What the tests need of the system that Windows does not have in the same form (FIFOs,
// symbolic links, file-size limits, root, descriptor counts); windows/test_platform.h is the
// other half. A test that needs one of them asks kHas… first and skips, saying why.

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdio>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testplatform {

constexpr bool kHasFifos = true;
constexpr bool kHasSymlinks = true;
constexpr bool kHasFileSizeLimit = true;
constexpr bool kObservesClose = true;
constexpr bool kHasStopSignals = true;
constexpr const char *kWhy = "";
// The system's languages come from LANGUAGE/LANG here, so a test can set them per run.
constexpr bool kSystemLanguageFromEnvironment = true;
constexpr const char *kWhySystemLanguage = "";

// The settings file a program keeps under the settings folder `config` (XDG_CONFIG_HOME).
inline QString settings_file(const QString &config) { return config + QStringLiteral("/Calvetra/Drussel.conf"); }
// The settings file of a run whose settings folder is `config` and data folder `data`.
inline QString run_settings_file(const QString &config, const QString &) { return settings_file(config); }
constexpr int kSigHup = SIGHUP;

// Stop signals as another process sends them.
inline int send_signal(long long pid, int signo) { return ::kill(pid_t(pid), signo); }

// The handler the process has for `signo` now, to see that one came back.
inline void (*handler_of(int signo))(int)
{
    struct sigaction now = {};
    sigaction(signo, nullptr, &now);
    return now.sa_handler;
}

// The type bits of a name, a final link not followed; 0 when there is nothing by that name.
inline mode_t kind_of(const QString &path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

inline bool make_fifo(const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

inline bool make_symlink(const QString &target, const QString &link)
{
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

inline bool make_hard_link(const QString &target, const QString &link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// A FILE* over `real` that notes its own close in `events` (glibc's fopencookie), so a test
// sees when the file is closed among the other events of a run.
struct NotingFile {
    FILE *real = nullptr;
    QStringList *events = nullptr;
};

inline FILE *noting_file(FILE *real, const char *mode, QStringList *events)
{
    cookie_io_functions_t io{};
    io.read = [](void *c, char *buf, size_t n) {
        return ssize_t(std::fread(buf, 1, n, static_cast<NotingFile *>(c)->real));
    };
    io.write = [](void *c, const char *buf, size_t n) {
        return ssize_t(std::fwrite(buf, 1, n, static_cast<NotingFile *>(c)->real));
    };
    io.seek = [](void *c, off64_t *pos, int whence) {
        FILE *f = static_cast<NotingFile *>(c)->real;
        if (fseeko(f, *pos, whence) != 0)
            return -1;
        *pos = ftello(f);
        return 0;
    };
    io.close = [](void *c) {
        auto *nf = static_cast<NotingFile *>(c);
        nf->events->append(QStringLiteral("file closed"));
        const int rc = std::fclose(nf->real);
        delete nf;
        return rc;
    };
    return fopencookie(new NotingFile{real, events}, mode, io);
}

inline bool running_as_root() { return geteuid() == 0; }

// Descriptors this process holds (/proc/self/fd), so a FILE* never closed shows as one more.
int open_descriptors();

// A device that reads as endless zero bytes.
inline QString zero_device() { return QStringLiteral("/dev/zero"); }

// A device whose every write fails as on a full disk; empty where there is none.
inline const char *full_device() { return "/dev/full"; }

// File permissions a test can take away (chmod); Windows has access lists instead.
constexpr bool kHasPermissions = true;

// Devices are names in the file system (/dev/zero exists, and a file dialog sees it).
constexpr bool kDevicesAreFiles = true;

// A file name may hold control characters (an escape sequence, say).
constexpr bool kControlCharactersInNames = true;

// The stream a checked input is read from holds no descriptor (fmemopen).
constexpr int kDescriptorsOfAMemoryStream = 0;

// argv[0] as the program's "Command line:" shows it, for a program started by `path`.
inline QString program_as_started(const QString &path) { return path; }

// The system's words for a path that goes through a file as if it were a folder.
inline QString through_a_file_text() { return QString::fromLocal8Bit(std::strerror(ENOTDIR)); }

// Where Qt's own catalogues are looked for when they are not beside ours: the system's.
inline QString qt_catalogue_folder(const QString &) { return QStringLiteral("/somewhere"); }

// The window's line for an adapter that is listed but could not be opened.
inline const char *refused_adapter_line()
{
    return "An adapter is present but could not be opened: check its permissions (see the udev section of the "
           "README) or close the program that holds it.";
}


// Runs `body` in a child process whose files may not grow past `limit` bytes, which is
// what a full disk looks like to a writer: a write beyond it fails with EFBIG (the signal
// that would end the process is ignored). Gives body's result, -1 when the child did not
// exit by itself.
template <class Body>
int with_file_size_limit(long long limit, Body body)
{
    std::fflush(nullptr); // nothing buffered in the parent is written twice
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl;
        if (getrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(255);
        rl.rlim_cur = rlim_t(limit);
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

} // namespace testplatform

#include <QDir>

inline int testplatform::open_descriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

#endif
