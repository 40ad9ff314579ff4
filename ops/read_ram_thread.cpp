#include "read_ram_thread.h"

#include "dump_digest.h"
#include "result_codes.h"
#include "run_report.h"
#include "transfers.h"
#include "worker_support.h"

#include <QElapsedTimer>

void ReadRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void ReadRamThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, file);
        emit error(kResultFileOpen);
        return;
    }
    static uint8_t buffer[kBankSize]; // one per worker kind, reused by every run
    DumpDigest digest;
    TransferRecord record;
    record.digest = &digest;
    QElapsedTimer clock;
    clock.start();
    int code = read_save(port, file, profile, buffer, worker_hooks(this), &record);
    file_errno = file_error_reason(code);
    const qint64 elapsed = clock.elapsed();
    close_port_and_file(port, file);
    QStringList lines;
    code = finish_read_report(code, false, digest, record, elapsed, QStringList(), &lines);
    if (!lines.isEmpty())
        emit report(lines);
    emit error(code);
}
