// A build without minizip (the Windows cross build): .zip lists are named, not read.
#include "zip_lists.h"

#include <QCoreApplication>

bool zip_lists_supported() { return false; }

bool read_zip_lists(const QByteArray &, qint64, const ZipMemberFn &, QString *problem)
{
    *problem = QCoreApplication::translate("Gui", "this build does not read .zip files; unpack the lists into the "
                                                  "folder");
    return false;
}
