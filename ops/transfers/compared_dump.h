#ifndef QUORIN_COMPARED_DUMP_H
#define QUORIN_COMPARED_DUMP_H

// A ROM dump onto a file that exists, compared with it instead of put over it: the dump is
// staged beside the file and, once read whole, compared with it (dump_compare.h). An
// identical dump is dropped; any other is kept beside the file as NAME.new. The existing file
// is never written.

#include "dump_compare.h"
#include "transfers.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

class AbstractPort;
class AtomicOutput;
class DumpDigest;

struct ComparedDump {
    QString target;            // the existing file
    bool read_whole = false;   // every bank was read and staged
    DumpComparison comparison; // what the comparison found, once read whole
    QString kept;              // where a dump that is not identical went; empty when it could not be kept
    QString keep_error;        // why it could not be kept
    int file_errno = 0;        // the system's reason of a file error while staging, else 0
};

// Dumps the ROM into `staged`, an open AtomicOutput in Mode::Beside over the existing file,
// and settles it: dropped unless the dump was read whole and is not identical. Gives the
// run's result: kResultSuccess for an identical dump, kResultDumpDiffers, kResultFileRead when
// the existing file (or the staged dump) cannot be read, or the dump's own failure.
int dump_rom_compared(AbstractPort *port, AtomicOutput &staged, const CartProfile &profile, uint8_t *buffer64k,
                      const TransferHooks &hooks, TransferRecord *record, ComparedDump *found);

// The report of that run: the dump's, as any dump's, then what the comparison found and
// where the dump is. Gives the final result: that of the comparison, except that an
// identical dump whose checksum does not check out is kResultChecksumBad, as any dump is.
int finish_compared_report(int code, const ComparedDump &found, DumpDigest &digest, const TransferRecord &record,
                           qint64 elapsed_ms, const QStringList &dat_dirs, QStringList *lines,
                           const std::atomic<bool> *stop = nullptr);

#endif
