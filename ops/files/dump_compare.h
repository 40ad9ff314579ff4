#ifndef QUORIN_DUMP_COMPARE_H
#define QUORIN_DUMP_COMPARE_H

// A dump compared with the file already under its name, as collectors dump twice to confirm a
// good dump. Both front ends compare this way and say the outcome in their own words. The
// existing file is only ever read.

#include "dump_digest.h"
#include "result_codes.h"

#include <QByteArray>
#include <QString>

struct DumpComparison {
    bool dump_read = false;       // the dump's bytes were read back from where they were staged
    int existing_code = 0;        // read_input's result for the existing file: kResultSuccess when read
    QString existing_problem;     // read_input's sentence when the existing file was refused
    qint64 first_difference = -1; // where the two first differ (or the shorter ends); -1 when identical
    DumpFacts existing;           // size and hashes of the existing file, when it was read and differs

    bool compared() const { return dump_read && existing_code == kResultSuccess; }
    bool identical() const { return compared() && first_difference < 0; }
};

// Compares the last `size` bytes of `staged` (the dump as read; a mirror search stages more)
// with the file `existing`, read once through read_input and never more than a ROM can be.
// The existing file is not read when the dump cannot be.
DumpComparison compare_dump(const QString &staged, qint64 size, const QString &existing);

// The first offset at which `a` and `b` differ, or where the shorter ends; -1 when equal.
qint64 first_difference_of(const QByteArray &a, const QByteArray &b);

// "CRC32 …, SHA-1 …": the two hashes collectors quote, as both front ends name them.
QString hashes_text(const DumpFacts &facts);

#endif
