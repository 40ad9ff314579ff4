#include "compared_dump.h"

#include "atomic_output.h"
#include "result_codes.h"
#include "run_outcome.h"
#include "run_report.h"
#include "dump_report.h"
#include "safe_text.h"
#include "worker_support.h"

#include <QCoreApplication>

#include <cerrno>

int dump_rom_compared(AbstractPort *port, AtomicOutput &staged, const CartProfile &profile, uint8_t *buffer64k,
                      const TransferHooks &hooks, TransferRecord *record, ComparedDump *found)
{
    found->target = staged.target();
    FILE *stream = staged.stream();
    int code = dump_rom(port, stream, profile, buffer64k, hooks, record);
    // The comparison reads the staged file back by its name: what was written must be in it.
    if (code == kResultSuccess && std::fflush(stream) != 0)
        code = kResultFileTransfer;
    found->file_errno = file_error_reason(code, stream);
    found->read_whole = code == kResultSuccess;
    if (!found->read_whole) {
        staged.discard();
        return code;
    }
    found->comparison = compare_dump(staged.temporary(), profile.rom_size, staged.target());
    if (!found->comparison.dump_read) {
        staged.discard();
        return kResultFileRead;
    }
    if (found->comparison.identical()) {
        staged.discard();
        return kResultSuccess;
    }
    // Neither read is lost: the new dump goes beside the file, which stays as it is.
    if (staged.commit())
        found->kept = staged.kept();
    else
        found->keep_error = staged.error();
    return found->comparison.compared() ? int(kResultDumpDiffers) : int(kResultFileRead);
}

namespace {

// Where a dump that is not identical is now.
QString kept_where(const ComparedDump &found)
{
    if (!found.kept.isEmpty())
        return QCoreApplication::translate("Gui", "the dump is kept as %1").arg(safe_text(found.kept));
    return QCoreApplication::translate("Gui", "the dump could not be kept beside it (%1) and was discarded")
        .arg(found.keep_error);
}

QString comparison_line(const ComparedDump &found, const DumpFacts &ours)
{
    const DumpComparison &c = found.comparison;
    const QString target = safe_text(found.target);
    if (!c.dump_read)
        return QCoreApplication::translate("Gui", "The dump could not be read back to compare it with %1, which was "
                                                  "left as it is; the data read was discarded.")
            .arg(target);
    if (!c.compared())
        return QCoreApplication::translate("Gui", "%1 exists and cannot be read to compare the dump with it (%2). It "
                                                  "was left as it is; %3.")
            .arg(target, c.existing_problem, kept_where(found));
    if (c.identical())
        return QCoreApplication::translate("Gui", "The dump is identical to the existing file %1; nothing was "
                                                  "replaced.")
            .arg(target);
    return QCoreApplication::translate("Gui", "The dump differs from the existing file from offset 0x%1 (%2: %3; the "
                                              "dump: %4). %2 was left as it is; %5.")
        .arg(QString::number(c.first_difference, 16), target, hashes_text(c.existing), hashes_text(ours),
             kept_where(found));
}

} // namespace

int finish_compared_report(int code, const ComparedDump &found, DumpDigest &digest, const TransferRecord &record,
                           qint64 elapsed_ms, const QStringList &dat_dirs, QStringList *lines,
                           const std::atomic<bool> *stop)
{
    DumpReport report;
    const int read = finish_read_report(found.read_whole ? int(kResultSuccess) : code, true, digest, record,
                                        elapsed_ms, dat_dirs, lines, &report, stop);
    if (!found.read_whole) {
        *lines << output_untouched_line(found.target);
        return read;
    }
    *lines << comparison_line(found, report.facts);
    return code == kResultSuccess ? read : code;
}
