#include "dat_fields.h"

#include <QCoreApplication>

const DatHashField kDatHashFields[] = {
    {"md5", 32, &KnownDumps::Entry::md5},
    {"sha1", 40, &KnownDumps::Entry::sha1},
    {"sha256", 64, &KnownDumps::Entry::sha256},
};
const int kDatHashFieldCount = int(sizeof kDatHashFields / sizeof kDatHashFields[0]);

const char *const kDatGameBlocks[] = {"game", "machine"};
const int kDatGameBlockCount = int(sizeof kDatGameBlocks / sizeof kDatGameBlocks[0]);

QByteArray dat_hex(const QByteArray &value, int digits)
{
    const QByteArray v = value.trimmed().toLower();
    if (v.size() != digits)
        return QByteArray();
    for (char c : v) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!digit)
            return QByteArray();
    }
    return v;
}

bool dat_hashes_agree(const KnownDumps::Entry &listed, const KnownDumps::Entry &ours)
{
    for (const DatHashField &h : kDatHashFields) {
        const DatHash &theirs = listed.*h.member;
        if (!theirs.isEmpty() && theirs != ours.*h.member)
            return false;
    }
    return true;
}

const char *const kDatBadSize = QT_TRANSLATE_NOOP("Gui", "a rom's size is not a whole number");
const char *const kDatBadHash = QT_TRANSLATE_NOOP("Gui", "a rom's %1 does not have the right number of hex digits");
const char *const kDatNoHeader = QT_TRANSLATE_NOOP("Gui", "not a list of known dumps: it starts neither with a "
                                                          "clrmamepro ( ... ) header nor with a Logiqx <datafile>");

namespace {
// The systems whose lists are read; a name holding one of these is never passed over.
const char *const kOurSystems[] = {"WonderSwan"};
} // namespace

QString DatProblem::text() const
{
    QString why = reason ? QCoreApplication::translate("Gui", reason) : QString();
    if (why.contains(QLatin1String("%1")))
        why = why.arg(arg);
    if (line <= 0)
        return why;
    return QCoreApplication::translate("Gui", "line %1: %2").arg(line).arg(why);
}

bool dat_names_other_system(const QString &header_name)
{
    const int dash = header_name.indexOf(QLatin1String(" - "));
    if (dash <= 0 || header_name.trimmed().size() <= dash + 3)
        return false;
    for (const char *ours : kOurSystems)
        if (header_name.contains(QLatin1String(ours), Qt::CaseInsensitive))
            return false;
    return true;
}
