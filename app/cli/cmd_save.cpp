// save read and save write: the cartridge's save memory to and from a file.
#include "atomic_output.h"

#include <QFileInfo>
#include "cart_info.h"
#include "cli_output.h"
#include "cli_support.h"
#include "cli_commands.h"
#include "adapter_session.h"
#include "exit_codes.h"
#include "file_system.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "result_codes.h"
#include "run_outcome.h"
#include "run_report.h"
#include "save_backup.h"
#include "save_layout.h"
#include "sizes.h"
#include "transfers.h"
#include "usb_port.h"
#include "worker_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryFile>
#include <QJsonValue>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// -1 for a size that no save memory has.
int32_t save_size_named(const QString &name)
{
    const int64_t bytes = parse_size(name, BareUnit::Bytes);
    return is_save_size(bytes) ? int32_t(bytes) : -1;
}

// The game of the cartridge's footer, for the backup's name; unknown when the header did not
// arrive whole or reads erased.
BackupGame game_of(const CartInfo &info) { return info.header_complete ? backup_game_of(info.header) : BackupGame(); }

// The bank order of --layout; false with *exit set for a name that is none.
bool layout_option(CliContext &c, SaveLayout *layout, int *exit)
{
    if (save_layout_named(c.args.layout, layout))
        return true;
    *exit = c.out.fail(kExitUsage, QStringLiteral("unknown bank order '%1'").arg(c.args.layout),
                       QStringLiteral("use --layout adapter (files made by this program) or --layout emulator"));
    return false;
}

// The profile from --size/--type, the rest from the cartridge's footer. `footer_read` tells
// whether the footer was read (and *game is then its game).
bool save_profile(CliContext &c, CartProfile *profile, int *exit, BackupGame *game = nullptr,
                  bool *footer_read = nullptr)
{
    if (footer_read)
        *footer_read = false;
    if (!c.args.size.isEmpty() && save_size_named(c.args.size) < 0) {
        *exit = c.out.fail(kExitUsage, QStringLiteral("unknown save size '%1'").arg(c.args.size),
                           QStringLiteral("a save is %1; write it as e.g. 32KiB, 256Kbit, 32K (KiB) or 32768")
                               .arg(size_choices(kSaveSizes, kSaveSizeCount)));
        return false;
    }
    if (c.args.size.isEmpty() || c.args.type.isEmpty()) {
        CartInfo info;
        if (!query_cartridge(c, &info, exit))
            return false;
        profile->save_size = info.decoded.save_size;
        profile->save_type = info.decoded.save_type;
        if (game)
            *game = game_of(info);
        if (footer_read)
            *footer_read = true;
    }
    if (!c.args.size.isEmpty())
        profile->save_size = save_size_named(c.args.size);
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
        // The window's "RAM TYPE" and "RAM SIZE" are --type and --size here.
        *exit = profile->save_type == kSaveEeprom ? refuse(c, refusal, todo)
                                                  : c.out.fail(kExitUsage, QStringLiteral("the save's type and size are not known"), todo);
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
    SaveLayout layout = SaveLayout::Adapter;
    if (!layout_option(c, &layout, &exit))
        return exit;
    CartProfile profile;
    if (!save_profile(c, &profile, &exit))
        return exit;
    // A folder named as FILE is refused, not written beside as FILE.sav.
    if (QFileInfo(c.args.file).isDir())
        return c.out.fail(kExitFile, QStringLiteral("%1 is a folder, not a regular file").arg(c.args.file),
                          QStringLiteral("give the save a file name"));
    const QString path = with_save_suffix(c.args.file);
    if (!may_write(c, path, &exit))
        return exit;
    AtomicOutput output(path, output_mode(c.args));
    if (!output.open())
        return c.out.fail(kExitFile, QStringLiteral("cannot create %1 (%2)").arg(path, output.error()),
                          QStringLiteral("check the path and the folder's permissions"));
    USBPortWin port;
    if (!open_port(c, port, &exit))
        return exit;
    c.out.set(QStringLiteral("file"), path);
    c.out.set(QStringLiteral("layout"), save_layout_name(layout));
    c.out.say(gui_text("Reading data from RAM to file:") + QLatin1Char(' ') + path);
    c.out.say(gui_text("Save size: ") + size_text(profile.save_size));
    static uint8_t buffer[kBankSize];
    DumpDigest digest;
    TransferRecord record;
    record.digest = &digest;
    c.progress.start(QStringLiteral("save read"), ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    // In the emulator's order the banks are put in place in memory before the file is written.
    int code = read_save(&port, output.stream(), profile, buffer, c.progress.hooks(interrupt_flag()), &record, layout);
    int file_errno = file_error_reason(code, output.stream());
    const qint64 elapsed = clock.elapsed();
    c.progress.finish();
    port.close();
    code = land_output(output, code, &file_errno);
    if (!output.kept().isEmpty())
        return output_failure(c, output, QString());
    QStringList lines;
    code = finish_read_report(code, false, digest, record, elapsed, known_dump_dirs(c.args), &lines);
    const QString order = save_order_line(layout, profile.save_size);
    if (code == kResultSuccess && !order.isEmpty())
        lines << order;
    c.out.say(lines);
    if (code != kResultSuccess)
        return transfer_failure(c, code, file_errno, output_untouched_line(path));
    put_timing(c.out, elapsed, profile.save_size);
    QString error;
    put_facts(c.out, file_report(path, DumpKind::Save, KnownDumps(), &error));
    return kExitOk;
}

namespace {

// The file a save write sends when FILE is in the emulator's order: the same bytes in the
// adapter's order, in a temporary file, made before anything goes to the cartridge.
struct StagedSave {
    QTemporaryFile file;
    FILE *stream = nullptr;
    ~StagedSave()
    {
        if (stream)
            std::fclose(stream);
    }
};

// Reads all of `input` (`size` bytes in the emulator's order) into `staged` in the adapter's
// order; false with *why.
bool stage_in_adapter_order(FILE *input, int32_t size, StagedSave *staged, QString *why)
{
    std::vector<uint8_t> in(static_cast<std::size_t>(size)), out(static_cast<std::size_t>(size));
    if (std::fread(in.data(), 1, in.size(), input) < in.size()) {
        *why = std::ferror(input) ? QString::fromLocal8Bit(std::strerror(errno))
                                  : QStringLiteral("the file ended early");
        return false;
    }
    convert_save_layout(in.data(), out.data(), size, SaveLayout::Emulator, SaveLayout::Adapter);
    if (!staged->file.open()
        || staged->file.write(reinterpret_cast<const char *>(out.data()), qint64(out.size())) != qint64(out.size())
        || !staged->file.flush() || !staged->file.seek(0)) {
        *why = staged->file.errorString();
        return false;
    }
    // Read back through the descriptor that wrote it, never the name found again.
    staged->stream = fsys::stream_of_copy(int(staged->file.handle()), "rb");
    if (!staged->stream) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int run_save_write(CliContext &c)
{
    int exit = kExitOk;
    SaveLayout layout = SaveLayout::Adapter;
    if (!layout_option(c, &layout, &exit))
        return exit;
    // What can be told without the adapter is told first (a missing file, a device).
    if (!input_usable(c, c.args.file, &exit))
        return exit;
    CartProfile profile;
    BackupGame game;
    bool footer_read = false;
    if (!save_profile(c, &profile, &exit, &game, &footer_read))
        return exit;
    // The file is checked whole before the backup or any write.
    InputFile input = open_save_file(c.args.file, profile);
    if (input.code == kResultBadFileSize)
        return c.out.fail(kExitUsage,
                          QStringLiteral("%1 is %2 bytes; the save is %3 bytes").arg(c.args.file).arg(QFileInfo(c.args.file).size())
                              .arg(profile.save_size),
                          QStringLiteral("choose the matching file, or give the save's size with --size; nothing was "
                                         "changed on the cartridge"));
    if (!input.ok())
        return c.out.fail(kExitFile, input.problem, QStringLiteral("nothing was changed on the cartridge"));
    const bool reorder = layout != SaveLayout::Adapter && save_bank_count(profile.save_size) > 1;
    StagedSave staged;
    if (reorder) {
        QString why;
        const bool ok = stage_in_adapter_order(input.file, profile.save_size, &staged, &why);
        input.close();
        if (!ok)
            return c.out.fail(kExitFile,
                              QStringLiteral("cannot put %1 into the adapter's bank order (%2)").arg(c.args.file, why),
                              QStringLiteral("nothing was changed on the cartridge; check the free space of the "
                                             "temporary folder"));
    }
    FILE *file = reorder ? staged.stream : input.file;
    std::unique_ptr<AtomicOutput> backup;
    QString backup_path;
    if (!c.args.no_backup) {
        // With --size and --type the footer was not needed for the profile; it is read all the
        // same, so that the backup carries the game's name.
        if (!footer_read) {
            CartInfo info;
            if (!query_cartridge(c, &info, &exit)) {
                input.close();
                return exit;
            }
            game = game_of(info);
        }
        QString why;
        backup = open_new_save_backup(game, &backup_path, &why);
        if (!backup) {
            why = QStringLiteral("cannot create %1 (%2)").arg(backup_path, why);
            input.close();
            return c.out.fail(kExitFile, why, QStringLiteral("pass --no-backup to write without a backup"));
        }
        c.out.set(QStringLiteral("backup"), backup_path);
        QString line = gui_text("Backing up the save memory first to:") + QLatin1Char(' ') + backup_path;
        // Whatever FILE's order, the backup is the save memory as the adapter reads it.
        if (save_bank_count(profile.save_size) > 1)
            line += QLatin1Char(' ') + QCoreApplication::translate("Gui", "(in adapter order)");
        c.out.say(line);
    }
    USBPortWin port;
    if (!open_port(c, port, &exit)) {
        input.close();
        return exit;
    }
    c.out.set(QStringLiteral("file"), c.args.file);
    c.out.set(QStringLiteral("layout"), save_layout_name(layout));
    c.out.say(gui_text("Writing data to RAM from file:") + QLatin1Char(' ') + c.args.file);
    c.out.say(gui_text("Save size: ") + size_text(profile.save_size));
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
    // The read-back compares with the file sent; the difference is told where it is in FILE.
    if (record.mismatch.found)
        record.mismatch.offset = save_offset_in(layout, profile.save_size, record.mismatch.offset);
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
