#ifndef QUORIN_TRANSLATION_CHOICE_H
#define QUORIN_TRANSLATION_CHOICE_H

#include <QString>
#include <QStringList>

#include <functional>

class QTranslator;

// Which language the programs speak, in this order:
//  1. a translation file beside the executable (Japanese before Chinese): dropping one
//     there still switches the program, whatever else is set;
//  2. an explicit choice: --lang on the command line, else the one remembered from the
//     window's Language menu ("en" means English even on a Japanese system);
//  3. the system's languages (QLocale::system().uiLanguages()), first one we have wins,
//     from the installed translations folder;
//  4. English.

// A language the programs know: its code (--lang, the setting), the file of its
// translation (nullptr: English, the texts as written) and its name in itself.
struct LanguageRow {
    const char *code;
    const char *file;
    const char *native_name; // UTF-8
};
extern const LanguageRow kLanguages[];
extern const int kLanguageCount;
// The row of `code`, or nullptr.
const LanguageRow *language_row(const QString &code);

// Where a choice came from.
enum class LanguageSource { Beside, Option, Remembered, System, None };

struct LanguageInputs {
    QString program_folder;         // the executable's folder
    QStringList installed_folders;  // searched in order for the installed translations
    QString option;                 // --lang: a code of kLanguages, or empty
    QString remembered;             // the setting: a code, "system", or empty
    QStringList ui_languages;       // the system's, most preferred first ("ja-JP", "zh-CN", …)
};

struct LanguageChoice {
    QString file; // the translation to load; empty: English
    LanguageSource source = LanguageSource::None;
    // An explicit choice whose translation was found nowhere: the code (English is used).
    QString missing;
};

// The rule above as a pure function: `exists` says whether a file is there.
LanguageChoice choose_language(const LanguageInputs &in, const std::function<bool(const QString &)> &exists);

// The inputs of this process: the executable's folder, the installed folders beside it
// (<prefix>/share/quorin/translations for <prefix>/bin, the build tree's translations folder,
// and a translations folder beside the programs, as on Windows), the system's languages, the remembered setting and `option`.
LanguageInputs language_inputs(const QString &option);
// The translations folders for a program in `program_folder`.
QStringList installed_translation_folders(const QString &program_folder);

// The window's remembered choice (QSettings "language"): a code, "system" or empty.
QString remembered_language();
void remember_language(const QString &code);

// The translation file to use from `folder` (the executable's folder): the Japanese
// file when it exists, otherwise the Chinese one when it exists, otherwise empty.
QString translation_file(const QString &folder);

// Loads the chosen file into `translator` and installs it in the application. An
// unreadable file is installed all the same (it translates nothing). Returns whether
// a translator was installed.
bool install_translation(QTranslator &translator, const QString &folder);
// The same for a chosen file (nothing for an empty one).
bool install_translation_file(QTranslator &translator, const QString &file);

// Qt's own translation (file dialogs, message boxes) for the chosen file of
// translation_file(): "qtbase_ja" for Japanese, "qtbase_zh_CN" for Chinese, else empty.
QString qt_translation_name(const QString &app_file);

// Loads Qt's own translation that matches `app_file` from Qt's translations folder and
// installs it. Returns whether one was loaded (Debian: package qttranslations5-l10n).
bool install_qt_translation(QTranslator &translator, const QString &app_file);

#endif
