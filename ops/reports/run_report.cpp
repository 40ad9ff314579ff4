#include "run_report.h"

#include "dump_digest.h"
#include "dump_report.h"
#include "known_dumps.h"
#include "result_codes.h"

#include <QCoreApplication>

namespace {

QString hex(qint64 value, int width)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString retries_line(int retries, int code)
{
    if (retries <= 0)
        return QString();
    // A run that failed must not read as if its recoveries had saved it.
    const char *text = QT_TRANSLATE_NOOP("Gui", "Retries: %1 (the adapter link was recovered and the step repeated).");
    if (code == kResultDeviceTransfer)
        text = QT_TRANSLATE_NOOP("Gui", "Retries: %1 (the adapter link could not be recovered).");
    else if (code != kResultSuccess)
        text = QT_TRANSLATE_NOOP("Gui", "Retries: %1 (failed steps were tried again).");
    return QCoreApplication::translate("Gui", text).arg(retries);
}

QString mismatch_line(const Mismatch &mismatch)
{
    return QCoreApplication::translate("Gui", "First difference at file offset %1: expected %2, read %3.")
        .arg(hex(mismatch.offset, 6), hex(mismatch.expected, 2), hex(mismatch.actual, 2));
}

int finish_read_report(int code, bool rom, DumpDigest &digest, const TransferRecord &record, qint64 elapsed_ms,
                       const QStringList &dat_dirs, QStringList *lines, DumpReport *out,
                       const std::atomic<bool> *stop)
{
    KnownDumps lists;
    // Only a finished ROM dump is weighed against the lists.
    if (rom && code == kResultSuccess)
        lists.load(dat_dirs, stop);
    return finish_read_report(code, rom, digest, record, elapsed_ms, lists, lines, out);
}

int finish_read_report(int code, bool rom, DumpDigest &digest, const TransferRecord &record, qint64 elapsed_ms,
                       const KnownDumps &lists, QStringList *lines, DumpReport *out)
{
    lines->clear();
    if (code != kResultSuccess) {
        const QString retried = retries_line(record.retries, code);
        if (!retried.isEmpty())
            *lines << retried;
        return code;
    }
    static const KnownDumps kNone;
    DumpReport report = make_dump_report(digest.finish(), rom ? lists : kNone);
    report.elapsed_ms = elapsed_ms;
    report.retries = record.retries;
    *lines = dump_report_lines(report);
    if (out)
        *out = report;
    return rom && checksum_condemns(report) ? int(kResultChecksumBad) : code;
}

QString save_order_line(SaveLayout layout, int32_t save_size)
{
    const int banks = save_bank_count(save_size);
    if (banks <= 1)
        return QString();
    if (layout == SaveLayout::Emulator)
        return QCoreApplication::translate("Gui", "Bank order: emulator order: the chip's banks 0 to %1 one after "
                                                  "the other.")
            .arg(banks - 1);
    return QCoreApplication::translate("Gui", "Bank order: adapter order, as Write RAM expects it: the file "
                                              "starts with the chip's bank %1, then its banks 0 to %2.")
        .arg(chip_bank_of(save_size, 0))
        .arg(chip_bank_of(save_size, banks - 1));
}

QStringList write_report_lines(int code, const TransferRecord &record, qint64 elapsed_ms, qint64 bytes)
{
    QStringList lines;
    if (record.backup_unsettled)
        lines << QCoreApplication::translate("Gui", "Backup: the save memory never read the same twice in a row; "
                                                    "clean the cartridge contacts and try again.");
    else if (record.backup_rereads > 0)
        lines << QCoreApplication::translate("Gui", "Backup: reads of the save memory disagreed; it was read %1 "
                                                    "more time(s) until two in a row agreed.")
                     .arg(record.backup_rereads);
    if (record.verified)
        lines << QCoreApplication::translate("Gui", "Verified: read back and compared, every byte matches.");
    if (record.mismatch.found)
        lines << mismatch_line(record.mismatch);
    if (code == kResultSuccess && elapsed_ms > 0 && bytes > 0) {
        const double kib_per_s = double(bytes) / 1024.0 / (double(elapsed_ms) / 1000.0);
        lines << QCoreApplication::translate("Gui", "Time: %1 s, %2 KiB/s.")
                     .arg(QString::number(double(elapsed_ms) / 1000.0, 'f', 1), QString::number(kib_per_s, 'f', 1));
    }
    const QString retried = retries_line(record.retries, code);
    if (!retried.isEmpty())
        lines << retried;
    return lines;
}
