#include "write_ram_thread.h"

#include "run_report.h"
#include "transfers.h"
#include "worker_support.h"

#include <QCoreApplication>
#include <QFile>

void WriteRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteRamThread::run()
{
    static uint8_t buffer[kBankSize]; // for the backup and the read-back
    TransferRecord record;
    // The backup is closed after the port and the file; one that is not complete goes,
    // since a partial backup would look like a good one in the folder later on.
    auto close_backup = [&] {
        const bool closed = !backup || std::fclose(backup) == 0;
        const bool had_backup = backup != nullptr;
        backup = nullptr;
        if (had_backup && (!record.backup_complete || !closed))
            QFile::remove(backup_path);
        return had_backup && record.backup_complete && !closed;
    };
    if (!file)
        close_backup();
    run_file_worker(
        this, file,
        [&] { return write_save_checked(port, file, backup, profile, buffer, worker_hooks(this), &record); },
        [&](int code, qint64 elapsed, QStringList *lines) {
            *lines = write_report_lines(code, record, elapsed, profile.save_size);
            if (close_backup())
                *lines << QCoreApplication::translate("Gui", "The save backup could not be closed and was removed.");
            return code;
        });
}
