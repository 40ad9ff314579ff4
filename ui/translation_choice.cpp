#include "translation_choice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// In order of preference; the first that exists is the only one tried.
const char *const kTranslationFiles[] = {"/quorin_jpn.qm", "/quorin_chs.qm"};

// Qt's own catalogue for each of our files.
struct QtCatalogue {
    const char *app_file; // file name of ours
    const char *qt_name;  // Qt's base name in QLibraryInfo::TranslationsPath
};
const QtCatalogue kQtCatalogues[] = {{"quorin_jpn.qm", "qtbase_ja"}, {"quorin_chs.qm", "qtbase_zh_CN"}};
} // namespace

QString translation_file(const QString &folder)
{
    for (const char *name : kTranslationFiles) {
        const QString path = folder + QLatin1String(name);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

bool install_translation(QTranslator &translator, const QString &folder)
{
    const QString path = translation_file(folder);
    if (path.isEmpty())
        return false;
    (void)translator.load(path); // a damaged file simply leaves everything in English
    QCoreApplication::installTranslator(&translator);
    return true;
}

QString qt_translation_name(const QString &app_file)
{
    const QString name = QFileInfo(app_file).fileName();
    for (const QtCatalogue &c : kQtCatalogues) {
        if (name == QLatin1String(c.app_file))
            return QLatin1String(c.qt_name);
    }
    return QString();
}

bool install_qt_translation(QTranslator &translator, const QString &app_file)
{
    const QString name = qt_translation_name(app_file);
    if (name.isEmpty() || !translator.load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}
