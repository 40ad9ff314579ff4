#include "translation_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

const LanguageRow kLanguages[] = {
    {"en", nullptr, "English"},
    {"ja", "quorin_jpn.qm", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"}, // 日本語
    {"zh", "quorin_chs.qm", "\xe4\xb8\xad\xe6\x96\x87"},             // 中文
};
const int kLanguageCount = int(sizeof kLanguages / sizeof kLanguages[0]);

namespace {
// Beside the executable, in order of preference; the first that exists is the only one tried.
const char *const kBesideFiles[] = {"quorin_jpn.qm", "quorin_chs.qm"};

// Qt's own catalogue for each of our files.
struct QtCatalogue {
    const char *app_file; // file name of ours
    const char *qt_name;  // Qt's base name in QLibraryInfo::TranslationsPath
};
const QtCatalogue kQtCatalogues[] = {{"quorin_jpn.qm", "qtbase_ja"}, {"quorin_chs.qm", "qtbase_zh_CN"}};

// Relative to the executable's folder: an installed tree, the build tree, then the folder
// beside the programs that the Windows zip and installer hold.
const char *const kInstalledFolders[] = {"../share/quorin/translations", "../translations", "translations"};

const char kLanguageKey[] = "language";

// The code of a system language ("ja-JP", "zh_Hans_CN", "en"), or empty when we have none.
QString system_code(const QString &ui_language)
{
    const QString lang = ui_language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    return language_row(lang) ? lang : QString();
}

// The translation of `code` in the installed folders; empty when English or found nowhere.
QString installed_file(const LanguageInputs &in, const LanguageRow &row,
                       const std::function<bool(const QString &)> &exists)
{
    if (!row.file)
        return QString();
    for (const QString &folder : in.installed_folders) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(row.file);
        if (exists(path))
            return path;
    }
    return QString();
}

LanguageChoice explicit_choice(const LanguageInputs &in, const LanguageRow &row, LanguageSource source,
                               const std::function<bool(const QString &)> &exists)
{
    LanguageChoice c;
    c.source = source;
    c.file = installed_file(in, row, exists);
    if (row.file && c.file.isEmpty())
        c.missing = QLatin1String(row.code);
    return c;
}

} // namespace

const LanguageRow *language_row(const QString &code)
{
    for (const LanguageRow &row : kLanguages) {
        if (code == QLatin1String(row.code))
            return &row;
    }
    return nullptr;
}

LanguageChoice choose_language(const LanguageInputs &in, const std::function<bool(const QString &)> &exists)
{
    for (const char *name : kBesideFiles) {
        const QString path = in.program_folder + QLatin1Char('/') + QLatin1String(name);
        if (exists(path)) {
            LanguageChoice c;
            c.file = path;
            c.source = LanguageSource::Beside;
            return c;
        }
    }
    if (const LanguageRow *row = language_row(in.option))
        return explicit_choice(in, *row, LanguageSource::Option, exists);
    if (const LanguageRow *row = language_row(in.remembered))
        return explicit_choice(in, *row, LanguageSource::Remembered, exists);
    for (const QString &ui : in.ui_languages) {
        const QString code = system_code(ui);
        if (code.isEmpty())
            continue;
        LanguageChoice c;
        c.source = LanguageSource::System;
        c.file = installed_file(in, *language_row(code), exists);
        return c; // the first language we have decides, even when its file is not installed
    }
    return LanguageChoice();
}

QStringList installed_translation_folders(const QString &program_folder)
{
    QStringList folders;
    for (const char *relative : kInstalledFolders)
        folders << QDir::cleanPath(program_folder + QLatin1Char('/') + QLatin1String(relative));
    return folders;
}

LanguageInputs language_inputs(const QString &option)
{
    LanguageInputs in;
    in.program_folder = QCoreApplication::applicationDirPath();
    in.installed_folders = installed_translation_folders(in.program_folder);
    in.option = option;
    in.remembered = remembered_language();
    in.ui_languages = QLocale::system().uiLanguages();
    return in;
}

QString remembered_language() { return QSettings().value(QLatin1String(kLanguageKey)).toString(); }

void remember_language(const QString &code) { QSettings().setValue(QLatin1String(kLanguageKey), code); }

QString translation_file(const QString &folder)
{
    for (const char *name : kBesideFiles) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

bool install_translation_file(QTranslator &translator, const QString &file)
{
    if (file.isEmpty())
        return false;
    (void)translator.load(file); // a damaged file simply leaves everything in English
    QCoreApplication::installTranslator(&translator);
    return true;
}

bool install_translation(QTranslator &translator, const QString &folder)
{
    return install_translation_file(translator, translation_file(folder));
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
    if (name.isEmpty())
        return false;
    // Qt's catalogue shipped beside ours (Windows), else the system's.
    if (!translator.load(name, QFileInfo(app_file).absolutePath())
        && !translator.load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}
