#ifndef QUORIN_LIST_FOLDER_H
#define QUORIN_LIST_FOLDER_H

// The folder the known-dump lists are loaded from, for both front ends: the one chosen in the
// window (kept in the settings), else KnownDumps::default_dir().

#include <QString>

QString list_folder();
// Remembers `dir` as the lists folder; an empty one goes back to the default.
void remember_list_folder(const QString &dir);

// The note put in a new lists folder.
extern const char kListFolderReadme[];
extern const char kListFolderReadmeName[];

// Creates `dir` (and the folders above it) with a short README of what goes in it when it is
// missing; a folder that exists is left as it is, whatever it holds. Empty on success, else
// why it could not be made.
QString prepare_list_folder(const QString &dir);

#endif
