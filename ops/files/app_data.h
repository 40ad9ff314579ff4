#ifndef QUORIN_APP_DATA_H
#define QUORIN_APP_DATA_H

// Where the program keeps its own files (lists, logs, save backups) and its settings, as the
// system's users expect them (app_data_posix.cpp, app_data_windows.cpp).

#include <QString>

// The program's data folder: $XDG_DATA_HOME/Calvetra/Drussel (~/.local/share/...) on
// Linux, %APPDATA%\Calvetra\Drussel on Windows. Needs the organisation and application
// names set.
QString app_data_folder();
// Makes QSettings keep the settings where the system's users look for them; called once
// at start, after the names are set.
void use_system_settings();

#endif
