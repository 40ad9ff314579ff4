#ifndef QUORIN_PLATFORM_TEXT_H
#define QUORIN_PLATFORM_TEXT_H

#include <QString>

// The About dialog's first line names the system this build is for (translated, "About").
QString about_program_line();

#endif
