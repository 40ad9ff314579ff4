#ifndef QUORIN_TRANSLATION_CHOICE_H
#define QUORIN_TRANSLATION_CHOICE_H

#include <QString>

class QTranslator;

// The translation file to use from `folder` (the executable's folder): the Japanese
// file when it exists, otherwise the Chinese one when it exists, otherwise empty.
// The user's locale plays no part: dropping a file beside the program is the switch.
QString translation_file(const QString &folder);

// Loads the chosen file into `translator` and installs it in the application. An
// unreadable file is installed all the same (it translates nothing). Returns whether
// a translator was installed.
bool install_translation(QTranslator &translator, const QString &folder);

// Qt's own translation (file dialogs, message boxes) for the chosen file of
// translation_file(): "qtbase_ja" for Japanese, "qtbase_zh_CN" for Chinese, else empty.
QString qt_translation_name(const QString &app_file);

// Loads Qt's own translation that matches `app_file` from Qt's translations folder and
// installs it. Returns whether one was loaded (Debian: package qttranslations5-l10n).
bool install_qt_translation(QTranslator &translator, const QString &app_file);

#endif
