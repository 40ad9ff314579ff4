#ifndef QUORIN_SAVE_BACKUP_H
#define QUORIN_SAVE_BACKUP_H

#include <QString>

// The folder the save backups go to: "save-backups" in the application data folder.
QString save_backup_dir();

// A path for a new backup, named by the date and time and never that of an existing
// file. When the folder cannot be created, `why` says so (and the path is still given).
QString new_save_backup_path(QString *why);

#endif
