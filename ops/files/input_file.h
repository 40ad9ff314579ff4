#ifndef QUORIN_INPUT_FILE_H
#define QUORIN_INPUT_FILE_H

// An input opened only after it has been checked: it exists, is a regular file (never a
// device or a pipe, which may never end), can be read, and its length is one the operation
// can take. It is read once, whole, through the descriptor that was checked, and the
// operation reads that copy: a file changed or replaced afterwards changes nothing.

#include <QString>

#include <cstdio>

struct InputFile {
    FILE *file = nullptr; // the copy read at check time, at offset 0 when ok(); the caller closes it
    qint64 size = -1;     // -1 when not known
    int code = 0;         // result code: kResultSuccess, or why the input is refused
    QString problem;      // translated sentence naming the file and what is wrong with it
    bool ok() const { return file != nullptr; }
    void close()
    {
        if (file)
            std::fclose(file);
        file = nullptr;
    }
};

// The largest input any operation takes: the whole 16 MiB bank space.
constexpr qint64 kLargestInput = 0x1000000;

// Opens `path` if it is a readable regular file of at most `max_size` bytes; a refusal
// (kResultFileOpen, or kResultBadFileSize for a file too large) names what is wrong.
InputFile open_input(const QString &path, qint64 max_size);
// The same checks, and the bytes read into *bytes instead of a stream (InputFile::file null).
InputFile read_input(const QString &path, qint64 max_size, QByteArray *bytes);

// For tests: called between the look at the name and its opening, the moment at which another
// program could put something else under that name. Null: nothing.
void set_input_open_hook(void (*hook)(const QString &path));

// Whether two names lead to the same file: the same inode when both exist, else the same
// absolute path once links in the folders are resolved.
bool same_file(const QString &a, const QString &b);

#endif
