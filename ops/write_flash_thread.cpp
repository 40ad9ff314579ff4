#include "write_flash_thread.h"

#include "result_codes.h"
#include "run_report.h"
#include "transfers.h"
#include "worker_support.h"

#include <QElapsedTimer>

void WriteFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteFlashThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, file);
        emit error(kResultFileOpen);
        return;
    }
    TransferRecord record;
    QElapsedTimer clock;
    clock.start();
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    const int code = program_flash(port, file, flash_size, use_alt_program, worker_hooks(this), &record, verify);
    file_errno = file_error_reason(code);
    const qint64 elapsed = clock.elapsed();
    close_port_and_file(port, file);
    const QStringList lines = write_report_lines(code, record, elapsed, bytes);
    if (!lines.isEmpty())
        emit report(lines);
    emit error(code);
}
