#include "app_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace
{

// %APPDATA% (the roaming application data folder), as the user's session names it.
QString roaming_folder()
{
    const QString env = qEnvironmentVariable("APPDATA");
    if (!env.isEmpty())
        return QDir::fromNativeSeparators(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

QString app_data_folder()
{
    // Tests put Qt's folders aside (QStandardPaths' test mode); they are followed here too.
    if (QStandardPaths::isTestModeEnabled())
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // As Qt joins them: an empty name adds no level.
    QString folder = roaming_folder();
    for (const QString &part : {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
        if (!part.isEmpty())
            folder += QLatin1Char('/') + part;
    }
    return folder;
}

// An INI file beside the program's other files (%APPDATA%\Calvetra\Drussel.ini) rather than
// the registry: it goes with the user's profile, a user can read it, and nothing is left
// in the registry when the program is removed.
void use_system_settings()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, roaming_folder());
}
