#include "dat_fields.h"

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
        const QByteArray &theirs = listed.*h.member;
        if (!theirs.isEmpty() && theirs != ours.*h.member)
            return false;
    }
    return true;
}
