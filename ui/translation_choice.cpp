#include "translation_choice.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

namespace {
// In order of preference; the first that exists is the only one tried.
const char *const kTranslationFiles[] = {"/quorin_jpn.qm", "/quorin_chs.qm"};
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
