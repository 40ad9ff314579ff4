#include "write_flash_thread.h"

#include "operation_checks.h"
#include "run_outcome.h"
#include "run_report.h"
#include "transfers.h"
#include "worker_support.h"

void WriteFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteFlashThread::run()
{
    TransferRecord record;
    long bytes = 0;
    run_file_worker(
        this, file,
        [&] {
            bytes = file_length(file);
            return program_flash(port, file, flash_size, use_alt_program, phased_worker_hooks(this), &record, verify);
        },
        [&](int code, qint64 elapsed, QStringList *lines) {
            *lines = write_report_lines(code, record, elapsed, bytes);
            const QString outcome = program_outcome_line(code, record);
            if (!outcome.isEmpty())
                *lines << outcome;
            return code;
        });
}
