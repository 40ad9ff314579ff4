#include "flash_probe.h"

#include "abstract_port.h"
#include "commands.h"
#include "guarded_link.h"
#include "result_codes.h"

#include <QtGlobal>

namespace {

constexpr uint32_t kExact = 0xFFFFFFFFu;
constexpr uint32_t kManufacturerOnly = 0x0000FFFFu;

// JEDEC command addresses and bytes, written one byte at a time through the ROM window.
constexpr uint32_t kFlashUnlock1 = kRomWindow0 + 0xAAA;
constexpr uint32_t kFlashUnlock2 = kRomWindow0 + 0x554;
constexpr uint8_t kFlashReset = 0xF0;
constexpr uint8_t kFlashAutoselect = 0x90;

} // namespace

// Tested from the top; the Macronix row without a known device code comes after the
// exact Macronix row, and the last row catches every other chip.
const FlashModel kFlashModels[] = {
    {0x0C0C0404u, kExact, QT_TRANSLATE_NOOP("Gui", "Found Cindra (4Mbit)!"), true, 0x80000,
     ProgramCommand::Standard, "Cindra (4Mbit)", 6},
    {0xFDFD2020u, kExact, QT_TRANSLATE_NOOP("Gui", "Found Pellaxa (64Mbit)!"), true, 0x800000,
     ProgramCommand::Alt, "Pellaxa (64Mbit)", 80},
    {0x56562020u, kExact, QT_TRANSLATE_NOOP("Gui", "Found Pellaxa V3 (32Mbit)!"), true, 0x400000,
     ProgramCommand::Standard, "Pellaxa V3 (32Mbit)", 40},
    {0xA8A8C2C2u, kExact, QT_TRANSLATE_NOOP("Gui", "Found Pellaxa V3 Demo (32Mbit)!"), true, 0x400000,
     ProgramCommand::Standard, "Pellaxa V3 Demo (32Mbit)", 45},
    {0x0000C2C2u, kManufacturerOnly, QT_TRANSLATE_NOOP("Gui", "Found Pellaxa (64Mbit)!"), false, 0x800000,
     ProgramCommand::Standard, "Pellaxa (64Mbit)", 80},
    // An unknown chip: the erase is still sent; its time is that of the largest known chip.
    {0u, 0u, QT_TRANSLATE_NOOP("Gui", "Can not fount a flash cart!"), false, 0, ProgramCommand::None,
     nullptr, 80},
};
const int kFlashModelCount = int(sizeof(kFlashModels) / sizeof(kFlashModels[0]));

bool FlashProbe::blank() const
{
    for (uint8_t b : tail) {
        if (b != 0xFF)
            return false;
    }
    return true;
}

const FlashModel &find_flash_model(uint32_t flash_id)
{
    for (const FlashModel &m : kFlashModels) {
        if ((flash_id & m.id_mask) == m.flash_id)
            return m;
    }
    return kFlashModels[kFlashModelCount - 1];
}

namespace {

bool flash_write(GuardedLink &link, uint32_t address, uint8_t value)
{
    return link.write(kCmdWriteRam, address, &value, 1);
}

bool identify(GuardedLink &link, bool reset_first, FlashProbe &probe)
{
    return link.init() && link.select(kRegRomBank0, 0)
        && (!reset_first || flash_write(link, kRomWindow0, kFlashReset))
        && flash_write(link, kFlashUnlock1, 0xAA) && flash_write(link, kFlashUnlock2, 0x55)
        && flash_write(link, kFlashUnlock1, kFlashAutoselect)
        && link.read(kCmdReadRam, kRomWindow0, probe.id, int(sizeof(probe.id)))
        && flash_write(link, kRomWindow0, kFlashReset)
        && link.read(kCmdReadRom, kHeaderAddress, probe.tail, int(sizeof(probe.tail)));
}

} // namespace

FlashProbe probe_flash(AbstractPort *port, bool reset_first)
{
    FlashProbe probe;
    if (!port->open()) {
        probe.result = kResultDeviceOpen;
        return probe;
    }
    // Runs on the GUI thread: a silent adapter ends it at once rather than after every retry.
    GuardedLink link(port, true);
    probe.result = kResultDeviceTransfer;
    for (int attempt = 0; attempt <= kTransferRetries; ++attempt) {
        const int before = link.retries();
        if (!identify(link, reset_first || attempt > 0, probe))
            break;
        if (link.retries() == before) {
            probe.result = kResultSuccess;
            break;
        }
    }
    probe.retries = link.retries();
    port->close();
    return probe;
}
