#ifndef QUORIN_DAT_FIELDS_H
#define QUORIN_DAT_FIELDS_H

// What both list formats (Logiqx XML, clrmamepro text) say about one ROM, read by the same
// rules, so that the same list in either format gives the same entries.

#include "known_dumps.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// A hash a rom line may give: its attribute or key, its length in hex digits, where it goes.
struct DatHashField {
    const char *key;
    int digits;
    DatHash KnownDumps::Entry::*member;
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

// How reading one list ended.
enum class DatRead {
    Loaded,
    Damaged,     // not a list, or malformed: DatProblem says where and why
    OtherSystem, // its header names a system other than the WonderSwan: its games were not read
    Stopped,     // the stop flag was raised while it was read: nothing kept from it
};

// Why a list is damaged, for the user who must mend or replace it.
struct DatProblem {
    int line = 0;                 // 1-based; 0 when the fault has no line (not a list at all)
    const char *reason = nullptr; // untranslated, in the "Gui" context; may hold %1
    QString arg;                  // what fills %1
    // "line 12: a string without its closing quote", translated.
    QString text() const;
};

// What both readers say of a rom's malformed value (the "Gui" context; %1 the field).
extern const char *const kDatBadSize;
extern const char *const kDatBadHash;
extern const char *const kDatNoHeader;

// Whether a list's header name says it lists another system's games. No-Intro and
// libretro name their lists "Maker - System" ("Nintendo - Game Boy"); only that form is
// judged, so a list of the user's own with a name of another kind is always read.
bool dat_names_other_system(const QString &header_name);

// How often (in games) a reader looks at the stop flag: a large list stops within moments.
constexpr int kDatStopEvery = 256;
inline bool dat_stop_raised(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Every hash the list gives for `listed` equals ours; one we lack cannot agree with it.
bool dat_hashes_agree(const KnownDumps::Entry &listed, const KnownDumps::Entry &ours);

#endif
