// save convert and save backups: save files on disk, without an adapter.
#include "adapter_session.h"
#include "atomic_output.h"
#include "cli_commands.h"
#include "cli_output.h"
#include "cli_support.h"
#include "exit_codes.h"
#include "input_file.h"
#include "result_codes.h"
#include "rom_footer.h"
#include "save_backup.h"
#include "save_layout.h"
#include "sizes.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The largest save there is: nothing larger is read.
constexpr qint64 kLargestSave = 0x100000;

const QString kNothingWritten = QStringLiteral("nothing was written");

QString hex2(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// The game column of the backup list.
QString game_text(const SaveBackupEntry &e)
{
    switch (e.game) {
    case SaveBackupEntry::Game::Known: {
        const char *name = publisher_name(e.publisher_id);
        return QStringLiteral("%1-%2 %3")
            .arg(hex2(e.publisher_id), hex2(e.game_id),
                 name ? QString::fromLatin1(name) : QStringLiteral("(publisher not in the list)"));
    }
    case SaveBackupEntry::Game::Unknown:
        return QStringLiteral("game unknown (the footer read erased or was not read)");
    case SaveBackupEntry::Game::NotRecorded:
        break;
    }
    return QStringLiteral("game not recorded (an older backup)");
}

QJsonObject backup_json(const SaveBackupEntry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("path"), e.path);
    o.insert(QStringLiteral("date"), e.made.toString(Qt::ISODate));
    o.insert(QStringLiteral("size"), double(e.size));
    const bool known = e.game == SaveBackupEntry::Game::Known;
    o.insert(QStringLiteral("publisher_id"), known ? QJsonValue(e.publisher_id) : QJsonValue());
    o.insert(QStringLiteral("game_id"), known ? QJsonValue(e.game_id) : QJsonValue());
    const char *name = known ? publisher_name(e.publisher_id) : nullptr;
    o.insert(QStringLiteral("publisher"), name ? QJsonValue(QString::fromLatin1(name)) : QJsonValue());
    return o;
}

} // namespace

int run_save_convert(CliContext &c)
{
    if (c.args.to.isEmpty())
        return c.out.fail(kExitUsage, QStringLiteral("'save convert' needs the order OUT is to get"),
                          QStringLiteral("pass --to emulator (IN made by this program) or --to adapter (IN made by "
                                         "an emulator)"));
    SaveLayout to = SaveLayout::Adapter;
    if (!save_layout_named(c.args.to, &to))
        return c.out.fail(kExitUsage, QStringLiteral("unknown bank order '%1'").arg(c.args.to),
                          QStringLiteral("use --to emulator or --to adapter"));
    const SaveLayout from = to == SaveLayout::Emulator ? SaveLayout::Adapter : SaveLayout::Emulator;
    int64_t wanted = -1;
    if (!c.args.size.isEmpty()) {
        wanted = parse_size(c.args.size, BareUnit::Bytes);
        if (!is_save_size(wanted))
            return c.out.fail(kExitUsage, QStringLiteral("unknown save size '%1'").arg(c.args.size),
                              QStringLiteral("a save is %1; write it as e.g. 32KiB, 256Kbit, 32K (KiB) or 32768")
                                  .arg(size_choices(kSaveSizes, kSaveSizeCount)));
    }
    const QString &in_path = c.args.file;
    const QString &out_path = c.args.output;
    // Not even --force lets OUT replace the file it is made from.
    if (same_file(in_path, out_path))
        return c.out.fail(kExitFile, QStringLiteral("OUT %1 names IN %2").arg(out_path, in_path),
                          QStringLiteral("choose another name for OUT"));

    InputFile input = open_input(in_path, kLargestSave);
    if (!input.ok())
        return c.out.fail(input.code == kResultBadFileSize ? kExitUsage : kExitFile, input.problem, kNothingWritten);
    const qint64 size = input.size;
    if (!is_save_size(size) || (wanted > 0 && size != wanted)) {
        input.close();
        const QString what = wanted > 0 ? QStringLiteral("%1 is %2 bytes; --size says %3")
                                              .arg(in_path)
                                              .arg(size)
                                              .arg(size_text(wanted))
                                        : QStringLiteral("%1 is %2 bytes, which no save has").arg(in_path).arg(size);
        return c.out.fail(kExitUsage, what,
                          QStringLiteral("a save is %1; %2").arg(size_choices(kSaveSizes, kSaveSizeCount), kNothingWritten));
    }
    int exit = kExitOk;
    if (!may_write(c, out_path, &exit)) {
        input.close();
        return exit;
    }

    QByteArray in(int(size), '\0');
    const bool read = std::fread(in.data(), 1, std::size_t(size), input.file) == std::size_t(size);
    const int read_errno = errno;
    const bool read_error = std::ferror(input.file) != 0;
    input.close();
    if (!read)
        return c.out.fail(kExitFile,
                          QStringLiteral("cannot read %1 (%2)")
                              .arg(in_path, read_error ? QString::fromLocal8Bit(std::strerror(read_errno))
                                                       : QStringLiteral("it ended early")),
                          kNothingWritten);
    QByteArray out(int(size), '\0');
    convert_save_layout(reinterpret_cast<const uint8_t *>(in.constData()), reinterpret_cast<uint8_t *>(out.data()),
                        size, from, to);
    QString why;
    if (!write_whole_file(out_path, out, &why, output_mode(c.args)))
        return c.out.fail(kExitFile, QStringLiteral("cannot write %1 (%2)").arg(out_path, why),
                          QStringLiteral("an existing %1 keeps its contents; check the folder's permissions and free "
                                         "space")
                              .arg(out_path));

    const int banks = save_bank_count(int32_t(size));
    c.out.set(QStringLiteral("file"), in_path);
    c.out.set(QStringLiteral("output"), out_path);
    c.out.set(QStringLiteral("from"), save_layout_name(from));
    c.out.set(QStringLiteral("to"), save_layout_name(to));
    c.out.set(QStringLiteral("size"), double(size));
    c.out.set(QStringLiteral("reordered"), banks > 1);
    if (banks > 1)
        c.out.say(QStringLiteral("%1 (%2 order) -> %3 (%4 order), %5: %6")
                      .arg(in_path, save_layout_name(from), out_path, save_layout_name(to), size_text(size),
                           to == SaveLayout::Emulator
                               ? QStringLiteral("the first of its %1 banks of 64 KiB moved to the end.").arg(banks)
                               : QStringLiteral("the last of its %1 banks of 64 KiB moved to the front.").arg(banks)));
    else
        c.out.say(QStringLiteral("%1 -> %2: a save of %3 lies in one bank and has one order; copied as it is.")
                      .arg(in_path, out_path, size_text(size)));
    return kExitOk;
}

int run_save_backups(CliContext &c)
{
    const QString dir = save_backup_dir();
    const std::vector<SaveBackupEntry> backups = list_save_backups(dir);
    c.out.set(QStringLiteral("folder"), dir);
    QJsonArray list;
    for (const SaveBackupEntry &e : backups)
        list.append(backup_json(e));
    c.out.set(QStringLiteral("backups"), list);
    if (backups.empty()) {
        c.out.say(QStringLiteral("No save backups in %1.").arg(QDir::toNativeSeparators(dir)));
        return kExitOk;
    }
    c.out.say(QStringLiteral("Save backups in %1, newest first:").arg(QDir::toNativeSeparators(dir)));
    for (const SaveBackupEntry &e : backups)
        c.out.say(QStringLiteral("%1  %2  %3  %4")
                      .arg(e.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), game_text(e), size_text(e.size),
                           QDir::toNativeSeparators(e.path)));
    c.out.say(QStringLiteral("Put one back with '%1 save write BACKUP' (backups are in adapter order).")
                  .arg(QString::fromLatin1(cli_program_name())));
    return kExitOk;
}
