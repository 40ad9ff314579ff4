#include "app_data.h"

#include <QStandardPaths>

QString app_data_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// QSettings' own choice (~/.config/Calvetra/Drussel.conf) is the one users expect.
void use_system_settings() {}
