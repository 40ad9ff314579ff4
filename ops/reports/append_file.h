#ifndef QUORIN_APPEND_FILE_H
#define QUORIN_APPEND_FILE_H

// A file opened so that every write lands at its end in one piece, whoever else appends to
// it at the same time (append_file_posix.cpp: O_APPEND; append_file_windows.cpp: a handle
// with append access only, which Windows moves to the end in the same step as the write).

#include <QFile>
#include <QString>

// Opens or creates `path` for appending, unbuffered; false with file.errorString() set.
bool open_for_append(QFile &file, const QString &path);

#endif
