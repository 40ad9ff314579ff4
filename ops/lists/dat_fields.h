#ifndef QUORIN_DAT_FIELDS_H
#define QUORIN_DAT_FIELDS_H

// What both list formats (Logiqx XML, clrmamepro text) say about one ROM, read by the same
// rules, so that the same list in either format gives the same entries.

#include "known_dumps.h"

#include <QByteArray>

// A hash a rom line may give: its attribute or key, its length in hex digits, where it goes.
struct DatHashField {
    const char *key;
    int digits;
    QByteArray KnownDumps::Entry::*member;
};
extern const DatHashField kDatHashFields[];
extern const int kDatHashFieldCount;

// Names of the blocks (XML elements) that hold one title's rom lines: Logiqx and clrmamepro use
// game, some tools write machine.
extern const char *const kDatGameBlocks[];
extern const int kDatGameBlockCount;

// `value` trimmed and in lower case when it is exactly `digits` hex digits (any case); empty
// otherwise. A CRC32 is 8 digits.
QByteArray dat_hex(const QByteArray &value, int digits);

// Every hash the list gives for `listed` equals ours; one we lack cannot agree with it.
bool dat_hashes_agree(const KnownDumps::Entry &listed, const KnownDumps::Entry &ours);

#endif
