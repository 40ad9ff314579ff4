#include "run_outcome.h"

#include "result_codes.h"
#include "file_system.h"
#include "safe_text.h"

#include <QCoreApplication>

#include <cerrno>

QString output_untouched_line(const QString &path)
{
    // Said of what the name holds now: a file that was there keeps its contents, and where
    // none was, none is claimed.
    int error = 0;
    if (fsys::kind_of(path.toUtf8().toStdString(), &error) == fsys::Kind::None && error == ENOENT)
        return QCoreApplication::translate("Gui", "%1 was not written: no file was created, and the data read so far "
                                                  "was discarded.")
            .arg(path);
    return QCoreApplication::translate(
               "Gui",
               "%1 was not written: an existing file keeps its contents, and the data read so far was discarded.")
        .arg(path);
}

QString output_kept_line(const QString &path, const QString &kept)
{
    return QCoreApplication::translate("Gui", "%1 appeared while the data was read and was left as it is; the data "
                                              "read is kept as %2.")
        .arg(safe_text(path), safe_text(kept));
}

SaveWriteOutcome save_write_outcome(int code, const TransferRecord &record, const QString &backup_path,
                                    const QString &program)
{
    SaveWriteOutcome out;
    if (code == kResultSuccess)
        return out;
    if (!record.cartridge_changed) {
        // The backup failure's own message says so already.
        if (code != kResultBackupFailed)
            out.state = QCoreApplication::translate("Gui", "Nothing was written to the cartridge.");
        return out;
    }
    if (record.all_written && code != kResultVerifyFailed) {
        out.state = QCoreApplication::translate("Gui", "The whole save was written, but the read-back did not end: it "
                                                       "is not verified.");
        out.todo = QStringLiteral("verify with '%1 save read readback.sav' (with the same --layout) and compare it "
                                  "with the file")
                       .arg(program);
        return out;
    }
    out.state = code == kResultVerifyFailed
                    ? QCoreApplication::translate("Gui", "The save memory does not hold what the file holds.")
                    : QCoreApplication::translate("Gui", "The save memory is partly written.");
    if (!backup_path.isEmpty())
        out.todo = QStringLiteral("put the previous save back with '%1 save write %2', or write the file again")
                       .arg(program, backup_path);
    else
        out.todo = QStringLiteral("write the file again (no backup was made)");
    return out;
}

QString save_write_outcome_line(int code, const TransferRecord &record, const QString &backup_path)
{
    // The window says only what changed; a run that wrote nothing has its result message.
    const SaveWriteOutcome out = save_write_outcome(code, record, backup_path);
    if (out.state.isEmpty() || !record.cartridge_changed)
        return QString();
    if (record.all_written && code != kResultVerifyFailed)
        return QCoreApplication::translate("Gui", "The whole save was written, but the read-back did not end: verify "
                                                  "with Read RAM and compare it with the file.");
    if (backup_path.isEmpty())
        return out.state + QLatin1Char(' ') +
               QCoreApplication::translate("Gui", "Write the file again with Write RAM.");
    return out.state + QLatin1Char(' ') +
           QCoreApplication::translate("Gui", "To put the previous save back, use Write RAM with the backup %1.")
               .arg(backup_path);
}

SaveWriteOutcome program_outcome(int code, const TransferRecord &record, const QString &image, qint64 size,
                                 const QString &program)
{
    SaveWriteOutcome out;
    if (code == kResultSuccess || code == kResultVerifyFailed)
        return out; // a failed read-back's own message says what differs
    if (!record.cartridge_changed) {
        out.state = QCoreApplication::translate("Gui", "Nothing was written to the cartridge.");
        return out;
    }
    if (record.all_written) {
        out.state = QCoreApplication::translate("Gui", "Every block was programmed, but the read-back did not end: the "
                                                       "chip is not verified.");
        out.todo = QStringLiteral("verify with '%1 dump readback.ws --size %2' and compare it with %3")
                       .arg(program, QString::number(size), image);
        return out;
    }
    out.state = QCoreApplication::translate("Gui", "The flash chip is partly programmed.");
    out.todo = QStringLiteral("erase and program again: %1 program %2 --erase").arg(program, image);
    return out;
}

QString program_outcome_line(int code, const TransferRecord &record)
{
    if (code == kResultSuccess || code == kResultVerifyFailed || !record.cartridge_changed)
        return QString();
    if (record.all_written)
        return QCoreApplication::translate("Gui", "Every block was programmed, but the read-back did not end: verify "
                                                  "with Read ROM and compare the dump with the image.");
    return QCoreApplication::translate("Gui", "The flash chip is partly programmed: erase it and program it again.");
}
