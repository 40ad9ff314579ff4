#include "stop_signals.h"

// A Windows window program has no console and gets no stop signals: logging off or shutting
// down reaches it as a close request, which the window answers as it answers its close button.
StopSignals::StopSignals(QObject *parent) : QObject(parent) {}
StopSignals::~StopSignals() = default;
void StopSignals::readable() {}
