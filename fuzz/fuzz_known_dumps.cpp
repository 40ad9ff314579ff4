// KnownDumps::load_device on any bytes as one DAT file, loaded twice as two lists. The format
// is told by the content: input starting with "<" goes to the Logiqx XML reader, any other to
// the clrmamepro text reader (the seeds hold both).
//
// Invariants: a list either loads or is named damaged, never both, and the same bytes give
// the same outcome again; a damaged list keeps no entry; every entry kept has a size >= 0,
// hashes of 32/40/64 lowercase hex digits or none, and the list it came from. find() agrees
// with a plain search of the entries (size, CRC32, and every hash the entry gives equal to
// the one asked for): for each entry with its own hashes, in upper case, with each hash
// changed in one digit and with each left out. The first entries whose game name both formats
// can carry, written out again as a clrmamepro list (names quoted with their escapes) and as a
// Logiqx list, load from each as exactly the same entries.

#include "fuzz_support.h"

#include "known_dumps.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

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
    const auto same = [](const DatHash &listed, const QByteArray &asked) {
        return listed.isEmpty() || listed.hex() == asked.toLower();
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

// A name both formats carry as it is: no control characters (XML holds few, and a clrmamepro
// string ends on its line), no lone surrogates and none of U+FFFE, U+FFFF.
bool portable(const QString &name)
{
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name[i].unicode();
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray as_clrmamepro(const std::vector<Entry> &entries)
{
    QByteArray out = "clrmamepro (\n\tname \"round trip\"\n)\n";
    for (const Entry &e : entries) {
        out += "game (\n\tname " + quoted(e.game) + "\n\trom ( name \"x.ws\" size " + QByteArray::number(e.size)
             + " crc " + QByteArray::number(e.crc32, 16).rightJustified(8, '0');
        if (!e.md5.isEmpty())
            out += " md5 " + e.md5.hex();
        if (!e.sha1.isEmpty())
            out += " sha1 " + e.sha1.hex();
        if (!e.sha256.isEmpty())
            out += " sha256 " + e.sha256.hex();
        out += " )\n)\n";
    }
    return out;
}

QByteArray as_xml(const std::vector<Entry> &entries)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("datafile"));
    for (const Entry &e : entries) {
        xml.writeStartElement(QStringLiteral("game"));
        xml.writeAttribute(QStringLiteral("name"), e.game);
        xml.writeStartElement(QStringLiteral("rom"));
        xml.writeAttribute(QStringLiteral("size"), QString::number(e.size));
        xml.writeAttribute(QStringLiteral("crc"), QString::number(e.crc32, 16).rightJustified(8, QLatin1Char('0')));
        if (!e.md5.isEmpty())
            xml.writeAttribute(QStringLiteral("md5"), QString::fromLatin1(e.md5.hex()));
        if (!e.sha1.isEmpty())
            xml.writeAttribute(QStringLiteral("sha1"), QString::fromLatin1(e.sha1.hex()));
        if (!e.sha256.isEmpty())
            xml.writeAttribute(QStringLiteral("sha256"), QString::fromLatin1(e.sha256.hex()));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}

// `list` loads as exactly `expected`.
void check_loads_as(QByteArray list, const std::vector<Entry> &expected)
{
    KnownDumps k;
    QBuffer buffer(&list);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    FUZZ_CHECK(k.load_device(&buffer, QStringLiteral("again.dat")));
    const std::vector<Entry> &got = k.entries();
    FUZZ_CHECK(got.size() == expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Entry &a = got[i];
        const Entry &b = expected[i];
        FUZZ_CHECK(a.size == b.size && a.crc32 == b.crc32 && a.md5 == b.md5 && a.sha1 == b.sha1
                   && a.sha256 == b.sha256 && a.game == b.game);
    }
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
        FUZZ_CHECK(lower_hex(e.md5.hex(), 32) && lower_hex(e.sha1.hex(), 40) && lower_hex(e.sha256.hex(), 64));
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

    std::vector<Entry> carried;
    for (std::size_t i = 0; i < kept && carried.size() < 32; ++i)
        if (portable(all[i].game))
            carried.push_back(all[i]);
    if (!carried.empty()) {
        check_loads_as(as_clrmamepro(carried), carried);
        check_loads_as(as_xml(carried), carried);
    }
    return 0;
}
