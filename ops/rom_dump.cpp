#include "transfers.h"

#include "abstract_port.h"
#include "commands.h"
#include "result_codes.h"

// Reads the ROM bank by bank through the window at 0x20000 into the caller's
// 64 KiB buffer. The last bank of the cartridge is 255, so a ROM of n banks
// starts at bank 256 - n and the file ends with the header.
int dump_rom(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
             const TransferHooks &hooks)
{
    const int32_t rom_size = profile.rom_size;
    cmd_cart_init(port);

    int bank = 256 - rom_size / kBankSize;
    int32_t done = 0;
    do {
        cmd_write_register(port, kRegRomBank0, static_cast<uint8_t>(bank));
        if (cmd_read_rom(port, kRomWindow0, buffer64k, kBankSize) < kBankSize)
            return kResultDeviceTransfer;
        if (std::fwrite(buffer64k, 1, kBankSize, file) < std::size_t(kBankSize))
            return kResultFileTransfer;
        done += kBankSize;
        hooks.report(done, rom_size);
        if (hooks.canceled())
            return kResultCanceled;
        ++bank;
    } while (done < rom_size);

    hooks.report(rom_size, rom_size);
    return kResultSuccess;
}
