// save read and save write: the cartridge's save memory to and from a file.
#include "atomic_output.h"
#include "cart_info.h"
#include "cli_output.h"
#include "cli_support.h"
#include "cli_commands.h"
#include "adapter_session.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "result_codes.h"
#include "run_outcome.h"
#include "run_report.h"
#include "save_backup.h"
#include "transfers.h"
#include "usb_port.h"
#include "worker_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonValue>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct SizeName {
    const char *name;
    int32_t bytes;
};
const SizeName kSaveSizes[] = {
    {"8K", 0x2000}, {"32K", 0x8000}, {"64K", 0x10000}, {"128K", 0x20000}, {"256K", 0x40000}, {"512K", 0x80000},
    {"1M", 0x100000},
};

// -1 for a size that no save memory has: neither a name of the table nor its byte count.
int32_t save_size_named(const QString &name)
{
    bool ok = false;
    const qlonglong bytes = name.toLongLong(&ok);
    for (const SizeName &s : kSaveSizes) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0 || (ok && bytes == s.bytes))
            return s.bytes;
    }
    return -1;
}

// The profile from --size/--type, the rest from the cartridge's footer.
bool save_profile(CliContext &c, CartProfile *profile, int *exit)
{
    if (c.args.size.isEmpty() || c.args.type.isEmpty()) {
        CartInfo info;
        if (!query_cartridge(c, &info, exit))
            return false;
        profile->save_size = info.decoded.save_size;
        profile->save_type = info.decoded.save_type;
    }
    if (!c.args.size.isEmpty()) {
        profile->save_size = save_size_named(c.args.size);
        if (profile->save_size < 0) {
            *exit = c.out.fail(kExitUsage, QStringLiteral("unknown save size '%1'").arg(c.args.size),
                               QStringLiteral("use 8K, 32K, 64K, 128K, 256K, 512K or 1M (or its byte count)"));
            return false;
        }
    }
    if (!c.args.type.isEmpty()) {
        profile->save_type = save_type_named(c.args.type);
        if (profile->save_type < 0) {
            *exit = c.out.fail(kExitUsage, QStringLiteral("unknown save type '%1'").arg(c.args.type),
                               QStringLiteral("use sram or eeprom"));
            return false;
        }
    }
    const Refusal refusal = check_save_profile(*profile);
    if (refusal.refused()) {
        QString todo = QStringLiteral("pass --size and --type when the footer does not tell them");
        if (profile->save_type == kSaveEeprom)
            todo = !c.args.type.isEmpty()
                       ? QStringLiteral("--type %1 was given; this adapter reaches SRAM saves only").arg(c.args.type)
                       : QStringLiteral("the cartridge's footer says its save is an EEPROM; this adapter reaches SRAM "
                                        "saves only");
        *exit = refuse(c, refusal, todo);
        return false;
    }
    return true;
}

int transfer_failure(CliContext &c, int code, int file_errno, const QString &detail = QString(),
                     const QString &todo = QString())
{
    if (code == kResultDeviceOpen)
        return adapter_failure(c, code);
    QString why = detail;
    if (file_errno)
        why = QString::fromLocal8Bit(std::strerror(file_errno)) + (why.isEmpty() ? QString() : QStringLiteral(". ") + why);
    return c.out.fail_result(code, why, todo);
}

} // namespace

int run_save_read(CliContext &c)
{
    int exit = kExitOk;
    CartProfile profile;
    if (!save_profile(c, &profile, &exit))
        return exit;
    const QString path = with_save_suffix(c.args.file);
    if (!may_write(c, path, &exit))
        return exit;
    AtomicOutput output(path);
    if (!output.open())
        return c.out.fail(kExitFile, QStringLiteral("cannot create %1 (%2)").arg(path, output.error()),
                          QStringLiteral("check the path and the folder's permissions"));
    USBPortWin port;
    if (!open_port(c, port, &exit))
        return exit;
    c.out.set(QStringLiteral("file"), path);
    c.out.say(gui_text("Reading data from RAM to file:") + QLatin1Char(' ') + path);
    static uint8_t buffer[kBankSize];
    DumpDigest digest;
    TransferRecord record;
    record.digest = &digest;
    c.progress.start(QStringLiteral("save read"), ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    int code = read_save(&port, output.stream(), profile, buffer, c.progress.hooks(interrupt_flag()), &record);
    int file_errno = file_error_reason(code, output.stream());
    const qint64 elapsed = clock.elapsed();
    c.progress.finish();
    port.close();
    if (code == kResultSuccess && !output.commit()) {
        code = kResultFileTransfer;
        file_errno = output.error_number();
    }
    output.discard();
    QStringList lines;
    code = finish_read_report(code, false, digest, record, elapsed, known_dump_dirs(c.args), &lines);
    c.out.say(lines);
    if (code != kResultSuccess)
        return transfer_failure(c, code, file_errno, output_untouched_line(path));
    put_timing(c.out, elapsed, profile.save_size);
    QString error;
    put_facts(c.out, file_report(path, DumpKind::Save, QStringList(), &error));
    return kExitOk;
}

int run_save_write(CliContext &c)
{
    int exit = kExitOk;
    // What can be told without the adapter is told first (a missing file, a device).
    InputFile early = open_input(c.args.file, 0x1000000);
    early.close();
    if (early.code == kResultFileOpen)
        return c.out.fail(kExitFile, early.problem, QStringLiteral("nothing was changed on the cartridge"));
    CartProfile profile;
    if (!save_profile(c, &profile, &exit))
        return exit;
    // The file is checked whole before the backup or any write.
    InputFile input = open_save_file(c.args.file, profile);
    if (!input.ok())
        return c.out.fail(input.code == kResultBadFileSize ? kExitUsage : kExitFile, input.problem,
                          QStringLiteral("nothing was changed on the cartridge"));
    FILE *file = input.file;
    std::unique_ptr<AtomicOutput> backup;
    QString backup_path;
    if (!c.args.no_backup) {
        QString why;
        backup_path = new_save_backup_path(&why);
        if (why.isEmpty()) {
            backup.reset(new AtomicOutput(backup_path));
            if (!backup->open())
                why = QStringLiteral("cannot create %1 (%2)").arg(backup_path, backup->error());
        }
        if (!why.isEmpty()) {
            input.close();
            return c.out.fail(kExitFile, why, QStringLiteral("pass --no-backup to write without a backup"));
        }
        c.out.set(QStringLiteral("backup"), backup_path);
        c.out.say(gui_text("Backing up the save memory first to:") + QLatin1Char(' ') + backup_path);
    }
    USBPortWin port;
    if (!open_port(c, port, &exit)) {
        input.close();
        return exit;
    }
    c.out.set(QStringLiteral("file"), c.args.file);
    c.out.say(gui_text("Writing data to RAM from file:") + QLatin1Char(' ') + c.args.file);
    static uint8_t buffer[kBankSize];
    TransferRecord record;
    c.progress.start(QStringLiteral("save write"), ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    // The backup is put in place before the first block goes out.
    int code = backup ? write_save_with_backup(&port, file, *backup, profile, buffer, c.progress.hooks(interrupt_flag()),
                                               &record)
                      : write_save_checked(&port, file, nullptr, profile, buffer, c.progress.hooks(interrupt_flag()),
                                           &record);
    int file_errno = code == kResultBackupFailed ? errno : file_error_reason(code, file);
    const qint64 elapsed = clock.elapsed();
    c.progress.finish();
    port.close();
    input.close();
    // A backup that is not whole must not lie in the folder looking like a good one.
    bool backup_kept = false;
    if (backup) {
        // Put in place before the first block; one that is not complete goes.
        backup_kept = record.backup_complete;
        if (record.backup_unsettled)
            file_errno = 0; // no system call failed: the reads never agreed
        if (!backup->error().isEmpty())
            file_errno = backup->error_number();
        if (code == kResultBackupFailed)
            c.out.say(QStringLiteral("The save backup %1 could not be completed (%2) and was removed.")
                          .arg(backup_path, !backup->error().isEmpty() ? backup->error()
                                            : file_errno         ? QString::fromLocal8Bit(std::strerror(file_errno))
                                                                 : QStringLiteral("its reads never agreed")));
        backup->discard();
        if (!backup_kept)
            c.out.set(QStringLiteral("backup"), QJsonValue());
    }
    c.out.say(write_report_lines(code, record, elapsed, profile.save_size));
    c.out.set(QStringLiteral("verified"), record.verified);
    c.out.set(QStringLiteral("retries"), record.retries);
    if (code != kResultSuccess) {
        const SaveWriteOutcome outcome = save_write_outcome(code, record, backup_kept ? backup_path : QString(),
                                                                QString::fromLatin1(cli_program_name()));
        return transfer_failure(c, code, file_errno, outcome.state, outcome.todo);
    }
    put_timing(c.out, elapsed, profile.save_size);
    return kExitOk;
}
