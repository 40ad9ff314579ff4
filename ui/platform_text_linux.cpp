#include "platform_text.h"

#include <QCoreApplication>

QString about_program_line() { return QCoreApplication::translate("About", "Quorin Cartridge dumper for Linux "); }
