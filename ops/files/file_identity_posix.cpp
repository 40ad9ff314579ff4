#include "file_identity.h"

#include <QFile>

#include <sys/stat.h>

bool identify_file(const QString &path, FileIdentity *id)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id->volume = uint64_t(st.st_dev);
    id->index = uint64_t(st.st_ino);
    return true;
}

bool same_new_name(const QString &a, const QString &b)
{
    return a == b;
}

bool is_device_name(const QString &)
{
    return false;
}
