#include "save_backup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString save_backup_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/save-backups");
}

QString new_save_backup_path(QString *why)
{
    const QString dir = save_backup_dir();
    const QString stem = dir + QStringLiteral("/save-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".sav");
    // Two writes within one second must not share a backup.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".sav");
    why->clear();
    if (!QDir().mkpath(dir))
        *why = QCoreApplication::translate("Gui", "the folder %1 cannot be created").arg(QDir::toNativeSeparators(dir));
    return path;
}
