#include "transfers.h"

#include "abstract_port.h"
#include "commands.h"
#include "result_codes.h"

namespace {

// The adapter answers one byte when the chip erase is done; each read waits up to
// the port's 2 s timeout. 300 silent reads (about ten minutes) is far beyond the
// slowest chip erase, so the adapter is taken to be gone.
constexpr int kEraseWaitReads = 300;
constexpr int kEraseProgressStep = 2;
constexpr int kEraseProgressMax = 100;

// Banks are numbered so that the cartridge's last bank is 255.
constexpr int kBankCount = 256;

bool all_erased(const uint8_t *block)
{
    for (int i = 0; i < kBlockSize; ++i) {
        if (block[i] != 0xFF)
            return false;
    }
    return true;
}

} // namespace

int erase_flash_chip(AbstractPort *port, const TransferHooks &hooks)
{
    // A started erase cannot be stopped on the chip, so cancel is not looked at.
    cmd_erase_flash(port);
    int clock = 0;
    for (int silent = 0; read_ack(port) == 0;) {
        hooks.report(clock, kEraseProgressMax);
        clock += kEraseProgressStep;
        if (++silent >= kEraseWaitReads)
            return kResultTimeout;
    }
    hooks.report(kEraseProgressMax, kEraseProgressMax);
    return kResultSuccess;
}

int program_flash(AbstractPort *port, FILE *file, int32_t flash_size, bool use_alt_program,
                  const TransferHooks &hooks)
{
    cmd_cart_init(port);

    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size > flash_size)
        return kResultFileOpen;
    // Only whole banks can be placed at the top of the bank space; a ragged image
    // would end part-way through a bank with the chip half programmed.
    if (size % kBankSize != 0)
        return kResultBadFileSize;

    const int total = static_cast<int>(size);
    uint8_t block[kBlockSize];
    int bank = kBankCount - total / kBankSize;
    for (int base = 0; base < total; base += kBankSize, ++bank) {
        cmd_write_register(port, kRegRomBank1, static_cast<uint8_t>(bank));
        for (int offset = 0; offset < kBankSize; offset += kBlockSize) {
            if (std::fread(block, 1, kBlockSize, file) < std::size_t(kBlockSize))
                return kResultFileTransfer;
            // An erased chip already holds 0xFF, so such blocks cost no traffic.
            if (!all_erased(block)) {
                const uint32_t address = kRomWindow1 + uint32_t(offset);
                const int acked = use_alt_program ? cmd_program_block_alt(port, address, block, kBlockSize)
                                                  : cmd_program_block(port, address, block, kBlockSize);
                if (acked == 0)
                    return kResultDeviceTransfer;
            }
            hooks.report(base + offset, total);
            if (hooks.canceled())
                return kResultCanceled;
        }
    }

    hooks.report(kBankCount, kBankCount);
    return kResultSuccess;
}
