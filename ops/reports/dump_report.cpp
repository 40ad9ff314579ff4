#include "dump_report.h"

#include "cart_profile.h"
#include "sizes.h"

#include <QCoreApplication>

namespace {
const char *const kContext = "Gui";

enum class ChecksumState { Ok, Mismatch, NotSet, Erased };
struct ChecksumLine {
    ChecksumState state;
    const char *text; // %1 stored, %2 computed
};
const ChecksumLine kChecksumLines[] = {
    {ChecksumState::Ok, QT_TRANSLATE_NOOP("Gui", "Checksum: stored 0x%1, computed 0x%2, OK")},
    {ChecksumState::Mismatch, QT_TRANSLATE_NOOP("Gui", "Checksum: stored 0x%1, computed 0x%2, mismatch")},
    {ChecksumState::NotSet, QT_TRANSLATE_NOOP("Gui", "Checksum: stored 0x%1 (not set), computed 0x%2")},
    {ChecksumState::Erased, QT_TRANSLATE_NOOP("Gui", "Checksum: stored 0x%1 (footer erased), computed 0x%2")},
};

struct SaveLine {
    int save_type;
    const char *text; // %1 code, %2 size
};
const SaveLine kSaveLines[] = {
    {kSaveSram, QT_TRANSLATE_NOOP("Gui", "Save code: 0x%1, SRAM %2")},
    {kSaveEeprom, QT_TRANSLATE_NOOP("Gui", "Save code: 0x%1, EEPROM %2")},
};

// A ROM file larger than its footer declares: %1 file, %2 ROM, %3 the part before the ROM
// (and %4 the padding's byte).
struct ExtraLine {
    DumpExtra extra;
    const char *text;
};
const ExtraLine kExtraLines[] = {
    {DumpExtra::Mirror, QT_TRANSLATE_NOOP("Gui", "The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM "
                                                 "is its last %2 KiB, and the %3 KiB before it repeat the ROM "
                                                 "(mirroring).")},
    {DumpExtra::Padding, QT_TRANSLATE_NOOP("Gui", "The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM "
                                                  "is its last %2 KiB, and the %3 KiB before it are padding (every "
                                                  "byte 0x%4).")},
    {DumpExtra::Other, QT_TRANSLATE_NOOP("Gui", "The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM "
                                                "is its last %2 KiB, and the %3 KiB before it hold other data.")},
};

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// Fixed-width upper-case hex, the same in every locale.
QString hex(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString kib_text(qint64 bytes)
{
    if (bytes % 1024 == 0)
        return QString::number(bytes / 1024);
    return QString::number(double(bytes) / 1024.0, 'f', 2);
}

ChecksumState checksum_state(const DumpFacts &f)
{
    if (f.checksum_ok)
        return ChecksumState::Ok;
    if (f.footer.blank)
        return ChecksumState::Erased;
    if (f.checksum_stored == 0)
        return ChecksumState::NotSet;
    return ChecksumState::Mismatch;
}

QString save_line(const RomFooter &f)
{
    const QString code = hex(f.save_code, 2);
    if (f.save_code == 0)
        return QCoreApplication::translate("Gui", "Save code: 0x%1, none").arg(code);
    for (const SaveLine &s : kSaveLines)
        if (s.save_type == f.save_type)
            return tr(s.text).arg(code, size_text(f.save_size));
    return QCoreApplication::translate("Gui", "Save code: 0x%1, unknown").arg(code);
}

void add_footer_lines(const RomFooter &f, QStringList *out)
{
    if (f.blank) {
        *out << QCoreApplication::translate("Gui", "Footer: blank (erased)");
        return;
    }
    if (f.publisher)
        *out << QCoreApplication::translate("Gui", "Publisher: %1 (id 0x%2)")
                    .arg(QString::fromLatin1(f.publisher), hex(f.publisher_id, 2));
    else
        *out << QCoreApplication::translate("Gui", "Publisher: unknown (id 0x%1)").arg(hex(f.publisher_id, 2));
    *out << (f.colour ? QCoreApplication::translate("Gui", "WonderSwan Color: yes")
                      : QCoreApplication::translate("Gui", "WonderSwan Color: no"));
    *out << QCoreApplication::translate("Gui", "Game id: 0x%1").arg(hex(f.game_id, 2));
    *out << QCoreApplication::translate("Gui", "Version: %1").arg(f.version);
    if (f.rom_size > 0)
        *out << QCoreApplication::translate("Gui", "ROM code: 0x%1, %2").arg(hex(f.rom_code, 2), size_text(f.rom_size));
    else
        *out << QCoreApplication::translate("Gui", "ROM code: 0x%1, unknown size").arg(hex(f.rom_code, 2));
    *out << save_line(f);
    *out << (f.vertical ? QCoreApplication::translate("Gui", "Orientation: vertical")
                        : QCoreApplication::translate("Gui", "Orientation: horizontal"));
    if (const char *mapper = mapper_name(f.mapper))
        *out << QCoreApplication::translate("Gui", "Mapper: %1").arg(QString::fromLatin1(mapper));
    else
        *out << QCoreApplication::translate("Gui", "Mapper: unknown (0x%1)").arg(hex(f.mapper, 2));
}

void add_checksum_line(const DumpFacts &f, QStringList *out)
{
    const ChecksumState state = checksum_state(f);
    for (const ChecksumLine &c : kChecksumLines)
        if (c.state == state)
            *out << tr(c.text).arg(hex(f.checksum_stored, 4), hex(f.checksum_computed, 4));
}

void add_mirror_line(const DumpFacts &f, QStringList *out)
{
    if (f.mirror_unit == 0)
        return;
    const QString kib = kib_text(f.mirror_unit);
    if (f.kind == DumpKind::Rom)
        *out << QCoreApplication::translate("Gui", "The dump repeats every %1 KiB: the cartridge probably holds only "
                                                   "%1 KiB and the ROM size setting was too large.")
                    .arg(kib);
    else
        *out << QCoreApplication::translate("Gui", "The dump repeats every %1 KiB: the save memory is probably only "
                                                   "%1 KiB and the save size setting was too large.")
                    .arg(kib);
}

void add_extra_line(const DumpFacts &f, QStringList *out)
{
    for (const ExtraLine &e : kExtraLines) {
        if (e.extra != f.extra)
            continue;
        QString line = tr(e.text).arg(kib_text(f.size), kib_text(f.declared_size), kib_text(f.size - f.declared_size));
        if (f.extra == DumpExtra::Padding)
            line = line.arg(hex(f.extra_byte, 2));
        *out << line;
    }
}

void add_list_lines(const DumpReport &r, QStringList *out)
{
    for (int i = 0; i < r.damaged_lists.size(); ++i) {
        QString line = QCoreApplication::translate("Gui", "Known-dump list skipped as damaged: %1").arg(r.damaged_lists[i]);
        if (i < r.damage_reasons.size() && !r.damage_reasons[i].isEmpty())
            line += QStringLiteral(" (%1)").arg(r.damage_reasons[i]);
        *out << line;
    }
    if (r.lists_stopped) {
        *out << QCoreApplication::translate("Gui", "Known dumps: loading the lists was stopped; the dump is "
                                                   "unverified.");
        return;
    }
    if (r.lists <= 0) {
        // Lists are only looked up for ROMs; a save is never said to be unverified for want of one.
        if (r.facts.kind == DumpKind::Rom)
            *out << QCoreApplication::translate("Gui", "Known dumps: no list loaded; the dump is unverified.");
        return;
    }
    if (r.matched)
        *out << QCoreApplication::translate("Gui", "Verified: %1 (list %2)").arg(r.match.game, r.match.list);
    else
        *out << QCoreApplication::translate("Gui", "Not in the known-dump lists (%1 checked)").arg(r.lists);
}

void add_timing_lines(const DumpReport &r, QStringList *out)
{
    if (r.elapsed_ms >= 0) {
        const QString seconds = QString::number(double(r.elapsed_ms) / 1000.0, 'f', 1);
        if (r.elapsed_ms > 0) {
            const double kib_per_s = double(r.facts.size) / 1024.0 / (double(r.elapsed_ms) / 1000.0);
            *out << QCoreApplication::translate("Gui", "Time: %1 s, average %2 KiB/s")
                        .arg(seconds, QString::number(kib_per_s, 'f', 1));
        } else {
            *out << QCoreApplication::translate("Gui", "Time: %1 s").arg(seconds);
        }
    }
    if (r.elapsed_ms >= 0 || r.retries > 0)
        *out << QCoreApplication::translate("Gui", "Retries: %1").arg(r.retries);
}
}

DumpReport make_dump_report(const DumpFacts &facts, const KnownDumps &lists)
{
    DumpReport r;
    r.facts = facts;
    // Lists only partly loaded would call a known dump unknown: none is weighed.
    if (lists.stopped()) {
        r.lists_stopped = true;
        return r;
    }
    r.lists = lists.list_count();
    r.damaged_lists = lists.damaged();
    r.damage_reasons = lists.damage_reasons();
    r.matched = lists.find(facts.size, facts.crc32, facts.md5, facts.sha1, facts.sha256, &r.match);
    return r;
}

bool checksum_condemns(const DumpReport &r)
{
    const DumpFacts &f = r.facts;
    return f.kind == DumpKind::Rom && f.has_footer && !f.checksum_ok && !r.matched && !f.footer.blank &&
           f.checksum_stored != 0;
}

QStringList dump_report_lines(const DumpReport &r)
{
    const DumpFacts &f = r.facts;
    QStringList out;
    const QString bits = bit_size_text(f.size);
    if (bits.isEmpty())
        out << QCoreApplication::translate("Gui", "Size: %1 bytes (%2 KiB)").arg(QString::number(f.size), kib_text(f.size));
    else
        out << QCoreApplication::translate("Gui", "Size: %1 bytes (%2 KiB, %3)")
                   .arg(QString::number(f.size), kib_text(f.size), bits);
    out << QCoreApplication::translate("Gui", "CRC32: %1").arg(hex(f.crc32, 8).toLower());
    out << QCoreApplication::translate("Gui", "MD5: %1").arg(QString::fromLatin1(f.md5));
    out << QCoreApplication::translate("Gui", "SHA-1: %1").arg(QString::fromLatin1(f.sha1));
    out << QCoreApplication::translate("Gui", "SHA-256: %1").arg(QString::fromLatin1(f.sha256));
    if (f.kind == DumpKind::Rom && f.has_footer) {
        add_footer_lines(f.footer, &out);
        add_checksum_line(f, &out);
    }
    add_mirror_line(f, &out);
    add_extra_line(f, &out);
    if (f.uniform_byte >= 0)
        out << QCoreApplication::translate("Gui", "Every byte is 0x%1.").arg(hex(f.uniform_byte, 2));
    add_list_lines(r, &out);
    add_timing_lines(r, &out);
    return out;
}
