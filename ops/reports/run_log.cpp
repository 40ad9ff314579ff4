#include "run_log.h"

#include "append_file.h"

#include "app_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool append_run_log(const QString &folder, const QDate &day, const QByteArray &text, QString *why)
{
    if (!QDir().mkpath(folder)) {
        *why = QCoreApplication::translate("Gui", "the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString path = run_log_path(folder, day);
    const QFileInfo info(path);
    // A folder, pipe or device under the log's name: opening it could block or write elsewhere.
    if (info.exists() && !info.isFile()) {
        *why = QStringLiteral("%1 is not a regular file").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Append mode: every write lands at the end, so two programs writing the same day's log
    // at once add to it and never write over each other. Unbuffered: the run's text goes out
    // in the one write below.
    QFile file;
    if (!open_for_append(file, path)) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const qint64 written = file.write(text);
    if (written != text.size()) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.close();
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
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
