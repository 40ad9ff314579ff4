#include "write_ram_thread.h"

#include "run_report.h"
#include "transfers.h"
#include "atomic_output.h"
#include "run_outcome.h"
#include "worker_support.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

WriteRamThread::~WriteRamThread() = default;

void WriteRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteRamThread::run()
{
    static uint8_t buffer[kBankSize]; // for the backup and the read-back
    TransferRecord record;
    int backup_errno = 0;
    // The backup was put in place before the first block (write_save_with_backup); one that
    // is not complete is dropped, so it never looks like a good one in the folder later on.
    // Gives the line saying why it could not be made, or nothing.
    auto drop_backup = [&]() -> QString {
        if (!backup_output)
            return QString();
        QString why = backup_output->error();
        if (why.isEmpty() && backup_errno != 0 && !record.backup_unsettled)
            why = QString::fromLocal8Bit(std::strerror(backup_errno));
        backup_output->discard();
        backup_output.reset();
        if (record.backup_complete || why.isEmpty())
            return QString();
        return QCoreApplication::translate("Gui", "Could not create the save backup %1: %2").arg(backup_path, why);
    };
    if (!file)
        drop_backup();
    run_file_worker(
        this, file,
        [&] {
            const int code = backup_output ? write_save_with_backup(port, file, *backup_output, profile, buffer,
                                                                    phased_worker_hooks(this), &record)
                                           : write_save_checked(port, file, nullptr, profile, buffer,
                                                                phased_worker_hooks(this), &record);
            backup_errno = code == kResultBackupFailed ? errno : 0; // before anything else can change it
            return code;
        },
        [&](int code, qint64 elapsed, QStringList *lines) {
            const bool backup_kept = backup_output && record.backup_complete;
            const QString why = drop_backup();
            *lines = write_report_lines(code, record, elapsed, profile.save_size);
            if (!why.isEmpty())
                lines->prepend(why);
            const QString outcome = save_write_outcome_line(code, record, backup_kept ? backup_path : QString());
            if (!outcome.isEmpty())
                *lines << outcome;
            return code;
        });
}
