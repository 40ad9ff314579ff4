#ifndef QUORIN_BENCH_PROBE_H
#define QUORIN_BENCH_PROBE_H

// What the benchmark counts beneath the code it drives: heap allocations (malloc
// interposed, bench/alloc_count.c) and the time spent inside the D2XX functions
// (wrapped at link time, bench/driver_meter.cpp). The benchmark is single-threaded,
// so plain globals suffice.

#ifdef __cplusplus
#include <cstdint>
extern "C" {
#else
#include <stdint.h>
#endif

// Allocation counting: off until armed; an allocation counts as the driver's while
// a D2XX call is in progress, as ours otherwise.
extern int bench_alloc_armed;
extern int bench_in_driver;
extern uint64_t bench_allocs_ours;
extern uint64_t bench_allocs_driver;

#ifdef __cplusplus
}

struct DriverMeter {
    int64_t wall_ns = 0;      // steady clock inside the D2XX calls
    int64_t cpu_ns = 0;       // thread CPU clock inside them, only when measure_cpu
    int64_t calls = 0;
    bool measure_cpu = false; // costs two system calls per D2XX call: off for instant runs
};
extern DriverMeter g_driver_meter;
#endif

#endif
