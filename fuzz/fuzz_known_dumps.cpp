// KnownDumps::load_device on any bytes as one DAT file, loaded twice as two lists.
//
// Invariants: a list either loads or is named damaged, never both, and the same bytes give
// the same outcome again; a damaged list keeps no entry; every entry kept has a size >= 0,
// hashes of 32/40/64 lowercase hex digits or none, and the list it came from. find() agrees
// with a plain search of the entries (size, CRC32, and every hash the entry gives equal to
// the one asked for): for each entry with its own hashes, in upper case, with each hash
// changed in one digit and with each left out.

#include "fuzz_support.h"

#include "known_dumps.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>

namespace {

using Entry = KnownDumps::Entry;

bool lower_hex(const QByteArray &s, int digits)
{
    if (s.isEmpty())
        return true;
    if (s.size() != digits)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Query {
    qint64 size;
    uint32_t crc;
    QByteArray md5, sha1, sha256;
};

bool agrees(const Entry &e, const Query &q)
{
    const auto same = [](const QByteArray &listed, const QByteArray &asked) {
        return listed.isEmpty() || listed == asked.toLower();
    };
    return e.size == q.size && e.crc32 == q.crc && same(e.md5, q.md5) && same(e.sha1, q.sha1)
        && same(e.sha256, q.sha256);
}

// find() against the plain search; a hit must name a list that holds an agreeing entry.
void check_find(const KnownDumps &k, const Query &q, const QString &first, const QString &second)
{
    const std::vector<Entry> &all = k.entries();
    bool expected = false;
    for (const Entry &e : all)
        expected = expected || agrees(e, q);
    KnownDump hit;
    const bool found = k.find(q.size, q.crc, q.md5, q.sha1, q.sha256, &hit);
    FUZZ_CHECK(found == expected);
    if (!found)
        return;
    FUZZ_CHECK(hit.list == first || hit.list == second);
    const int list = hit.list == first ? 0 : 1;
    bool named = false;
    for (const Entry &e : all)
        named = named || (e.list == list && e.game == hit.game && agrees(e, q));
    FUZZ_CHECK(named);
}

QByteArray changed(QByteArray hex)
{
    if (!hex.isEmpty())
        hex[0] = hex[0] == '0' ? '1' : '0';
    return hex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString first = QStringLiteral("first.dat");
    const QString second = QStringLiteral("second.dat");
    KnownDumps k;
    QBuffer one(&bytes);
    FUZZ_CHECK(one.open(QIODevice::ReadOnly));
    const bool loaded = k.load_device(&one, first);
    FUZZ_CHECK(loaded == (k.list_count() == 1));
    FUZZ_CHECK(loaded != (k.damaged() == QStringList{first}));
    FUZZ_CHECK(k.list_count() + k.damaged().size() == 1);
    const std::size_t kept = k.entries().size();
    if (!loaded)
        FUZZ_CHECK(kept == 0);

    QBuffer two(&bytes);
    FUZZ_CHECK(two.open(QIODevice::ReadOnly));
    FUZZ_CHECK(k.load_device(&two, second) == loaded);
    FUZZ_CHECK(k.list_count() + k.damaged().size() == 2);
    FUZZ_CHECK(k.entries().size() == 2 * kept);

    const std::vector<Entry> &all = k.entries();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Entry &e = all[i];
        FUZZ_CHECK(e.size >= 0);
        FUZZ_CHECK(lower_hex(e.md5, 32) && lower_hex(e.sha1, 40) && lower_hex(e.sha256, 64));
        FUZZ_CHECK(e.list == (i < kept ? 0 : 1));
        // The second copy is the same list read again.
        if (i >= kept) {
            const Entry &twin = all[i - kept];
            FUZZ_CHECK(twin.size == e.size && twin.crc32 == e.crc32 && twin.md5 == e.md5 && twin.sha1 == e.sha1
                       && twin.sha256 == e.sha256 && twin.game == e.game);
        }
    }

    // Queries around the first entries (each one is a linear search in the check).
    const std::size_t probed = std::min<std::size_t>(kept, 32);
    for (std::size_t i = 0; i < probed; ++i) {
        const Entry &e = all[i];
        const Query own{e.size, e.crc32, e.md5, e.sha1, e.sha256};
        check_find(k, own, first, second);
        check_find(k, {e.size, e.crc32, e.md5.toUpper(), e.sha1.toUpper(), e.sha256.toUpper()}, first, second);
        check_find(k, {e.size, e.crc32, changed(e.md5), e.sha1, e.sha256}, first, second);
        check_find(k, {e.size, e.crc32, e.md5, changed(e.sha1), e.sha256}, first, second);
        check_find(k, {e.size, e.crc32, e.md5, e.sha1, changed(e.sha256)}, first, second);
        check_find(k, {e.size, e.crc32, QByteArray(), e.sha1, e.sha256}, first, second);
        check_find(k, {e.size, e.crc32, e.md5, QByteArray(), e.sha256}, first, second);
        check_find(k, {e.size, e.crc32, e.md5, e.sha1, QByteArray()}, first, second);
        check_find(k, {e.size ^ 1, e.crc32, e.md5, e.sha1, e.sha256}, first, second);
        check_find(k, {e.size, e.crc32 ^ 1u, e.md5, e.sha1, e.sha256}, first, second);
    }
    return 0;
}
