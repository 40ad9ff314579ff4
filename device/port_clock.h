#ifndef QUORIN_PORT_CLOCK_H
#define QUORIN_PORT_CLOCK_H

#include <cstdint>

// The whole-second calendar clock by which the port times status bytes and
// reply frames. Substitutable so tests can run those timeouts in virtual time.
using SecondsClockFn = int64_t (*)();

int64_t port_clock_seconds();
// nullptr restores the system calendar clock.
void set_port_clock(SecondsClockFn fn);

#endif
