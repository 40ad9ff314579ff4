#ifndef QUORIN_CLI_ROM_READ_H
#define QUORIN_CLI_ROM_READ_H

#include "cli_args.h"
#include "transfers.h"

#include <QString>

#include <cstdio>

// One pass of a ROM dump into `file` with progress and Ctrl-C: opens the port, runs
// dump_rom, closes the port (the file stays the caller's). Returns the result code;
// file_errno the system's reason of a file error (0 otherwise).
struct ReadPass {
    int code = 0;
    int file_errno = 0;
    qint64 elapsed_ms = 0;
};
ReadPass read_rom_into(CliContext &c, FILE *file, int32_t size, TransferRecord *record, const QString &label);

// The first offset where the two files differ (or where the shorter ends); -1 when equal,
// -2 when one cannot be read.
qint64 first_difference(const QString &a, const QString &b);

// The mirror unit of a dump of the whole bank space (the whole size when it does not
// repeat), or -1 when the file cannot be read.
qint64 mirror_unit_of(const QString &path);

// Copies the last `length` bytes of `path` into `out`; false with *file_errno on failure.
bool copy_tail(const QString &path, qint64 length, FILE *out, int *file_errno);

// Feeds the last `length` bytes of the file into `digest` (started for a ROM of that size).
bool digest_from_file(const QString &path, qint64 length, DumpDigest &digest);

#endif
