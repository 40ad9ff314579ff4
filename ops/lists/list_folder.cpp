#include "list_folder.h"

#include "known_dumps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace {
const char kListFolderKey[] = "lists_folder";
} // namespace

const char kListFolderReadmeName[] = "README.txt";
const char kListFolderReadme[] =
    "Known-dump lists for Quorin\n"
    "\n"
    "Put lists of known good dumps here: the DAT files No-Intro publishes for the Bandai\n"
    "WonderSwan and WonderSwan Color, in either of their formats (Logiqx XML or clrmamepro\n"
    "text), as .dat or .xml files, or the .zip files they are downloaded in. A dump that a list\n"
    "knows by its size and hashes is then verified, and a dump into a folder is named after\n"
    "the list's entry.\n"
    "\n"
    "Lists of other systems may stay here: a list whose header names another system is passed\n"
    "over. A damaged list is named, with its line and what is wrong, in the dump's report.\n"
    "Files in folders below this one are not read.\n";

QString list_folder()
{
    const QString chosen = QSettings().value(QLatin1String(kListFolderKey)).toString();
    return chosen.isEmpty() ? KnownDumps::default_dir() : chosen;
}

void remember_list_folder(const QString &dir)
{
    QSettings settings;
    if (dir.isEmpty() || QDir(dir) == QDir(KnownDumps::default_dir()))
        settings.remove(QLatin1String(kListFolderKey));
    else
        settings.setValue(QLatin1String(kListFolderKey), dir);
}

QString prepare_list_folder(const QString &dir)
{
    const QFileInfo info(dir);
    if (info.exists() || info.isSymLink())
        return info.isDir() ? QString()
                            : QCoreApplication::translate("Gui", "%1 is not a folder").arg(QDir::toNativeSeparators(dir));
    if (!QDir().mkpath(dir))
        return QCoreApplication::translate("Gui", "the folder %1 cannot be created").arg(QDir::toNativeSeparators(dir));
    // Written whole or not at all; a name taken meanwhile is left alone.
    const QString readme = QDir(dir).filePath(QLatin1String(kListFolderReadmeName));
    if (QFileInfo::exists(readme))
        return QString();
    QSaveFile file(readme);
    if (!file.open(QIODevice::WriteOnly) || file.write(kListFolderReadme) < 0 || !file.commit())
        return QCoreApplication::translate("Gui", "the note %1 cannot be written").arg(QDir::toNativeSeparators(readme));
    return QString();
}
