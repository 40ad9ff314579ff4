// The D2XX functions as the port calls them, wrapped at link time (--wrap=FT_*): each
// call is timed and marks its allocations as the driver's, so what the emulated adapter
// spends is kept apart from what the port and the transfer bodies spend.

#include "bench_probe.h"
#include "d2xx.h"

#include <ctime>

DriverMeter g_driver_meter;

namespace {

int64_t clock_ns(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class DriverCall
{
public:
    DriverCall()
    {
        bench_in_driver = 1;
        if (g_driver_meter.measure_cpu)
            cpu0 = clock_ns(CLOCK_THREAD_CPUTIME_ID);
        wall0 = clock_ns(CLOCK_MONOTONIC);
    }
    ~DriverCall()
    {
        g_driver_meter.wall_ns += clock_ns(CLOCK_MONOTONIC) - wall0;
        if (g_driver_meter.measure_cpu)
            g_driver_meter.cpu_ns += clock_ns(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        ++g_driver_meter.calls;
        bench_in_driver = 0;
    }
    DriverCall(const DriverCall &) = delete;
    DriverCall &operator=(const DriverCall &) = delete;

private:
    int64_t wall0 = 0;
    int64_t cpu0 = 0;
};

} // namespace

extern "C" {

FT_STATUS __real_FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read);
FT_STATUS __real_FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written);
FT_STATUS __real_FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue);
FT_STATUS __real_FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events);
FT_STATUS __real_FT_Purge(FT_HANDLE h, uint32_t mask);

FT_STATUS __wrap_FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read);
FT_STATUS __wrap_FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written);
FT_STATUS __wrap_FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue);
FT_STATUS __wrap_FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events);
FT_STATUS __wrap_FT_Purge(FT_HANDLE h, uint32_t mask);

FT_STATUS __wrap_FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    DriverCall call;
    return __real_FT_Read(h, buf, toRead, read);
}

FT_STATUS __wrap_FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    DriverCall call;
    return __real_FT_Write(h, buf, toWrite, written);
}

FT_STATUS __wrap_FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    DriverCall call;
    return __real_FT_GetQueueStatus(h, rxQueue);
}

FT_STATUS __wrap_FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events)
{
    DriverCall call;
    return __real_FT_GetStatus(h, rxQueue, txQueue, events);
}

FT_STATUS __wrap_FT_Purge(FT_HANDLE h, uint32_t mask)
{
    DriverCall call;
    return __real_FT_Purge(h, mask);
}

} // extern "C"
