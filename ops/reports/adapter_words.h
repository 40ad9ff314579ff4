#ifndef QUORIN_ADAPTER_WORDS_H
#define QUORIN_ADAPTER_WORDS_H

// What the front ends say when the driver or the adapter cannot be used. The driver's
// own problem is the same everywhere; what to do about a refused adapter depends on the
// system (adapter_words_posix.cpp, adapter_words_windows.cpp).

#include <QString>

#include <cstdint>

// Why the D2XX driver cannot be used at all and what to install, translated; empty when
// it can be used.
QString driver_problem_text();
// The window's line for an adapter that is listed but could not be opened.
QString refused_adapter_text();
// The command line's hint for the same case.
QString refused_adapter_hint();
// The bus and device number a listed adapter's location stands for, where it stands for them
// (libftdi and the emulated adapter pack the bus above the device address); false with FTDI's
// driver on Windows, whose location id names the hub ports instead.
bool bus_and_device(uint32_t location, int *bus, int *device);

#endif
