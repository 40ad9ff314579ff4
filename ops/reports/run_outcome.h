#ifndef QUORIN_RUN_OUTCOME_H
#define QUORIN_RUN_OUTCOME_H

// Where things stand after a run that did not succeed, said the same way by both front
// ends: what the cartridge or the output file now holds, and how to put it right.

#include "transfers.h"

#include <QString>

// A read whose output was not put in place: an existing file keeps its contents.
QString output_untouched_line(const QString &path);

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

// After a failed programming run: the chip's state, when blocks had been sent already.
QString program_outcome_line(int code, const TransferRecord &record);

#endif
