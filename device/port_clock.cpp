/*
 * Reads whole seconds through an atomic function pointer that starts at the system clock and is
 * never null.
 */
#include "port_clock.h"

#include <atomic>
#include <ctime>

namespace {
int64_t system_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
std::atomic<SecondsClockFn> g_clock{&system_seconds};
}

int64_t port_clock_seconds() { return g_clock.load(std::memory_order_relaxed)(); }

void set_port_clock(SecondsClockFn fn)
{
    g_clock.store(fn ? fn : &system_seconds, std::memory_order_relaxed);
}
