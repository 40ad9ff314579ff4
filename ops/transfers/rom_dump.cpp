#include "transfers.h"

#include "commands.h"
#include "dump_digest.h"
#include "guarded_link.h"
#include "result_codes.h"

// Reads the ROM bank by bank through the window at 0x20000 into the caller's
// 64 KiB buffer. The last bank of the cartridge is 255, so a ROM of n banks
// starts at bank 256 - n and the file ends with the header.
int dump_rom(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
             const TransferHooks &hooks, TransferRecord *record)
{
    const int32_t rom_size = profile.rom_size;
    GuardedLink link(port);
    DumpDigest *digest = record ? record->digest : nullptr;
    auto finish = [&](int code) {
        if (record)
            record->retries = link.retries();
        return code;
    };
    if (digest)
        digest->start(DumpKind::Rom, rom_size);
    if (!link.init())
        return finish(kResultDeviceTransfer);

    int bank = 256 - rom_size / kBankSize;
    int32_t done = 0;
    do {
        if (!link.select(kRegRomBank0, static_cast<uint8_t>(bank))
            || !link.read(kCmdReadRom, kRomWindow0, buffer64k, kBankSize))
            return finish(kResultDeviceTransfer);
        if (std::fwrite(buffer64k, 1, kBankSize, file) < std::size_t(kBankSize))
            return finish(kResultFileTransfer);
        if (digest)
            digest->add(buffer64k, kBankSize);
        done += kBankSize;
        hooks.report(done, rom_size);
        if (hooks.canceled())
            return finish(kResultCanceled);
        ++bank;
    } while (done < rom_size);

    hooks.report(rom_size, rom_size);
    return finish(kResultSuccess);
}
