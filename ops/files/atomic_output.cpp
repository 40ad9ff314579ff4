#include "atomic_output.h"

#include "file_identity.h"
#include "file_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

namespace
{

std::string name_of(const QString &path) { return path.toUtf8().toStdString(); }

// A fresh name beside `target` for the bytes on their way: hidden, never one that exists.
QString temporary_beside(const QString &target)
{
    const QString folder = QFileInfo(target).path();
    const quint64 n = QRandomGenerator::global()->generate64();
    return folder + QStringLiteral("/.quorin-out-") + QString::number(n, 36);
}

// How many taken names are tried before giving up: a folder full of them is not normal.
constexpr int kNameTries = 100;

} // namespace

QString system_reason(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

AtomicOutput::AtomicOutput(const QString &target, Mode mode) : target_(target), mode_(mode) {}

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
    int looked = 0;
    const fsys::Kind kind = fsys::kind_of(name_of(target_), &looked);
    if (kind == fsys::Kind::Folder || kind == fsys::Kind::Other || is_device_name(target_))
        return fail(0, QCoreApplication::translate("Gui", "it is not a regular file (a folder, device or pipe)"));
    if (kind == fsys::Kind::Link && mode_ != Mode::Replace)
        return fail(EEXIST, QCoreApplication::translate("Gui", "it is a symbolic link, which is never written through"));
    if (kind == fsys::Kind::Regular && mode_ != Mode::Replace && mode_ != Mode::Beside)
        return fail(EEXIST, system_reason(EEXIST));
    if (mode_ == Mode::Reserve) {
        int fd = -1;
        const int number = fsys::create_new(name_of(target_), &fd);
        if (number != 0)
            return fail(number, system_reason(number));
        fsys::close_fd(fd);
        reserved_ = true;
    }
    int fd = -1;
    int number = EEXIST;
    for (int i = 0; i < kNameTries && number == EEXIST; ++i) {
        temporary_ = temporary_beside(target_);
        number = fsys::create_new(name_of(temporary_), &fd);
    }
    if (number != 0) {
        temporary_.clear();
        discard();
        return fail(number, system_reason(number));
    }
    if (mode_ == Mode::Replace || mode_ == Mode::Reserve)
        fsys::keep_permissions(fd, name_of(target_));
    stream_ = fsys::write_stream(fd);
    if (!stream_) {
        number = errno;
        fsys::close_fd(fd);
        discard();
        return fail(number, system_reason(number));
    }
    return true;
}

bool AtomicOutput::keep_beside()
{
    // The data read is not lost: it goes under the target's name with ".new", never over a file.
    for (int n = 1; n <= kNameTries; ++n) {
        const QString name = target_ + (n == 1 ? QStringLiteral(".new") : QStringLiteral(".new%1").arg(n));
        const int number = fsys::place_new(name_of(temporary_), name_of(name));
        if (number == 0) {
            kept_ = name;
            temporary_.clear();
            return true;
        }
        if (number != EEXIST)
            return false;
    }
    return false;
}

bool AtomicOutput::commit()
{
    if (!stream_)
        return fail(0, error_.isEmpty() ? QStringLiteral("not open") : error_);
    FILE *stream = stream_;
    stream_ = nullptr;
    bool ok = std::ferror(stream) == 0 || fail(EIO, system_reason(EIO));
    if (ok && std::fflush(stream) != 0)
        ok = fail(errno, system_reason(errno));
    if (ok) {
        const int number = fsys::sync(stream);
        if (number != 0)
            ok = fail(number, system_reason(number));
    }
    // The close is checked even after a failure above, but only the first reason is kept.
    if (std::fclose(stream) != 0 && ok)
        ok = fail(errno ? errno : EIO, system_reason(errno ? errno : EIO));
    if (!ok) {
        discard();
        return false;
    }
    const std::string from = name_of(temporary_);
    const std::string to = name_of(target_);
    // The last look: a folder or a pipe that took the name is never replaced, even when asked.
    const fsys::Kind kind = fsys::kind_of(to);
    if (kind == fsys::Kind::Folder || kind == fsys::Kind::Other) {
        discard();
        return fail(EISDIR, QCoreApplication::translate("Gui", "it is not a regular file (a folder, device or pipe)"));
    }
    if (mode_ == Mode::Beside) {
        if (keep_beside())
            return true;
        discard();
        return fail(EEXIST, system_reason(EEXIST));
    }
    const int number = mode_ == Mode::New ? fsys::place_new(from, to) : fsys::place_over(from, to);
    if (number == 0) {
        temporary_.clear();
        reserved_ = false;
        return true;
    }
    if (number == EEXIST && keep_beside())
        return fail(EEXIST, QCoreApplication::translate("Gui", "a file of that name appeared meanwhile and was left as it "
                                                               "is; the data is kept as %1")
                                .arg(kept_));
    discard();
    return fail(number, system_reason(number));
}

void AtomicOutput::discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.isEmpty()) {
        fsys::remove_file(name_of(temporary_));
        temporary_.clear();
    }
    if (reserved_) {
        // Only the empty file this output made; a name filled by something else stays.
        if (QFileInfo(target_).size() == 0 && fsys::kind_of(name_of(target_)) == fsys::Kind::Regular)
            fsys::remove_file(name_of(target_));
        reserved_ = false;
    }
}

bool write_whole_file(const QString &path, const QByteArray &bytes, QString *why, AtomicOutput::Mode mode)
{
    AtomicOutput out(path, mode);
    if (!out.open()) {
        *why = out.error();
        return false;
    }
    if (!bytes.isEmpty() &&
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out.stream()) < std::size_t(bytes.size())) {
        const int number = errno;
        out.discard();
        *why = system_reason(number);
        return false;
    }
    if (!out.commit()) {
        *why = out.error();
        return false;
    }
    return true;
}
