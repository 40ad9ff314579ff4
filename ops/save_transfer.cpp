#include "transfers.h"

#include "abstract_port.h"
#include "commands.h"
#include "result_codes.h"

namespace {

// Save memory is banked at 0xC0001. The bank count is subtracted from 63 (not 64),
// so whole-bank saves end at bank 62 and anything smaller than a bank sits in 63.
constexpr int kSaveTopBank = 63;

// Saves smaller than a bank are read in pieces of at most this size.
constexpr int kSavePiece = 512;

int first_save_bank(int32_t save_size) { return kSaveTopBank - save_size / kBankSize; }

bool fits_in_one_bank(int32_t save_size) { return save_size > 0 && save_size < kBankSize; }

} // namespace

int read_save(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
              const TransferHooks &hooks)
{
    const int32_t n = profile.save_size;
    cmd_cart_init(port);
    int bank = first_save_bank(n);

    if (fits_in_one_bank(n)) {
        // Exactly n bytes from the start of the window; progress counts before each piece.
        cmd_write_register(port, kRegSaveBank, static_cast<uint8_t>(bank));
        for (int32_t offset = 0; offset < n; offset += kSavePiece) {
            const int piece = n - offset < kSavePiece ? n - offset : kSavePiece;
            if (cmd_read_ram(port, kSaveWindow + uint32_t(offset), buffer64k, piece) < piece)
                return kResultDeviceTransfer;
            if (std::fwrite(buffer64k, 1, std::size_t(piece), file) < std::size_t(piece))
                return kResultFileTransfer;
            hooks.report(offset, n);
            if (hooks.canceled())
                return kResultCanceled;
        }
    } else if (n > 0) {
        // Whole banks, one read each; progress counts the bank just done.
        for (int32_t done = 0; done < n; ++bank) {
            cmd_write_register(port, kRegSaveBank, static_cast<uint8_t>(bank));
            if (cmd_read_ram(port, kSaveWindow, buffer64k, kBankSize) < kBankSize)
                return kResultDeviceTransfer;
            if (std::fwrite(buffer64k, 1, kBankSize, file) < std::size_t(kBankSize))
                return kResultFileTransfer;
            done += kBankSize;
            hooks.report(done, n);
            if (hooks.canceled())
                return kResultCanceled;
        }
    }

    hooks.report(n, n);
    return kResultSuccess;
}

int write_save(AbstractPort *port, FILE *file, const CartProfile &profile, const TransferHooks &hooks)
{
    const int32_t n = profile.save_size;
    uint8_t block[kBlockSize];
    cmd_cart_init(port);
    int bank = first_save_bank(n);

    // One block from the file to save memory. An unacknowledged block means the
    // save memory may not hold it, so the run stops there.
    auto send = [&](uint32_t window_offset, int length) {
        if (std::fread(block, 1, std::size_t(length), file) < std::size_t(length))
            return kResultFileTransfer;
        if (cmd_write_ram(port, kSaveWindow + window_offset, block, length) == 0)
            return kResultDeviceTransfer;
        return kResultSuccess;
    };

    if (fits_in_one_bank(n)) {
        cmd_write_register(port, kRegSaveBank, static_cast<uint8_t>(bank));
        for (int32_t offset = 0; offset < n; offset += kBlockSize) {
            const int length = n - offset < kBlockSize ? n - offset : kBlockSize;
            const int code = send(uint32_t(offset), length);
            if (code != kResultSuccess)
                return code;
            hooks.report(offset, n);
            if (hooks.canceled())
                return kResultCanceled;
        }
    } else if (n > 0) {
        for (int32_t done = 0; done < n; ++bank) {
            cmd_write_register(port, kRegSaveBank, static_cast<uint8_t>(bank));
            for (int offset = 0; offset < kBankSize; offset += kBlockSize) {
                const int code = send(uint32_t(offset), kBlockSize);
                if (code != kResultSuccess)
                    return code;
                hooks.report(done, n);
                done += kBlockSize;
                if (hooks.canceled())
                    return kResultCanceled;
            }
        }
    }

    hooks.report(n, n);
    return kResultSuccess;
}
