#include "atomic_output.h"

#include "file_identity.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define QUORIN_DUP _dup
#define QUORIN_FSYNC _commit
#define QUORIN_FILENO _fileno
#else
#include <unistd.h>
#define QUORIN_DUP dup
#define QUORIN_FSYNC fsync
#define QUORIN_FILENO fileno
#endif

namespace
{
QString system_text(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}
} // namespace

AtomicOutput::AtomicOutput(const QString &target) : target_(target), save_(target) {}

AtomicOutput::~AtomicOutput()
{
    discard();
}

bool AtomicOutput::fail(int number, const QString &text)
{
    errno_ = number;
    error_ = text;
    return false;
}

bool AtomicOutput::open()
{
    const QFileInfo info(target_);
    if ((info.exists() && !info.isFile()) || is_device_name(target_))
        return fail(0, QCoreApplication::translate("Gui", "it is not a regular file (a folder, device or pipe)"));
    if (!save_.open(QIODevice::WriteOnly))
        return fail(0, save_.errorString());
    // The transfers write through stdio; the duplicate descriptor is theirs to close.
    const int fd = QUORIN_DUP(save_.handle());
    if (fd < 0) {
        const int number = errno;
        save_.cancelWriting();
        save_.commit();
        return fail(number, system_text(number));
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int number = errno;
        ::close(fd);
        save_.cancelWriting();
        save_.commit();
        return fail(number, system_text(number));
    }
    return true;
}

bool AtomicOutput::commit()
{
    if (!stream_)
        return fail(0, error_.isEmpty() ? QStringLiteral("not open") : error_);
    FILE *stream = stream_;
    stream_ = nullptr;
    bool ok = std::ferror(stream) == 0 || fail(EIO, system_text(EIO));
    if (ok && std::fflush(stream) != 0)
        ok = fail(errno, system_text(errno));
    if (ok && QUORIN_FSYNC(QUORIN_FILENO(stream)) != 0)
        ok = fail(errno, system_text(errno));
    // The close is checked even after a failure above, but only the first reason is kept.
    if (std::fclose(stream) != 0 && ok)
        ok = fail(errno, system_text(errno));
    if (!ok) {
        save_.cancelWriting();
        save_.commit();
        return false;
    }
    if (!save_.commit())
        return fail(0, save_.errorString());
    return true;
}

void AtomicOutput::discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (save_.isOpen()) {
        save_.cancelWriting();
        save_.commit(); // removes the temporary file
    }
}

bool write_whole_file(const QString &path, const QByteArray &bytes, QString *why)
{
    AtomicOutput out(path);
    if (!out.open()) {
        *why = out.error();
        return false;
    }
    if (!bytes.isEmpty() &&
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out.stream()) < std::size_t(bytes.size())) {
        const int number = errno;
        out.discard();
        *why = system_text(number);
        return false;
    }
    if (!out.commit()) {
        *why = out.error();
        return false;
    }
    return true;
}
