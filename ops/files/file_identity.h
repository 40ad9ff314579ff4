#ifndef QUORIN_FILE_IDENTITY_H
#define QUORIN_FILE_IDENTITY_H

// What a name means on this system (file_identity_posix.cpp, file_identity_windows.cpp):
// whether two spellings of a new name are the same, and whether it names a device rather than
// a file. Which existing file a name is: fsys::same_existing_file (file_system.h).

#include <QString>

// Two full paths of names that do not exist yet: the same once created? (Windows' file
// names ignore case.)
bool same_new_name(const QString &a, const QString &b);
// A name the system keeps for a device whatever the folder (CON, NUL, COM1 ... on Windows,
// with any suffix): never a file to read or write. Always false elsewhere, where devices
// have names of their own that the file checks already see.
bool is_device_name(const QString &path);

#endif
