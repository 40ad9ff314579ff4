#include "file_identity.h"

bool same_new_name(const QString &a, const QString &b)
{
    return a == b;
}

bool is_device_name(const QString &)
{
    return false;
}
