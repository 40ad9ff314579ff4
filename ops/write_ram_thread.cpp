#include "write_ram_thread.h"

#include "result_codes.h"
#include "run_report.h"
#include "transfers.h"
#include "worker_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

void WriteRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteRamThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, backup);
        close_port_and_file(nullptr, file);
        emit error(kResultFileOpen);
        return;
    }
    static uint8_t buffer[kBankSize]; // for the backup and the read-back
    TransferRecord record;
    QElapsedTimer clock;
    clock.start();
    int code = write_save_checked(port, file, backup, profile, buffer, worker_hooks(this), &record);
    file_errno = file_error_reason(code);
    const qint64 elapsed = clock.elapsed();
    const bool had_backup = backup != nullptr;
    const bool backup_closed = !backup || std::fclose(backup) == 0;
    backup = nullptr;
    close_port_and_file(port, file);
    QStringList lines = write_report_lines(code, record, elapsed, profile.save_size);
    if (had_backup && (!record.backup_complete || !backup_closed)) {
        // A partial backup would look like a good one in the folder later on.
        QFile::remove(backup_path);
        if (record.backup_complete)
            lines << QCoreApplication::translate("Gui", "The save backup could not be closed and was removed.");
    }
    if (!lines.isEmpty())
        emit report(lines);
    emit error(code);
}
