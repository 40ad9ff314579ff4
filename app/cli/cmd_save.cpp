// save read and save write: the cartridge's save memory to and from a file.
#include "cart_info.h"
#include "cli_output.h"
#include "cli_support.h"
#include "cli_commands.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "result_codes.h"
#include "run_report.h"
#include "save_backup.h"
#include "transfers.h"
#include "usb_port.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

struct SizeName {
    const char *name;
    int32_t bytes;
};
const SizeName kSaveSizes[] = {
    {"8K", 0x2000}, {"32K", 0x8000}, {"64K", 0x10000}, {"128K", 0x20000}, {"256K", 0x40000}, {"512K", 0x80000},
    {"1M", 0x100000},
};

struct TypeName {
    const char *name;
    int32_t type;
};
const TypeName kSaveTypes[] = {{"sram", kSaveSram}, {"eeprom", kSaveEeprom}};

// -1 for a size that is neither a name of the table nor a positive byte count.
int32_t save_size_named(const QString &name)
{
    for (const SizeName &s : kSaveSizes) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.bytes;
    }
    bool ok = false;
    const int bytes = name.toInt(&ok);
    return ok && bytes > 0 ? bytes : -1;
}

int32_t save_type_named(const QString &name)
{
    for (const TypeName &t : kSaveTypes) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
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
                               QStringLiteral("use 8K, 32K, 64K, 128K, 256K, 512K, 1M or a byte count"));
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
        *exit = refuse(c, refusal, QStringLiteral("pass --size and --type when the footer does not tell them"));
        return false;
    }
    return true;
}

FILE *open_file(CliContext &c, const QString &path, const char *mode, int *exit)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), mode);
    if (!file)
        *exit = c.out.fail(kExitFile, QStringLiteral("cannot open %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                           QStringLiteral("check the path and the folder's permissions"));
    return file;
}

int transfer_failure(CliContext &c, int code, int file_errno)
{
    if (code == kResultDeviceOpen)
        return adapter_failure(c, code);
    return c.out.fail_result(code, file_errno ? QString::fromLocal8Bit(std::strerror(file_errno)) : QString());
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
    USBPortWin port;
    if (!open_port(c, port, &exit))
        return exit;
    FILE *file = open_file(c, path, "wb", &exit);
    if (!file) {
        port.close();
        return exit;
    }
    c.out.set(QStringLiteral("file"), path);
    c.out.say(gui_text("Reading data from RAM to file:") + QLatin1Char(' ') + path);
    static uint8_t buffer[kBankSize];
    DumpDigest digest;
    TransferRecord record;
    record.digest = &digest;
    c.progress.start(QStringLiteral("save read"), ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    int code = read_save(&port, file, profile, buffer, c.progress.hooks(interrupt_flag()), &record);
    const int file_errno = code == kResultFileTransfer ? errno : 0;
    const qint64 elapsed = clock.elapsed();
    c.progress.finish();
    port.close();
    std::fclose(file);
    QStringList lines;
    code = finish_read_report(code, false, digest, record, elapsed, known_dump_dirs(c.args), &lines);
    c.out.say(lines);
    if (code != kResultSuccess)
        return transfer_failure(c, code, file_errno);
    put_timing(c.out, elapsed, profile.save_size);
    QString error;
    put_facts(c.out, file_report(path, DumpKind::Save, QStringList(), &error));
    return kExitOk;
}

int run_save_write(CliContext &c)
{
    int exit = kExitOk;
    CartProfile profile;
    if (!save_profile(c, &profile, &exit))
        return exit;
    FILE *file = open_file(c, c.args.file, "rb", &exit);
    if (!file)
        return exit;
    FILE *backup = nullptr;
    if (!c.args.no_backup) {
        QString why;
        const QString backup_path = new_save_backup_path(&why);
        backup = why.isEmpty() ? open_file(c, backup_path, "wb", &exit) : nullptr;
        if (!backup) {
            std::fclose(file);
            return why.isEmpty() ? exit
                                 : c.out.fail(kExitFile, why, QStringLiteral("pass --no-backup to write without a backup"));
        }
        c.out.set(QStringLiteral("backup"), backup_path);
        c.out.say(gui_text("Backing up the save memory first to:") + QLatin1Char(' ') + backup_path);
    }
    USBPortWin port;
    if (!open_port(c, port, &exit)) {
        std::fclose(file);
        if (backup)
            std::fclose(backup);
        return exit;
    }
    c.out.set(QStringLiteral("file"), c.args.file);
    c.out.say(gui_text("Writing data to RAM from file:") + QLatin1Char(' ') + c.args.file);
    static uint8_t buffer[kBankSize];
    TransferRecord record;
    c.progress.start(QStringLiteral("save write"), ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    const int code =
        write_save_checked(&port, file, backup, profile, buffer, c.progress.hooks(interrupt_flag()), &record);
    const int file_errno = code == kResultFileTransfer || code == kResultFileRead ? errno : 0;
    const qint64 elapsed = clock.elapsed();
    c.progress.finish();
    port.close();
    std::fclose(file);
    if (backup)
        std::fclose(backup);
    c.out.say(write_report_lines(code, record, elapsed, profile.save_size));
    c.out.set(QStringLiteral("verified"), record.verified);
    c.out.set(QStringLiteral("retries"), record.retries);
    if (code != kResultSuccess)
        return transfer_failure(c, code, file_errno);
    put_timing(c.out, elapsed, profile.save_size);
    return kExitOk;
}
