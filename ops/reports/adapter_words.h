#ifndef QUORIN_ADAPTER_WORDS_H
#define QUORIN_ADAPTER_WORDS_H

// What the front ends say when the driver or the adapter cannot be used. The driver's
// own problem is the same everywhere; what to do about a refused adapter depends on the
// system (adapter_words_posix.cpp, adapter_words_windows.cpp).

#include <QString>

// Why the D2XX driver cannot be used at all and what to install, translated; empty when
// it can be used.
QString driver_problem_text();
// The window's line for an adapter that is listed but could not be opened.
QString refused_adapter_text();
// The command line's hint for the same case.
QString refused_adapter_hint();

#endif
