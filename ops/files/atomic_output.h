#ifndef QUORIN_ATOMIC_OUTPUT_H
#define QUORIN_ATOMIC_OUTPUT_H

// An output file that lands whole or not at all. The bytes go to a temporary file in the
// target's folder (QSaveFile); only when every write, flush, fsync and close succeeded is it
// renamed over the target. A run that fails or is cancelled leaves an existing file as it was.

#include <QSaveFile>
#include <QString>

#include <cstdio>

class AtomicOutput
{
public:
    explicit AtomicOutput(const QString &target);
    ~AtomicOutput(); // discards what was not committed
    AtomicOutput(const AtomicOutput &) = delete;
    AtomicOutput &operator=(const AtomicOutput &) = delete;

    // Creates the temporary file. A target that exists and is not a regular file (a folder,
    // a device, a pipe) is refused: such a name cannot be replaced by renaming.
    bool open();
    // Where the transfer writes (binary, buffered); null until open() succeeded.
    FILE *stream() const { return stream_; }
    // Flush, fsync and close, each checked, then the rename into place. False with error().
    bool commit();
    // Drops the temporary file; the target is not touched.
    void discard();

    const QString &target() const { return target_; }
    // The failure of open() or commit() as the system gave it at the step that failed.
    QString error() const { return error_; }
    // errno of that step, 0 when the failure was not a system call's.
    int error_number() const { return errno_; }

private:
    bool fail(int number, const QString &text);

    QString target_;
    QSaveFile save_;
    FILE *stream_ = nullptr;
    QString error_;
    int errno_ = 0;
};

// Writes `bytes` to `path` through an AtomicOutput; false with *why (the system's reason).
bool write_whole_file(const QString &path, const QByteArray &bytes, QString *why);

#endif
