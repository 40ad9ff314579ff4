// The backends that are built into the program (libftdi1, the emulated adapter) have no
// driver library that could be missing.
#include "d2xx.h"

extern "C" int QUORIN_LocationKind(void)
{
    return QUORIN_LOCATION_BUS_DEVICE;
}

extern "C" int QUORIN_DriverProblem(const char **detail)
{
    if (detail)
        *detail = nullptr;
    return QUORIN_DRIVER_OK;
}
