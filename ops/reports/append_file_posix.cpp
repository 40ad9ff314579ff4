#include "append_file.h"

bool open_for_append(QFile &file, const QString &path)
{
    // QFile's Append is O_APPEND here.
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}
