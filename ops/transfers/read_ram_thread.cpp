#include "read_ram_thread.h"

#include "dump_digest.h"
#include "result_codes.h"
#include "run_report.h"
#include "transfers.h"
#include "atomic_output.h"
#include "worker_support.h"

ReadRamThread::~ReadRamThread() = default;

void ReadRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void ReadRamThread::run()
{
    static uint8_t buffer[kBankSize]; // one per worker kind, reused by every run
    DumpDigest digest;
    TransferRecord record;
    record.digest = &digest;
    run_file_worker(
        this, file, [&] { return read_save(port, file, profile, buffer, worker_hooks(this), &record); },
        [&](int code, qint64 elapsed, QStringList *lines) {
            code = finish_read_report(code, false, digest, record, elapsed, QStringList(), lines);
            const QString order = save_order_line(SaveLayout::Adapter, profile.save_size);
            if (code == kResultSuccess && !order.isEmpty())
                *lines << order;
            return code;
        },
        output.get());
    output.reset(); // a later run that is handed a plain file must not take it for this one's
}
