#ifndef QUORIN_RUN_REPORT_H
#define QUORIN_RUN_REPORT_H

// What a finished run tells the user besides its result line: the dump report of a
// ROM or save read, the verification and retries of a write. Both front ends print it.

#include "transfers.h"

#include <QStringList>

#include <atomic>

class DumpDigest;
struct DumpReport;
class KnownDumps;

// After a ROM dump (`rom`) or a save read: the report lines in `lines`, and the result
// code as it stands once the report is known (a complete dump whose checksum does not
// check out and that no list of known dumps vouches for becomes kResultChecksumBad). `report`,
// when given, gets the report itself (left as it is when the run failed). A raised `stop`
// ends the loading of the lists: the report then says the dump was not weighed against them.
int finish_read_report(int code, bool rom, DumpDigest &digest, const TransferRecord &record, qint64 elapsed_ms,
                       const QStringList &dat_dirs, QStringList *lines, DumpReport *report = nullptr,
                       const std::atomic<bool> *stop = nullptr);
// The same against lists already loaded (for a ROM; a save's report weighs none).
int finish_read_report(int code, bool rom, DumpDigest &digest, const TransferRecord &record, qint64 elapsed_ms,
                       const KnownDumps &lists, QStringList *lines, DumpReport *report = nullptr);

// After a save read of more than one bank: which bank order the file is in (save_layout.h).
// Empty for a save of one bank or less, which has only one order.
QString save_order_line(SaveLayout layout, int32_t save_size);

// After a flash programming or a save write: verification and retries.
QStringList write_report_lines(int code, const TransferRecord &record, qint64 elapsed_ms, qint64 bytes);

// One line counting the `retries` of a run that ended with `code`: they were recovered on
// success, the link could not be recovered on a transfer error, and other failures claim
// neither. Empty for none.
QString retries_line(int retries, int code);

// The line that names the first differing byte of a failed read-back.
QString mismatch_line(const Mismatch &mismatch);

#endif
