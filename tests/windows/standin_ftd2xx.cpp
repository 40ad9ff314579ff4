// A stand-in for FTDI's ftd2xx.dll: the D2XX functions over the emulated adapter with the
// demo cartridge, so that the Windows backend's loader is tried against a real DLL here.
// QUORIN_STANDIN_INSTANT=1 lets the line's time pass on the adapter's virtual clock;
// QUORIN_STANDIN_HELD=1 lists the adapter but refuses to open it.

#include "emulated_adapter.h"

#include <cstdlib>
#include <cstring>

namespace {

bool set(const char *name)
{
    const char *value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

struct Start {
    Start()
    {
        if (set("QUORIN_STANDIN_INSTANT"))
            sim::adapter().set_line_mode(sim::LineMode::Virtual);
        // Listed, but held by another program (its COM port open in a terminal, say).
        if (set("QUORIN_STANDIN_HELD"))
            sim::adapter().faults().refuse_open = true;
    }
};
const Start start;

} // namespace
