// What the two parts of bench/libftdi_bench share (libftdi_bench.cpp, libftdi_bench_realtime.cpp).
#ifndef QUORIN_BENCH_LIBFTDI_BENCH_H
#define QUORIN_BENCH_LIBFTDI_BENCH_H

#include <cstdint>
#include <vector>

namespace libftdibench {

int64_t thread_cpu_ns();
int64_t wall_ns();
// Thread CPU time spent inside the wrapped D2XX calls so far.
int64_t driver_cpu_ns();
// Reply latencies of the reads that waited (see __wrap_FT_Read), collected while on.
void collect_latency(bool on);
std::vector<double> latencies_us();
// The wall-clock section; returns the number of targets missed or transfers gone wrong.
int run_realtime();

} // namespace libftdibench

#endif
