#include "transfers.h"

#include "atomic_output.h"
#include "commands.h"
#include "dump_digest.h"
#include "guarded_link.h"
#include "result_codes.h"
#include "save_layout.h"

#include <cstring>
#include <vector>

namespace {

// Save memory is banked at 0xC0001; a file's banks run from first_save_bank() on
// (save_layout.h says where they land in the chip).

// Saves smaller than a bank are read in pieces of at most this size.
constexpr int kSavePiece = 512;

// Save memory has no checksum, so the backup takes a part only once two reads in a row
// agree; after this many reads beyond the first two it is given up.
constexpr int kBackupExtraReads = 3;

bool fits_in_one_bank(int32_t save_size) { return save_size > 0 && save_size < kBankSize; }

// Reads the whole save memory in file order and hands each piece to `take(data, offset,
// length)`, which returns a result code (kResultSuccess to go on). Progress as the save
// read reports it; the final full report is the caller's.
template <class Take>
int read_save_pieces(GuardedLink &link, const CartProfile &profile, uint8_t *buffer64k,
                     const TransferHooks &hooks, Take take)
{
    const int32_t n = profile.save_size;
    int bank = first_save_bank(n);

    if (fits_in_one_bank(n)) {
        // Exactly n bytes from the start of the window; progress counts before each piece.
        if (!link.select(kRegSaveBank, static_cast<uint8_t>(bank)))
            return kResultDeviceTransfer;
        for (int32_t offset = 0; offset < n; offset += kSavePiece) {
            const int piece = n - offset < kSavePiece ? n - offset : kSavePiece;
            if (!link.read(kCmdReadRam, kSaveWindow + uint32_t(offset), buffer64k, piece))
                return kResultDeviceTransfer;
            const int code = take(buffer64k, offset, piece);
            if (code != kResultSuccess)
                return code;
            hooks.report(offset, n);
            if (hooks.canceled())
                return kResultCanceled;
        }
    } else if (n > 0) {
        // Whole banks, one read each; progress counts the bank just done.
        for (int32_t done = 0; done < n; ++bank) {
            if (!link.select(kRegSaveBank, static_cast<uint8_t>(bank))
                || !link.read(kCmdReadRam, kSaveWindow, buffer64k, kBankSize))
                return kResultDeviceTransfer;
            const int code = take(buffer64k, done, kBankSize);
            if (code != kResultSuccess)
                return code;
            done += kBankSize;
            hooks.report(done, n);
            if (hooks.canceled())
                return kResultCanceled;
        }
    }
    return kResultSuccess;
}

// Into a file, and into the digest when there is one.
int read_save_to_file(GuardedLink &link, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
                      const TransferHooks &hooks, DumpDigest *digest)
{
    if (digest)
        digest->start(DumpKind::Save, profile.save_size);
    return read_save_pieces(link, profile, buffer64k, hooks, [&](const uint8_t *data, int32_t, int length) {
        if (std::fwrite(data, 1, std::size_t(length), file) < std::size_t(length))
            return int(kResultFileTransfer);
        if (digest)
            digest->add(data, std::size_t(length));
        return int(kResultSuccess);
    });
}

// Into memory in the adapter's order, then into the file (and the digest) in `layout`'s: a
// save is at most 1 MiB, and the order can only be changed once every bank is in.
int read_save_in_layout(GuardedLink &link, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
                        const TransferHooks &hooks, DumpDigest *digest, SaveLayout layout)
{
    const int32_t n = profile.save_size;
    std::vector<uint8_t> adapter_order(static_cast<std::size_t>(n));
    const int code = read_save_pieces(link, profile, buffer64k, hooks, [&](const uint8_t *data, int32_t offset, int length) {
        std::memcpy(adapter_order.data() + offset, data, std::size_t(length));
        return int(kResultSuccess);
    });
    if (code != kResultSuccess)
        return code;
    std::vector<uint8_t> out(static_cast<std::size_t>(n));
    if (!convert_save_layout(adapter_order.data(), out.data(), n, SaveLayout::Adapter, layout))
        return kResultBadFileSize;
    if (digest) {
        digest->start(DumpKind::Save, n);
        digest->add(out.data(), out.size());
    }
    if (std::fwrite(out.data(), 1, out.size(), file) < out.size())
        return kResultFileTransfer;
    return kResultSuccess;
}

// One part of the backup from the selected bank into `dest`: a whole bank in one read, or
// a save smaller than a bank in pieces. `got(bytes)` after each read.
template <class Got>
bool read_backup_part(GuardedLink &link, uint8_t *dest, int length, Got got)
{
    const int piece = length < kBankSize ? kSavePiece : kBankSize;
    for (int at = 0; at < length; at += piece) {
        const int n = length - at < piece ? length - at : piece;
        if (!link.read(kCmdReadRam, kSaveWindow + uint32_t(at), dest + at, n))
            return false;
        got(at + n);
    }
    return true;
}

// The save memory into `backup`, part by part (a bank, or all of a smaller save): each part
// is read until two reads in a row agree, and only the agreed bytes go to the file. Every
// byte is read at least twice, so progress runs over twice the save size; the extra reads
// add nothing to it. `record` counts them.
int back_up_save(GuardedLink &link, FILE *backup, const CartProfile &profile, uint8_t *buffer64k,
                 const TransferHooks &hooks, TransferRecord *record)
{
    const int32_t n = profile.save_size;
    if (n <= 0)
        return std::fflush(backup) == 0 ? kResultSuccess : kResultBackupFailed;
    const int part = fits_in_one_bank(n) ? int(n) : kBankSize;
    std::vector<uint8_t> earlier(std::size_t(part), 0); // the read before, once per run
    int bank = first_save_bank(n);
    for (int32_t done = 0; done < n; done += part, ++bank) {
        if (!link.select(kRegSaveBank, static_cast<uint8_t>(bank))
            || !read_backup_part(link, earlier.data(), part, [&](int got) { hooks.report(2 * done + got, 2 * n); }))
            return kResultDeviceTransfer;
        if (hooks.canceled())
            return kResultCanceled;
        for (int extra = 0;; ++extra) {
            const bool counts = extra == 0;
            if (!read_backup_part(link, buffer64k, part, [&](int got) {
                    if (counts)
                        hooks.report(2 * done + part + got, 2 * n);
                }))
                return kResultDeviceTransfer;
            if (hooks.canceled())
                return kResultCanceled;
            if (std::memcmp(earlier.data(), buffer64k, std::size_t(part)) == 0)
                break;
            if (extra == kBackupExtraReads) {
                if (record)
                    record->backup_unsettled = true;
                return kResultBackupFailed;
            }
            if (record)
                ++record->backup_rereads;
            std::memcpy(earlier.data(), buffer64k, std::size_t(part));
        }
        if (std::fwrite(buffer64k, 1, std::size_t(part), backup) < std::size_t(part))
            return kResultBackupFailed;
    }
    return std::fflush(backup) == 0 ? kResultSuccess : kResultBackupFailed;
}

int write_save_blocks(GuardedLink &link, FILE *file, const CartProfile &profile, const TransferHooks &hooks,
                      TransferRecord *record = nullptr)
{
    const int32_t n = profile.save_size;
    uint8_t block[kBlockSize];
    int bank = first_save_bank(n);

    // One block from the file to save memory. An unacknowledged block means the
    // save memory may not hold it: it is sent again, and after the retries the run stops.
    auto send = [&](uint32_t window_offset, int length) {
        if (std::fread(block, 1, std::size_t(length), file) < std::size_t(length))
            return kResultFileTransfer;
        // Changed from the first block that goes out, not before: a file that cannot be read
        // leaves the save memory as it was.
        if (record)
            record->cartridge_changed = true;
        if (!link.write(kCmdWriteRam, kSaveWindow + window_offset, block, length))
            return kResultDeviceTransfer;
        return kResultSuccess;
    };

    if (fits_in_one_bank(n)) {
        if (!link.select(kRegSaveBank, static_cast<uint8_t>(bank)))
            return kResultDeviceTransfer;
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
            if (!link.select(kRegSaveBank, static_cast<uint8_t>(bank)))
                return kResultDeviceTransfer;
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
    return kResultSuccess;
}

// Reads the save memory back and compares it with the file from its start.
int verify_save(GuardedLink &link, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
                const TransferHooks &hooks, Mismatch *mismatch)
{
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return kResultFileTransfer;
    std::vector<uint8_t> expected_buf(kBankSize); // once per run, not per block
    uint8_t *expected = expected_buf.data();
    return read_save_pieces(link, profile, buffer64k, hooks, [&](const uint8_t *data, int32_t offset, int length) {
        if (std::fread(expected, 1, std::size_t(length), file) < std::size_t(length))
            return int(kResultFileTransfer);
        if (std::memcmp(expected, data, std::size_t(length)) == 0)
            return int(kResultSuccess);
        for (int i = 0; i < length; ++i) {
            if (expected[i] != data[i]) {
                mismatch->found = true;
                mismatch->offset = offset + i;
                mismatch->expected = expected[i];
                mismatch->actual = data[i];
                break;
            }
        }
        return int(kResultVerifyFailed);
    });
}

} // namespace

TransferHooks phase_hooks(const PhaseHooks &phase)
{
    TransferHooks hooks;
    hooks.ctx = const_cast<PhaseHooks *>(&phase);
    hooks.progress = [](void *ctx, int ile, int max) {
        const PhaseHooks *p = static_cast<const PhaseHooks *>(ctx);
        if (p->step > 0)
            p->outer->report_phase({p->step, p->steps, p->name, ile, max});
        const int64_t whole = int64_t(max) * p->count;
        const int64_t at = int64_t(max) * p->index + ile;
        p->outer->report(int(at), int(whole));
    };
    hooks.cancel = phase.outer->cancel;
    return hooks;
}

int read_save(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
              const TransferHooks &hooks, TransferRecord *record, SaveLayout layout)
{
    GuardedLink link(port);
    DumpDigest *digest = record ? record->digest : nullptr;
    const bool reorder = layout != SaveLayout::Adapter && save_bank_count(profile.save_size) > 1;
    int code = !link.init() ? int(kResultDeviceTransfer)
               : reorder    ? read_save_in_layout(link, file, profile, buffer64k, hooks, digest, layout)
                            : read_save_to_file(link, file, profile, buffer64k, hooks, digest);
    if (code == kResultSuccess)
        hooks.report(profile.save_size, profile.save_size);
    if (record)
        record->retries = link.retries();
    return code;
}

int write_save(AbstractPort *port, FILE *file, const CartProfile &profile, const TransferHooks &hooks,
               TransferRecord *record)
{
    GuardedLink link(port);
    int code = link.init() ? write_save_blocks(link, file, profile, hooks) : int(kResultDeviceTransfer);
    if (code == kResultSuccess)
        hooks.report(profile.save_size, profile.save_size);
    if (record)
        record->retries = link.retries();
    return code;
}

namespace {

// The checked save write; `seal`, when given, must put the finished backup in place before
// the first block is written (false: the run ends with kResultBackupFailed, nothing written).
template <class Seal>
int write_save_sealed(AbstractPort *port, FILE *file, FILE *backup, const CartProfile &profile, uint8_t *buffer64k,
                      const TransferHooks &hooks, TransferRecord *record, Seal seal)
{
    GuardedLink link(port);
    // The bar in equal parts of the save size: the backup reads everything twice and takes
    // two of them, the write and the read-back one each.
    const int parts = backup ? 4 : 2;
    const int steps = backup ? 3 : 2; // backup, write, read-back
    auto run = [&]() -> int {
        if (!link.init())
            return kResultDeviceTransfer;
        if (backup) {
            // Reported against twice the save size: phase 0 of 2 is the first half of the bar.
            const PhaseHooks p{&hooks, 0, 2, PhaseName::Backup, 1, steps};
            const int code = back_up_save(link, backup, profile, buffer64k, phase_hooks(p), record);
            if (code != kResultSuccess)
                return code;
            if (!seal())
                return kResultBackupFailed;
            if (record)
                record->backup_complete = true;
        }
        {
            const PhaseHooks p{&hooks, parts - 2, parts, PhaseName::Write, steps - 1, steps};
            const int code = write_save_blocks(link, file, profile, phase_hooks(p), record);
            if (code != kResultSuccess)
                return code;
            if (record)
                record->all_written = true;
        }
        const PhaseHooks p{&hooks, parts - 1, parts, PhaseName::Verify, steps, steps};
        Mismatch mismatch;
        const int code = verify_save(link, file, profile, buffer64k, phase_hooks(p), &mismatch);
        if (record) {
            record->mismatch = mismatch;
            record->verified = code == kResultSuccess;
        }
        return code;
    };
    const int code = run();
    if (code == kResultSuccess) {
        const int whole = profile.save_size * parts;
        hooks.report(whole, whole);
    }
    if (record)
        record->retries = link.retries();
    return code;
}

} // namespace

int write_save_checked(AbstractPort *port, FILE *file, FILE *backup, const CartProfile &profile,
                       uint8_t *buffer64k, const TransferHooks &hooks, TransferRecord *record)
{
    return write_save_sealed(port, file, backup, profile, buffer64k, hooks, record, [] { return true; });
}

int write_save_with_backup(AbstractPort *port, FILE *file, AtomicOutput &backup, const CartProfile &profile,
                           uint8_t *buffer64k, const TransferHooks &hooks, TransferRecord *record)
{
    return write_save_sealed(port, file, backup.stream(), profile, buffer64k, hooks, record,
                             [&] { return backup.commit(); });
}
