#ifndef QUORIN_DUMP_REPORT_H
#define QUORIN_DUMP_REPORT_H

#include "dump_digest.h"
#include "known_dumps.h"

#include <QStringList>

struct DumpReport {
    DumpFacts facts;
    int lists = 0; // known-dump lists loaded fine
    bool lists_stopped = false; // their loading was stopped: none is weighed
    QStringList damaged_lists;
    QStringList damage_reasons; // for each of damaged_lists, why (with the line)
    bool matched = false;
    KnownDump match;
    qint64 elapsed_ms = -1; // -1: no timing (a file checked on disk)
    int retries = 0;
};

DumpReport make_dump_report(const DumpFacts &facts, const KnownDumps &lists);
// A ROM whose footer checksum is wrong, no list vouches for it, and the footer is neither erased
// (all 0xFF) nor left unset (0, as development kits leave it).
bool checksum_condemns(const DumpReport &r);
// The report, one translated line per element.
QStringList dump_report_lines(const DumpReport &r);

#endif
