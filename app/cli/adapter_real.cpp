// quorin-cli: libftdi finds the adapters itself.
#include "adapter_session.h"

#include "adapter_choice.h"

#include <QSettings>

const char *cli_program_name() { return "quorin-cli"; }

bool prepare_adapter(QString *) { return true; }

bool release_adapter(QString *) { return true; }

QByteArray remembered_adapter()
{
    return QSettings().value(QLatin1String(kAdapterSettingKey)).toByteArray();
}

QStringList session_files() { return QStringList(); }
