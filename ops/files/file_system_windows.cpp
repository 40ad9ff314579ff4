#include "file_system.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace fsys {

namespace {

std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
    // A full path as long as MAX_PATH or longer goes in the \\?\ form, which has no length
    // limit; that form takes no '/' and no relative parts, so it is made of the full path.
    if (out.size() >= MAX_PATH && out.compare(0, 4, L"\\\\?\\") != 0) {
        const DWORD need = GetFullPathNameW(out.c_str(), 0, nullptr, nullptr);
        if (need > 0) {
            std::wstring full(need, L'\0');
            const DWORD got = GetFullPathNameW(out.c_str(), need, &full[0], nullptr);
            if (got > 0 && got < need) {
                full.resize(got);
                out = full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
            }
        }
    }
    return out;
}

// The Win32 reasons these steps meet, as the errno values the rest of the program tells.
struct ErrorRow {
    DWORD win32;
    int number;
};
const ErrorRow kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},   {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_FILE_EXISTS, EEXIST},      {ERROR_ALREADY_EXISTS, EEXIST},   {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_SHARING_VIOLATION, EBUSY}, {ERROR_LOCK_VIOLATION, EWOULDBLOCK},
    {ERROR_WRITE_PROTECT, EROFS},     {ERROR_NOT_SAME_DEVICE, EXDEV},   {ERROR_INVALID_NAME, EINVAL},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, {ERROR_DIRECTORY, ENOTDIR}, {ERROR_CANT_ACCESS_FILE, EACCES},
};

int last_error()
{
    const DWORD code = GetLastError();
    for (const ErrorRow &row : kErrors) {
        if (row.win32 == code)
            return row.number;
    }
    return EIO;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A C runtime descriptor over `h`; the descriptor owns the handle from then on.
int adopt(HANDLE h, int flags, int *fd)
{
    *fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (*fd < 0) {
        CloseHandle(h);
        return EMFILE;
    }
    return 0;
}

Kind kind_of_attributes(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Kind::Other;
    return Kind::Regular;
}

Kind kind_of_handle(HANDLE h)
{
    if (GetFileType(h) != FILE_TYPE_DISK)
        return Kind::Other;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return Kind::Other;
    return kind_of_attributes(info.dwFileAttributes);
}

} // namespace

Kind kind_of(const std::string &path, int *error)
{
    // Attributes of the name itself: a symbolic link or junction shows as a reparse point.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (error)
            *error = last_error();
        return Kind::None;
    }
    if (error)
        *error = 0;
    return kind_of_attributes(attributes);
}

int create_new(const std::string &path, int *fd)
{
    // CREATE_NEW fails on any existing name; a reparse point is never opened through.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *fd = -1;
        return last_error();
    }
    return adopt(h, _O_WRONLY, fd);
}

void keep_permissions(int, const std::string &)
{
    // A moved file keeps the folder's inherited access rules, as a replacement by a program
    // that saves through a temporary file does on Windows.
}

std::FILE *write_stream(int fd) { return _fdopen(fd, "wb"); }

std::FILE *stream_of_copy(int fd, const char *mode)
{
    const int copy = _dup(fd);
    if (copy < 0)
        return nullptr;
    std::FILE *stream = _fdopen(copy, mode);
    if (!stream) {
        const int number = errno;
        _close(copy);
        errno = number;
    }
    return stream;
}

int sync(std::FILE *stream) { return FlushFileBuffers(handle_of(_fileno(stream))) ? 0 : last_error(); }

int close_fd(int fd) { return _close(fd) == 0 ? 0 : errno; }

int place_new(const std::string &from, const std::string &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : last_error();
}

int place_over(const std::string &from, const std::string &to)
{
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : last_error();
}

int remove_file(const std::string &path) { return DeleteFileW(wide(path).c_str()) ? 0 : last_error(); }

int open_append(const std::string &path, int *fd)
{
    *fd = -1;
    // Windows opens no folder for writing and says only "access denied"; tell it as POSIX does.
    const Kind named = kind_of(path);
    if (named == Kind::Folder || named == Kind::Other)
        return EINVAL;
    if (named == Kind::Link)
        return ELOOP;
    // Append access only (no FILE_WRITE_DATA): Windows then puts every write at the end in the
    // same step, so two runs appending at once never write over each other.
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return last_error();
    const Kind kind = kind_of_handle(h);
    if (kind != Kind::Regular) {
        CloseHandle(h);
        return kind == Kind::Link ? ELOOP : EINVAL;
    }
    return adopt(h, _O_WRONLY | _O_APPEND, fd);
}

int append_whole(int fd, const void *data, std::size_t size)
{
    const HANDLE h = handle_of(fd);
    LARGE_INTEGER old_size;
    if (!GetFileSizeEx(h, &old_size))
        return last_error();
    const char *bytes = static_cast<const char *>(data);
    std::size_t done = 0;
    int number = 0;
    // One write normally takes all; one that stops short is followed by one for the rest,
    // which either ends the entry or gives the real reason.
    while (number == 0 && done < size) {
        DWORD written = 0;
        if (!WriteFile(h, bytes + done, DWORD(size - done), &written, nullptr))
            number = last_error();
        else if (written == 0)
            number = EIO;
        else
            done += written;
    }
    if (number != 0 && done > 0) {
        // Cutting back needs write access, which the append handle has not: a second handle
        // on the same file, for this only. The reason stays the write's.
        const HANDLE cut = ReOpenFile(h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (cut != INVALID_HANDLE_VALUE) {
            if (SetFilePointerEx(cut, old_size, nullptr, FILE_BEGIN))
                SetEndOfFile(cut);
            CloseHandle(cut);
        }
    }
    return number;
}

int lock_exclusive(int fd)
{
    OVERLAPPED whole = {};
    return LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                      &whole)
               ? 0
               : EWOULDBLOCK;
}

int open_read(const std::string &path, int *fd, Kind *kind, std::int64_t *size)
{
    *fd = -1;
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return last_error();
    *kind = kind_of_handle(h);
    LARGE_INTEGER length = {};
    if (*kind == Kind::Regular && !GetFileSizeEx(h, &length)) {
        const int number = last_error();
        CloseHandle(h);
        return number;
    }
    *size = std::int64_t(length.QuadPart);
    return adopt(h, _O_RDONLY, fd);
}

int open_existing(const std::string &path, int *fd)
{
    *fd = -1;
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return last_error();
    return adopt(h, _O_RDWR, fd);
}

int read_whole(int fd, std::int64_t size, std::int64_t max_size, std::string *bytes)
{
    if (size > max_size)
        return EFBIG;
    const HANDLE h = handle_of(fd);
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return last_error();
    bytes->assign(std::size_t(size), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
        DWORD n = 0;
        if (!ReadFile(h, &(*bytes)[done], DWORD(bytes->size() - done), &n, nullptr))
            return last_error();
        if (n == 0)
            return EAGAIN; // cut short since it was looked at
        done += n;
    }
    char extra;
    DWORD more = 0;
    if (!ReadFile(h, &extra, 1, &more, nullptr))
        return last_error();
    return more == 0 ? 0 : EAGAIN; // grown since it was looked at
}

std::FILE *memory_stream(const void *data, std::size_t size)
{
    // No fmemopen here: a private copy in a temporary file that goes when the stream is closed.
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"qrn", 0, name)) {
        errno = last_error();
        return nullptr;
    }
    const HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = last_error();
        DeleteFileW(name);
        return nullptr;
    }
    DWORD written = 0;
    if (size && (!WriteFile(h, data, DWORD(size), &written, nullptr) || written != size)) {
        errno = ENOSPC;
        CloseHandle(h);
        return nullptr;
    }
    LARGE_INTEGER start = {};
    SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
    int fd = -1;
    if (adopt(h, _O_RDONLY, &fd) != 0)
        return nullptr;
    std::FILE *stream = _fdopen(fd, "rb");
    if (!stream)
        _close(fd);
    return stream;
}

bool same_existing_file(const std::string &a, const std::string &b)
{
    auto identity = [](const std::string &path, BY_HANDLE_FILE_INFORMATION *info) {
        const HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = GetFileInformationByHandle(h, info) != 0;
        CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!identity(a, &ia) || !identity(b, &ib))
        return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh
           && ia.nFileIndexLow == ib.nFileIndexLow;
}

} // namespace fsys
