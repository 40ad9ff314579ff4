#ifndef QUORIN_FILE_SYSTEM_H
#define QUORIN_FILE_SYSTEM_H

// The few file-system steps that must act on the file that was checked, not on a name checked
// earlier: create only when free, put in place only when free, never follow a link, append in
// one write, lock. One implementation per system (file_system_posix.cpp,
// file_system_windows.cpp). Paths are UTF-8; failures are errno values (0 for success), so
// that both systems say the same thing through strerror.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fsys {

// What a name stands for, the name itself looked at: a link is a link, dangling or not.
enum class Kind { None, Regular, Link, Folder, Other };
// Kind::None also when the name cannot be looked at; *error (optional) then says why (ENOENT
// for a free name).
Kind kind_of(const std::string &path, int *error = nullptr);

// Creates `path` for writing only if no file, folder or link has that name (never through a
// link); *fd is a C runtime descriptor. EEXIST when the name is taken.
int create_new(const std::string &path, int *fd);
// Gives the new file `fd` the permissions of the existing file `like` (a replacement keeps
// who may read it); nothing when `like` is not a regular file.
void keep_permissions(int fd, const std::string &like);
// A buffered binary stream writing to `fd`, which it then owns; null with errno set.
std::FILE *write_stream(int fd);
// A buffered binary stream (`mode` "rb" or "wb") over a copy of the descriptor `fd`, at its
// current offset: the file that is open, never one found again by its name. Null with errno.
std::FILE *stream_of_copy(int fd, const char *mode);
// Everything written through `stream` (already flushed) reaches the disk.
int sync(std::FILE *stream);
// Closes `fd`, checked.
int close_fd(int fd);
// Puts the file `from` in place as `to` only if `to` is still free; EEXIST when it is not
// (`from` is then left as it was). Both in one folder.
int place_new(const std::string &from, const std::string &to);
// Puts the file `from` in place as `to`, replacing what has that name. A link named `to` is
// replaced itself, never followed.
int place_over(const std::string &from, const std::string &to);
// Removes the file (or link) named `path`; never a folder.
int remove_file(const std::string &path);

// Opens `path` for appending (created when missing), never through a link and never anything
// but a regular file (ELOOP for a link, EINVAL for a folder, a device or a pipe).
int open_append(const std::string &path, int *fd);
// Appends all `size` bytes to `fd` in one write. A write that stops short is rolled back: the
// file is cut back to the length it had, so that no torn entry stays for the next one to be
// glued to; the reason is the system's (ENOSPC, EFBIG, …).
int append_whole(int fd, const void *data, std::size_t size);

// Takes the exclusive lock of the whole of `fd`'s file without waiting; EWOULDBLOCK (or
// EAGAIN) when another holder has it. Released when `fd` is closed.
int lock_exclusive(int fd);

// Opens `path` for reading without waiting (a pipe would block a plain open) and tells what
// was opened: *kind and *size are those of the open file, not of the name looked at before.
int open_read(const std::string &path, int *fd, Kind *kind, std::int64_t *size);

// Opens an existing `path` for reading and writing, never through a link; the lock above can
// then be taken on it. ENOENT when missing.
int open_existing(const std::string &path, int *fd);

// Reads the whole regular file `fd` from its start into *bytes, at most `max_size` bytes
// (EFBIG beyond); `size` is what was checked, and a file that turns out longer or shorter is
// EAGAIN (it changed while being read).
int read_whole(int fd, std::int64_t size, std::int64_t max_size, std::string *bytes);

// A stream from which a copy of the `size` bytes at `data` is read; the copy is the stream's
// own and goes when it is closed. Null with errno set.
std::FILE *memory_stream(const void *data, std::size_t size);

// Whether two names are one file: the same device and the same file on it, both looked at
// through links. False when either cannot be looked at.
bool same_existing_file(const std::string &a, const std::string &b);

} // namespace fsys

#endif
