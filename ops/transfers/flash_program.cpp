#include "transfers.h"

#include "abstract_port.h"
#include "commands.h"
#include "guarded_link.h"
#include "result_codes.h"

#include <cstring>
#include <vector>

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

namespace {

// Reads back every bank the image covers through the window at 0x20000 (as a dump does)
// and compares it with the file from its start.
int verify_flash(GuardedLink &link, FILE *file, int total, uint8_t *buffer64k, const TransferHooks &hooks,
                 Mismatch *mismatch)
{
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return kResultFileTransfer;
    std::vector<uint8_t> expected_buf(kBankSize); // once per run, not per block
    uint8_t *expected = expected_buf.data();
    int bank = kBankCount - total / kBankSize;
    for (int base = 0; base < total; base += kBankSize, ++bank) {
        if (!link.select(kRegRomBank0, static_cast<uint8_t>(bank))
            || !link.read(kCmdReadRom, kRomWindow0, buffer64k, kBankSize))
            return kResultDeviceTransfer;
        if (std::fread(expected, 1, kBankSize, file) < std::size_t(kBankSize))
            return kResultFileTransfer;
        if (std::memcmp(expected, buffer64k, kBankSize) != 0) {
            int i = 0;
            while (expected[i] == buffer64k[i])
                ++i;
            mismatch->found = true;
            mismatch->offset = base + i;
            mismatch->expected = expected[i];
            mismatch->actual = buffer64k[i];
            return kResultVerifyFailed;
        }
        hooks.report(base + kBankSize, total);
        if (hooks.canceled())
            return kResultCanceled;
    }
    return kResultSuccess;
}

} // namespace

int program_flash(AbstractPort *port, FILE *file, int32_t flash_size, bool use_alt_program,
                  const TransferHooks &hooks, TransferRecord *record, bool verify)
{
    GuardedLink link(port);
    auto finish = [&](int code) {
        if (record)
            record->retries = link.retries();
        return code;
    };
    if (!link.init())
        return finish(kResultDeviceTransfer);

    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size > flash_size)
        return finish(kResultFileOpen);
    // Only whole banks can be placed at the top of the bank space; a ragged image
    // would end part-way through a bank with the chip half programmed.
    if (size % kBankSize != 0)
        return finish(kResultBadFileSize);

    const int total = static_cast<int>(size);
    const PhaseHooks program_phase{&hooks, 0, 2, PhaseName::Write, 1, 2};
    const TransferHooks program_hooks = verify ? phase_hooks(program_phase) : hooks;
    const uint8_t command = use_alt_program ? kCmdProgramBlockAlt : kCmdProgramBlock;
    uint8_t block[kBlockSize];
    int bank = kBankCount - total / kBankSize;
    for (int base = 0; base < total; base += kBankSize, ++bank) {
        if (!link.select(kRegRomBank1, static_cast<uint8_t>(bank)))
            return finish(kResultDeviceTransfer);
        for (int offset = 0; offset < kBankSize; offset += kBlockSize) {
            if (std::fread(block, 1, kBlockSize, file) < std::size_t(kBlockSize))
                return finish(kResultFileTransfer);
            // An erased chip already holds 0xFF, so such blocks cost no traffic; the
            // read-back still checks that they are 0xFF.
            const bool sent = !all_erased(block);
            if (sent && record)
                record->cartridge_changed = true;
            if (sent && !link.write(command, kRomWindow1 + uint32_t(offset), block, kBlockSize))
                return finish(kResultDeviceTransfer);
            program_hooks.report(base + offset, total);
            if (program_hooks.canceled())
                return finish(kResultCanceled);
        }
    }

    if (record)
        record->all_written = true;
    if (verify && total > 0) {
        std::vector<uint8_t> readback(kBankSize);
        const PhaseHooks verify_phase{&hooks, 1, 2, PhaseName::Verify, 2, 2};
        Mismatch mismatch;
        const int code = verify_flash(link, file, total, readback.data(), phase_hooks(verify_phase), &mismatch);
        if (record) {
            record->mismatch = mismatch;
            record->verified = code == kResultSuccess;
        }
        if (code != kResultSuccess)
            return finish(code);
    } else if (verify && record) {
        record->verified = true; // nothing to compare in an empty image
    }

    // In bytes, as every report: what the bar spans, program and read-back.
    const int whole = verify ? 2 * total : total;
    hooks.report(whole, whole);
    return finish(kResultSuccess);
}
