#ifndef QUORIN_CLI_ROM_READ_H
#define QUORIN_CLI_ROM_READ_H

#include "cli_args.h"
#include "transfers.h"

#include <QString>

// One pass of a ROM dump into `path` with progress and Ctrl-C: opens the port and the
// file, runs dump_rom, closes both. Returns the result code; *file_errno the system's
// reason of a file error (0 otherwise).
struct ReadPass {
    int code = 0;
    int file_errno = 0;
    qint64 elapsed_ms = 0;
};
ReadPass read_rom_into(CliContext &c, const QString &path, int32_t size, TransferRecord *record, const QString &label);

// The first offset where the two files differ (or where the shorter ends); -1 when equal,
// -2 when one cannot be read.
qint64 first_difference(const QString &a, const QString &b);

// Cuts a dump of the whole bank space down to its mirror unit; the unit kept (the whole
// size when it does not repeat), or -1 when the file cannot be read or resized.
qint64 cut_to_mirror_unit(const QString &path);

// Feeds the file's bytes into `digest` (started for a ROM of the file's size).
bool digest_from_file(const QString &path, DumpDigest &digest);

#endif
