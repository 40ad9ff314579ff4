#ifndef QUORIN_RUN_OUTCOME_H
#define QUORIN_RUN_OUTCOME_H

// Where things stand after a run that did not succeed, said the same way by both front
// ends: what the cartridge or the output file now holds, and how to put it right.

#include "transfers.h"

#include <QString>

// A read whose output was not put in place: an existing file keeps its contents; where
// no file has the name (now), the line says that none was created.
QString output_untouched_line(const QString &path);
// A read whose output's name was taken by another program before the end: that file stays,
// and the data read is in `kept`.
QString output_kept_line(const QString &path, const QString &kept);

// Each follows the phase the run ended in: before the first block "nothing was written";
// while blocks went out, partly written and the way back; during the read-back, everything
// written but not verified, and how to verify it.

// After a failed save write: what the save memory holds now (`state`), and what to do
// (`todo`, for the command line; the window names Write RAM instead). `backup_path` is the
// backup kept before the write, or empty when there is none.
struct SaveWriteOutcome {
    QString state;
    QString todo;
};
SaveWriteOutcome save_write_outcome(int code, const TransferRecord &record, const QString &backup_path,
                                    const QString &program = QStringLiteral("quorin-cli"));
// The window's line for the same: the state, then how to put the backup back with Write RAM.
QString save_write_outcome_line(int code, const TransferRecord &record, const QString &backup_path);

// After a failed programming run, for the command line: what the chip holds now (`state`) and
// what to do (`todo`; empty: the result's usual next step). `image` is the programmed file,
// `size` its length.
SaveWriteOutcome program_outcome(int code, const TransferRecord &record, const QString &image, qint64 size,
                                 const QString &program = QStringLiteral("quorin-cli"));
// The window's line for the same; empty when the result's message says it all.
QString program_outcome_line(int code, const TransferRecord &record);

#endif
