// A stand-in for FTDI's ftd2xx.dll: the D2XX functions over the emulated adapter with the
// demo cartridge, so that the Windows backend's loader is tried against a real DLL here.
// QUORIN_STANDIN_INSTANT=1 lets the line's time pass on the adapter's virtual clock.

#include "emulated_adapter.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Start {
    Start()
    {
        const char *instant = std::getenv("QUORIN_STANDIN_INSTANT");
        if (instant && std::strcmp(instant, "1") == 0)
            sim::adapter().set_line_mode(sim::LineMode::Virtual);
    }
};
const Start start;

} // namespace
