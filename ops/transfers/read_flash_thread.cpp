#include "read_flash_thread.h"

#include "compared_dump.h"
#include "dump_digest.h"
#include "run_report.h"
#include "transfers.h"
#include "atomic_output.h"
#include "worker_support.h"

ReadFlashThread::~ReadFlashThread() = default;

void ReadFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void ReadFlashThread::run()
{
    static uint8_t buffer[kBankSize]; // one per worker kind, reused by every run
    DumpDigest digest;
    TransferRecord record;
    record.digest = &digest;
    if (compare) {
        ComparedDump found;
        run_file_worker(
            this, file,
            [&] {
                const int code = dump_rom_compared(port, *output, profile, buffer, worker_hooks(this), &record, &found);
                file = nullptr; // the staged output's stream, settled by the comparison
                return code;
            },
            [&](int code, qint64 elapsed, QStringList *lines) {
                file_errno = found.file_errno;
                return finish_compared_report(code, found, digest, record, elapsed, dat_dirs, lines, &cancel_flag);
            });
        output.reset();
        return;
    }
    run_file_worker(
        this, file, [&] { return dump_rom(port, file, profile, buffer, worker_hooks(this), &record); },
        [&](int code, qint64 elapsed, QStringList *lines) {
            // Cancel also ends a long loading of the lists; the dump itself is in place by then.
            return finish_read_report(code, true, digest, record, elapsed, dat_dirs, lines, nullptr, &cancel_flag);
        },
        output.get());
    output.reset(); // a later run that is handed a plain file must not take it for this one's
}
