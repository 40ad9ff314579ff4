#include "file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace fsys {

namespace {

Kind kind_of_mode(mode_t mode)
{
    if (S_ISLNK(mode))
        return Kind::Link;
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    return Kind::Other;
}

// Without RENAME_NOREPLACE (an older kernel, a file system that lacks it): a hard link fails
// with EEXIST on a taken name, and the temporary name is then dropped.
int link_then_unlink(const std::string &from, const std::string &to)
{
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

Kind kind_of(const std::string &path, int *error)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (error)
            *error = errno;
        return Kind::None;
    }
    if (error)
        *error = 0;
    return kind_of_mode(st.st_mode);
}

int create_new(const std::string &path, int *fd)
{
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
    *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return *fd < 0 ? errno : 0;
}

void keep_permissions(int fd, const std::string &like)
{
    struct stat st;
    if (::lstat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
}

std::FILE *write_stream(int fd) { return ::fdopen(fd, "wb"); }

std::FILE *stream_of_copy(int fd, const char *mode)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    std::FILE *stream = ::fdopen(copy, mode);
    if (!stream) {
        const int number = errno;
        ::close(copy);
        errno = number;
    }
    return stream;
}

int sync(std::FILE *stream) { return ::fsync(::fileno(stream)) == 0 ? 0 : errno; }

int close_fd(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int place_new(const std::string &from, const std::string &to)
{
#if defined(__linux__) && defined(SYS_renameat2)
    constexpr unsigned kNoReplace = 1; // RENAME_NOREPLACE
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    return link_then_unlink(from, to);
}

int place_over(const std::string &from, const std::string &to)
{
    // rename() replaces the directory entry: a link named `to` is replaced, not followed.
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_file(const std::string &path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int open_append(const std::string &path, int *fd)
{
    *fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (*fd < 0)
        return errno;
    struct stat st;
    if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int number = errno ? errno : EINVAL;
        ::close(*fd);
        *fd = -1;
        return S_ISREG(st.st_mode) ? number : EINVAL;
    }
    ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

int append_whole(int fd, const void *data, std::size_t size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    const char *bytes = static_cast<const char *>(data);
    std::size_t done = 0;
    int number = 0;
    // One write normally takes all; one that stops short is followed by one for the rest,
    // which either ends the entry or gives the real reason (ENOSPC, EFBIG, EIO).
    while (number == 0 && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            number = errno;
        else if (n == 0)
            number = EIO;
        else
            done += std::size_t(n);
    }
    if (number != 0 && done > 0) {
        const int ignored = ::ftruncate(fd, st.st_size); // the reason stays the write's
        (void)ignored;
    }
    return number;
}

int lock_exclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

int open_read(const std::string &path, int *fd, Kind *kind, std::int64_t *size)
{
    *fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0)
        return errno;
    struct stat st;
    if (::fstat(*fd, &st) != 0) {
        const int number = errno;
        ::close(*fd);
        *fd = -1;
        return number;
    }
    *kind = kind_of_mode(st.st_mode);
    *size = std::int64_t(st.st_size);
    ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

int open_existing(const std::string &path, int *fd)
{
    *fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    return *fd < 0 ? errno : 0;
}

int read_whole(int fd, std::int64_t size, std::int64_t max_size, std::string *bytes)
{
    if (size > max_size)
        return EFBIG;
    bytes->assign(std::size_t(size), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::pread(fd, &(*bytes)[done], bytes->size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EAGAIN; // cut short since it was looked at
        done += std::size_t(n);
    }
    char extra;
    const ssize_t more = ::pread(fd, &extra, 1, off_t(done));
    if (more < 0)
        return errno;
    return more == 0 ? 0 : EAGAIN; // grown since it was looked at
}

std::FILE *memory_stream(const void *data, std::size_t size)
{
    // A buffer of the stream's own (freed when it is closed), filled, then read from its start.
    // One byte more than the data: a flush writes a terminating zero at the end of what was
    // written, over the last byte when the buffer is full.
    std::FILE *stream = ::fmemopen(nullptr, size + 1, "w+b");
    if (!stream)
        return nullptr;
    if ((size && std::fwrite(data, 1, size, stream) != size) || std::fflush(stream) != 0) {
        std::fclose(stream);
        errno = ENOMEM;
        return nullptr;
    }
    std::rewind(stream);
    return stream;
}

bool same_existing_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace fsys
