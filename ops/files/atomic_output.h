#ifndef QUORIN_ATOMIC_OUTPUT_H
#define QUORIN_ATOMIC_OUTPUT_H

// An output file that lands whole or not at all. The bytes go to a temporary file created
// new in the target's folder; only when every write, flush, fsync and close succeeded is it
// put in place. Without leave to replace, that last step takes the name only if it is still
// free: a file that appeared meanwhile stays, and the data is kept beside it under a name
// that says so. A symbolic link is never written through: an output named like one is
// refused, or with leave to replace, the link itself is replaced by the file.

#include <QString>

#include <cstdio>

class AtomicOutput
{
public:
    enum class Mode {
        New,     // the target must be free, also at the end
        Replace, // an existing file or link of that name is replaced (the user said so)
        Reserve, // the name is taken at open() (created empty and exclusively), so that two
                 // runs cannot share it; commit() fills it. For names made unique by a counter.
        Beside,  // the target is an existing file that stays as it is: commit() puts the data
                 // beside it, as a name taken meanwhile does (kept() names it, commit() is true)
    };

    explicit AtomicOutput(const QString &target, Mode mode = Mode::New);
    ~AtomicOutput(); // discards what was not committed
    AtomicOutput(const AtomicOutput &) = delete;
    AtomicOutput &operator=(const AtomicOutput &) = delete;

    // Creates the temporary file. A target that is a folder, a device or a pipe is refused:
    // such a name cannot be replaced. So is an existing file or a link, unless Mode::Replace
    // (error_number() EEXIST).
    bool open();
    // Where the transfer writes (binary, buffered); null until open() succeeded.
    FILE *stream() const { return stream_; }
    // Flush, fsync and close, each checked, then the step into place. False with error();
    // when the name was taken meanwhile, error_number() is EEXIST and kept() names the file
    // that holds the data.
    bool commit();
    // Drops the temporary file (and a reserved name); the target is not touched.
    void discard();

    const QString &target() const { return target_; }
    // The failure of open() or commit() as the system gave it at the step that failed.
    QString error() const { return error_; }
    // errno of that step, 0 when the failure was not a system call's.
    int error_number() const { return errno_; }
    // Where the data went when the target's name was taken at the end; empty otherwise.
    const QString &kept() const { return kept_; }
    // The temporary file's name while it exists (open to commit); empty otherwise.
    const QString &temporary() const { return temporary_; }

private:
    bool fail(int number, const QString &text);
    bool keep_beside();

    QString target_;
    Mode mode_;
    QString temporary_;
    bool reserved_ = false;
    FILE *stream_ = nullptr;
    QString error_;
    int errno_ = 0;
    QString kept_;
};

// The system's sentence for an errno value.
QString system_reason(int number);

// Writes `bytes` to `path` through an AtomicOutput; false with *why (the system's reason).
bool write_whole_file(const QString &path, const QByteArray &bytes, QString *why,
                      AtomicOutput::Mode mode = AtomicOutput::Mode::Replace);

#endif
