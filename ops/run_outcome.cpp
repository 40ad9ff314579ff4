#include "run_outcome.h"

#include "result_codes.h"

#include <QCoreApplication>

namespace {
QString tr_gui(const char *key) { return QCoreApplication::translate("Gui", key); }
} // namespace

QString output_untouched_line(const QString &path)
{
    return tr_gui("%1 was not written: an existing file keeps its contents, and the data read so far was discarded.")
        .arg(path);
}

SaveWriteOutcome save_write_outcome(int code, const TransferRecord &record, const QString &backup_path,
                                    const QString &program)
{
    SaveWriteOutcome out;
    if (code == kResultSuccess)
        return out;
    if (!record.cartridge_changed) {
        out.state = tr_gui("Nothing was written to the cartridge.");
        return out;
    }
    out.state = code == kResultVerifyFailed ? tr_gui("The save memory does not hold what the file holds.")
                                            : tr_gui("The save memory is partly written.");
    if (!backup_path.isEmpty())
        out.todo = QStringLiteral("put the previous save back with '%1 save write %2', or write the file again")
                       .arg(program, backup_path);
    else
        out.todo = QStringLiteral("write the file again (no backup was made)");
    return out;
}

QString save_write_outcome_line(int code, const TransferRecord &record, const QString &backup_path)
{
    const SaveWriteOutcome out = save_write_outcome(code, record, backup_path);
    if (out.state.isEmpty() || !record.cartridge_changed)
        return out.state;
    if (backup_path.isEmpty())
        return out.state + QLatin1Char(' ') + tr_gui("Write the file again with Write RAM.");
    return out.state + QLatin1Char(' ')
           + tr_gui("To put the previous save back, use Write RAM with the backup %1.").arg(backup_path);
}

QString program_outcome_line(int code, const TransferRecord &record)
{
    if (code == kResultSuccess || code == kResultVerifyFailed || !record.cartridge_changed)
        return QString();
    return tr_gui("The flash chip is partly programmed: erase it and program it again.");
}
