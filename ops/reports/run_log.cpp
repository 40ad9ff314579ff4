#include "run_log.h"

#include "app_data.h"
#include "atomic_output.h"
#include "file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
const char kPrefix[] = "quorin-";
const char kSuffix[] = ".log";
const char kDayFormat[] = "yyyy-MM-dd";
} // namespace

QString run_log_folder()
{
    return app_data_folder() + QStringLiteral("/logs");
}

QString run_log_path(const QString &folder, const QDate &day)
{
    return folder + QLatin1Char('/') + QLatin1String(kPrefix) + day.toString(QLatin1String(kDayFormat))
           + QLatin1String(kSuffix);
}

QDate run_log_day(const QString &file_name)
{
    const QString prefix = QLatin1String(kPrefix), suffix = QLatin1String(kSuffix);
    const int date_length = int(sizeof kDayFormat) - 1;
    if (file_name.size() != prefix.size() + date_length + suffix.size() || !file_name.startsWith(prefix)
        || !file_name.endsWith(suffix))
        return QDate();
    return QDate::fromString(file_name.mid(prefix.size(), date_length), QLatin1String(kDayFormat));
}

RunLogFile::~RunLogFile()
{
    if (fd_ >= 0)
        fsys::close_fd(fd_);
}

bool RunLogFile::open(const QString &folder, const QDate &day, QString *why)
{
    if (!QDir().mkpath(folder)) {
        *why = QCoreApplication::translate("Gui", "the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    path_ = run_log_path(folder, day);
    // Append mode (O_APPEND): every write lands at the end, so two programs writing the same
    // day's log at once add to it and never write over each other. A folder, pipe, device or
    // link under the log's name is refused without being opened through.
    const int number = fsys::open_append(path_.toUtf8().toStdString(), &fd_);
    if (number == 0)
        return true;
    *why = number == EINVAL || number == ELOOP || number == EISDIR
               ? QStringLiteral("%1 is not a regular file").arg(QDir::toNativeSeparators(path_))
               : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), system_reason(number));
    return false;
}

bool RunLogFile::append(const QByteArray &text, QString *why)
{
    if (fd_ < 0) {
        *why = QStringLiteral("%1: not open").arg(QDir::toNativeSeparators(path_));
        return false;
    }
    // The whole entry in one write; one cut short is taken back.
    int number = fsys::append_whole(fd_, text.constData(), std::size_t(text.size()));
    const int closed = fsys::close_fd(fd_);
    fd_ = -1;
    if (number == 0)
        number = closed;
    if (number == 0)
        return true;
    *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), system_reason(number));
    return false;
}

bool append_run_log(const QString &folder, const QDate &day, const QByteArray &text, QString *why)
{
    RunLogFile log;
    return log.open(folder, day, why) && log.append(text, why);
}

int prune_run_logs(const QString &folder, const QDate &today)
{
    const QDate oldest_kept = today.addDays(-(kRunLogDays - 1));
    const QDir dir(folder);
    int deleted = 0;
    const QStringList names =
        dir.entryList({QLatin1String(kPrefix) + QStringLiteral("*") + QLatin1String(kSuffix)},
                      QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QString &name : names) {
        const QDate day = run_log_day(name);
        if (day.isValid() && day < oldest_kept && QFile::remove(dir.filePath(name)))
            ++deleted;
    }
    return deleted;
}
