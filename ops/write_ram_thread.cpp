#include "write_ram_thread.h"

#include "run_report.h"
#include "transfers.h"
#include "atomic_output.h"
#include "run_outcome.h"
#include "worker_support.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

WriteRamThread::~WriteRamThread() = default;

void WriteRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteRamThread::run()
{
    static uint8_t buffer[kBankSize]; // for the backup and the read-back
    TransferRecord record;
    // The backup is closed after the port and the file; one that is not complete goes,
    // since a partial backup would look like a good one in the folder later on.
    bool backup_kept = false;
    QString seal_reason;
    int backup_errno = 0;
    QString *seal_line = &seal_reason;
    auto close_backup = [&] {
        const bool had_backup = backup != nullptr;
        bool closed = true;
        QString seal_error;
        if (backup_output) {
            // Put in place before the first block was written; one that is not complete goes.
            closed = record.backup_complete;
            seal_error = backup_output->error();
            if (seal_error.isEmpty() && backup_errno != 0 && !record.backup_unsettled)
                seal_error = QString::fromLocal8Bit(std::strerror(backup_errno));
            backup_output->discard();
            backup_output.reset();
            if (!closed && !seal_error.isEmpty())
                *seal_line = QCoreApplication::translate("Gui", "Could not create the save backup %1: %2")
                                 .arg(backup_path, seal_error);
        } else if (backup) {
            closed = std::fclose(backup) == 0;
            if (!record.backup_complete || !closed)
                QFile::remove(backup_path);
        }
        backup = nullptr;
        backup_kept = had_backup && record.backup_complete && closed;
        return had_backup && record.backup_complete && !closed;
    };
    if (!file)
        close_backup();
    run_file_worker(
        this, file,
        [&] {
            const int code = backup_output ? write_save_with_backup(port, file, *backup_output, profile, buffer,
                                                                    phased_worker_hooks(this), &record)
                                           : write_save_checked(port, file, backup, profile, buffer,
                                                                phased_worker_hooks(this), &record);
            backup_errno = code == kResultBackupFailed ? errno : 0; // before anything else can change it
            return code;
        },
        [&](int code, qint64 elapsed, QStringList *lines) {
            *lines = write_report_lines(code, record, elapsed, profile.save_size);
            if (close_backup())
                *lines << QCoreApplication::translate("Gui", "The save backup could not be closed and was removed.");
            if (!seal_reason.isEmpty())
                lines->prepend(seal_reason);
            const QString outcome = save_write_outcome_line(code, record, backup_kept ? backup_path : QString());
            if (!outcome.isEmpty())
                *lines << outcome;
            return code;
        });
}
