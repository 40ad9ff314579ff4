// The dump report: its lines from real digests and lists, and when a checksum condemns a dump.
#include "dump_fixture.h"
#include "dump_report.h"
#include "result_codes.h"
#include "run_report.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace dumptest;

Q_DECLARE_METATYPE(DumpKind)
Q_DECLARE_METATYPE(DumpExtra)

namespace {
QString crc_hex(uint32_t crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

// A list that knows `facts` as `game`, with a SHA-256 when one is given.
bool write_list(const QString &path, const DumpFacts &facts, const QString &game,
                const QByteArray &sha256 = QByteArray())
{
    const QString sha256_attribute =
        sha256.isEmpty() ? QString() : QStringLiteral(" sha256=\"%1\"").arg(QString::fromLatin1(sha256));
    const QString text = QStringLiteral("<?xml version=\"1.0\"?><datafile><game name=\"%1\"><rom name=\"x.ws\" "
                                        "size=\"%2\" crc=\"%3\" md5=\"%4\" sha1=\"%5\"%6/></game></datafile>")
                             .arg(game)
                             .arg(facts.size)
                             .arg(crc_hex(facts.crc32).toUpper(), QString::fromLatin1(facts.md5),
                                  QString::fromLatin1(facts.sha1), sha256_attribute);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

int index_of(const QStringList &lines, const QString &prefix)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix))
            return i;
    return -1;
}
}

class DumpReportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German)); // the numbers must not follow it
    }

    void rom_lines_in_order()
    {
        const DumpFacts f = digest(rom_image(512 * 1024, 21), DumpKind::Rom);
        DumpReport r = make_dump_report(f, KnownDumps());
        r.elapsed_ms = 2000;
        r.retries = 3;
        const QStringList lines = dump_report_lines(r);
        const QString checksum = QStringLiteral("%1").arg(f.checksum_computed, 4, 16, QLatin1Char('0')).toUpper();
        const QStringList expected = {
            QStringLiteral("Size: 524288 bytes (512 KiB, 4 Mbit)"),
            QStringLiteral("CRC32: ") + crc_hex(f.crc32),
            QStringLiteral("MD5: ") + QString::fromLatin1(f.md5),
            QStringLiteral("SHA-1: ") + QString::fromLatin1(f.sha1),
            QStringLiteral("SHA-256: ") + QString::fromLatin1(f.sha256),
            QStringLiteral("Publisher: Bandai (and misc.) (id 0x01)"),
            QStringLiteral("WonderSwan Color: yes"),
            QStringLiteral("Game id: 0x23"),
            QStringLiteral("Version: 1"),
            QStringLiteral("ROM code: 0x02, 512 KiB (4 Mbit)"),
            QStringLiteral("Save code: 0x02, SRAM 32 KiB (256 Kbit)"),
            QStringLiteral("Orientation: vertical"),
            QStringLiteral("Mapper: 2003"),
            QStringLiteral("Checksum: stored 0x%1, computed 0x%1, OK").arg(checksum),
            QStringLiteral("Known dumps: no list loaded; the dump is unverified."),
            QStringLiteral("Time: 2.0 s, average 256.0 KiB/s"),
            QStringLiteral("Retries: 3"),
        };
        QCOMPARE(lines, expected);
        QCOMPARE(f.md5.size(), 32);
        QVERIFY(!checksum_condemns(r));
    }

    void mismatch_and_lists()
    {
        QByteArray image = rom_image(512 * 1024, 22);
        image[1000] = char(image[1000] ^ 0x10); // one bad byte read
        const DumpFacts bad = digest(image, DumpKind::Rom);
        const DumpFacts good = digest(rom_image(1024 * 1024, 23), DumpKind::Rom);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(write_list(dir.filePath(QStringLiteral("wonderswan.dat")), good, QStringLiteral("Good Game (Japan)")));
        QFile broken(dir.filePath(QStringLiteral("broken.dat")));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("<datafile><game") > 0);
        broken.close();
        KnownDumps lists;
        lists.load({dir.path()});

        const DumpReport miss = make_dump_report(bad, lists);
        const QStringList m = dump_report_lines(miss);
        QVERIFY2(index_of(m, QStringLiteral("Checksum: stored")) >= 0 &&
                     m[index_of(m, QStringLiteral("Checksum: stored"))].endsWith(QLatin1String(", mismatch")),
                 qPrintable(m.join('\n')));
        // Named with why: the XML reader's own words for a list cut off.
        QVERIFY2(index_of(m, QStringLiteral("Known-dump list skipped as damaged: broken.dat (line 1: the XML is "
                                            "malformed (")) >= 0,
                 qPrintable(m.join('\n')));
        QVERIFY(m.contains(QStringLiteral("Not in the known-dump lists (1 checked)")));
        QCOMPARE(index_of(m, QStringLiteral("Known dumps: no list loaded")), -1);
        QVERIFY(checksum_condemns(miss));
        QCOMPARE(index_of(m, QStringLiteral("Time:")), -1); // no timing given
        QCOMPARE(index_of(m, QStringLiteral("Retries:")), -1);

        const DumpReport hit = make_dump_report(good, lists);
        QVERIFY(hit.matched);
        const QStringList h = dump_report_lines(hit);
        QCOMPARE(h.last(), QStringLiteral("Verified: Good Game (Japan) (list wonderswan.dat)"));
        QVERIFY(h.contains(QStringLiteral("Size: 1048576 bytes (1024 KiB, 8 Mbit)")));

        // A verified dump with a wrong checksum is not condemned: the list vouches for it.
        DumpReport vouched = hit;
        vouched.facts.checksum_ok = false;
        QVERIFY(!checksum_condemns(vouched));

        const QStringList none = dump_report_lines(make_dump_report(good, KnownDumps()));
        QCOMPARE(index_of(none, QStringLiteral("Verified")), -1);
        QCOMPARE(index_of(none, QStringLiteral("Not in")), -1);
        QVERIFY(none.contains(QStringLiteral("Known dumps: no list loaded; the dump is unverified.")));

        // Only damaged lists: each is named, and still none vouches.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("wonderswan.dat"))));
        lists.load({dir.path()});
        const QStringList only_damaged = dump_report_lines(make_dump_report(good, lists));
        const int damaged_at = index_of(only_damaged, QStringLiteral("Known-dump list skipped as damaged: broken.dat"));
        QVERIFY2(damaged_at >= 0, qPrintable(only_damaged.join('\n')));
        QCOMPARE(only_damaged.value(damaged_at + 1),
                 QStringLiteral("Known dumps: no list loaded; the dump is unverified."));
    }

    // The report hands every hash to the lists: a SHA-256 they give must be the dump's.
    void list_weighs_the_sha256_data()
    {
        QTest::addColumn<bool>("right_sha256");
        QTest::addColumn<bool>("matched");
        QTest::newRow("SHA-256 agrees") << true << true;
        QTest::newRow("SHA-256 differs") << false << false;
    }
    void list_weighs_the_sha256()
    {
        QFETCH(bool, right_sha256);
        QFETCH(bool, matched);
        QByteArray image = rom_image(64 * 1024, 28);
        image[image.size() - 1] = char(image[image.size() - 1] ^ 0x01); // a checksum only a list can excuse
        const DumpFacts f = digest(image, DumpKind::Rom);
        QByteArray sha256 = f.sha256;
        if (!right_sha256)
            sha256[0] = sha256[0] == '0' ? '1' : '0';
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(write_list(dir.filePath(QStringLiteral("full.dat")), f, QStringLiteral("Full Hashes"), sha256));
        KnownDumps lists;
        lists.load({dir.path()});
        const DumpReport r = make_dump_report(f, lists);
        QCOMPARE(r.matched, matched);
        QCOMPARE(checksum_condemns(r), !matched);
        const QStringList lines = dump_report_lines(r);
        QCOMPARE(lines.contains(QStringLiteral("Verified: Full Hashes (list full.dat)")), matched);
        QCOMPARE(lines.contains(QStringLiteral("Not in the known-dump lists (1 checked)")), !matched);
    }

    void content_lines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<DumpKind>("kind");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("ROM repeated") << rom_image(512 * 1024, 24).repeated(4) << DumpKind::Rom
                                      << QStringList{QStringLiteral(
                                             "The dump repeats every 512 KiB: the cartridge probably holds only 512 "
                                             "KiB and the ROM size setting was too large.")}
                                      << QStringList{QStringLiteral("Every byte")};
        QTest::newRow("save repeated") << noise(32 * 1024, 25).repeated(16) << DumpKind::Save
                                       << QStringList{QStringLiteral(
                                              "The dump repeats every 32 KiB: the save memory is probably only 32 KiB "
                                              "and the save size setting was too large.")}
                                       << QStringList{QStringLiteral("Publisher"), QStringLiteral("Checksum"),
                                                      QStringLiteral("Known dumps")};
        QTest::newRow("erased flash")
            << QByteArray(1024 * 1024, '\xFF') << DumpKind::Rom
            << QStringList{QStringLiteral("Footer: blank (erased)"), QStringLiteral("Every byte is 0xFF."),
                           QStringLiteral("Checksum: stored 0xFFFF (footer erased), computed 0xFE02")}
            << QStringList{QStringLiteral("The dump repeats"), QStringLiteral("Publisher")};
        QTest::newRow("empty save") << QByteArray(8192, '\0') << DumpKind::Save
                                    << QStringList{QStringLiteral("Every byte is 0x00."),
                                                   QStringLiteral("Size: 8192 bytes (8 KiB, 64 Kbit)")}
                                    << QStringList{QStringLiteral("The dump repeats")};
        QTest::newRow("EEPROM size") << noise(128, 26) << DumpKind::Save
                                     << QStringList{QStringLiteral("Size: 128 bytes (0.13 KiB, 1 Kbit)")} << QStringList();
    }
    void content_lines()
    {
        QFETCH(QByteArray, data);
        QFETCH(DumpKind, kind);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QStringList lines = dump_report_lines(make_dump_report(digest(data, kind), KnownDumps()));
        for (const QString &p : present)
            QVERIFY2(lines.contains(p), qPrintable(p + QStringLiteral("\n--\n") + lines.join('\n')));
        for (const QString &a : absent)
            QVERIFY2(index_of(lines, a) < 0, qPrintable(a));
    }

    // A ROM file larger than its footer declares: the ROM is its last declared-size part, and
    // what comes before it is named. The file on disk says the same as the bytes in memory.
    void oversize_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<DumpExtra>("extra");
        QTest::addColumn<int>("extra_byte");
        QTest::addColumn<QString>("line"); // empty: no over-size line
        const QByteArray rom = rom_image(512 * 1024, 29); // declares 512 KiB
        const QString head = QStringLiteral("The file is %1 KiB but its footer declares a 512 KiB ROM: the ROM is its "
                                            "last 512 KiB, and the %2 KiB before it ");
        QTest::newRow("exact size") << rom << DumpExtra::None << -1 << QString();
        QTest::newRow("mirror") << rom.repeated(2) << DumpExtra::Mirror << -1
                                << head.arg(1024).arg(512) + QStringLiteral("repeat the ROM (mirroring).");
        QTest::newRow("mirror, four copies") << rom.repeated(4) << DumpExtra::Mirror << -1
                                             << head.arg(2048).arg(1536) + QStringLiteral("repeat the ROM (mirroring).");
        // The copies line up with the ROM's end, so a part shorter than the ROM is the ROM's tail.
        QTest::newRow("mirror cut at the front") << rom.right(64 * 1024) + rom << DumpExtra::Mirror << -1
                                                 << head.arg(576).arg(64) + QStringLiteral("repeat the ROM (mirroring).");
        QTest::newRow("ROM's head before it") << rom.left(64 * 1024) + rom << DumpExtra::Other << -1
                                              << head.arg(576).arg(64) + QStringLiteral("hold other data.");
        QTest::newRow("0xFF padding") << QByteArray(512 * 1024, '\xFF') + rom << DumpExtra::Padding << 0xFF
                                      << head.arg(1024).arg(512) + QStringLiteral("are padding (every byte 0xFF).");
        QTest::newRow("0x00 padding, not a whole ROM") << QByteArray(100 * 1024, '\0') + rom << DumpExtra::Padding
                                                       << 0x00
                                                       << head.arg(612).arg(100)
                                                              + QStringLiteral("are padding (every byte 0x00).");
        QTest::newRow("other data") << noise(512 * 1024, 30) + rom << DumpExtra::Other << -1
                                    << head.arg(1024).arg(512) + QStringLiteral("hold other data.");
        QTest::newRow("padding with one odd byte") << QByteArray(1, '\x01') + QByteArray(512 * 1024 - 1, '\xFF') + rom
                                                   << DumpExtra::Other << -1
                                                   << head.arg(1024).arg(512) + QStringLiteral("hold other data.");
        QByteArray unknown = noise(512 * 1024, 31) + rom;
        unknown[unknown.size() - 6] = char(0x07); // a ROM code with no size: nothing to go by
        QTest::newRow("unknown ROM code") << unknown << DumpExtra::None << -1 << QString();
    }
    void oversize()
    {
        QFETCH(QByteArray, data);
        QFETCH(DumpExtra, extra);
        QFETCH(int, extra_byte);
        QFETCH(QString, line);
        const DumpFacts f = digest(data, DumpKind::Rom);
        QCOMPARE(f.extra, extra);
        QCOMPARE(f.extra_byte, extra_byte);
        const QStringList lines = dump_report_lines(make_dump_report(f, KnownDumps()));
        const int at = index_of(lines, QStringLiteral("The file is "));
        if (line.isEmpty())
            QCOMPARE(at, -1);
        else
            QCOMPARE(lines.value(at), line);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("dump.ws"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        file.close();
        QString error;
        const DumpFacts on_disk = digest_file(path, DumpKind::Rom, &error);
        QCOMPARE(on_disk.extra, f.extra);
        QCOMPARE(on_disk.extra_byte, f.extra_byte);
        QCOMPARE(on_disk.declared_size, f.declared_size);
    }

    void footer_unknowns_and_dev_kit()
    {
        QByteArray image = rom_image(64 * 1024, 27);
        const int end = image.size();
        image[end - 10] = char(0x7F); // publisher not in the table
        image[end - 9] = char(0x00);  // mono
        image[end - 6] = char(0x07);  // ROM code with no size
        image[end - 5] = char(0x33);  // save code with no meaning
        image[end - 4] = char(0x04);  // horizontal
        image[end - 3] = char(0x09);  // mapper code with no name
        image[end - 2] = 0;           // a development kit leaves the checksum 0
        image[end - 1] = 0;
        const DumpReport r = make_dump_report(digest(image, DumpKind::Rom), KnownDumps());
        const QStringList lines = dump_report_lines(r);
        for (const char *want : {"Publisher: unknown (id 0x7F)", "WonderSwan Color: no", "ROM code: 0x07, unknown size",
                                 "Save code: 0x33, unknown", "Orientation: horizontal", "Mapper: unknown (0x09)"})
            QVERIFY2(lines.contains(QLatin1String(want)), want);
        QVERIFY(index_of(lines, QStringLiteral("Checksum: stored 0x0000 (not set)")) >= 0);
        QVERIFY(!checksum_condemns(r));
    }

    void timing_without_division_by_zero()
    {
        DumpReport r;
        r.facts = digest(QByteArray("abc"), DumpKind::Save);
        r.elapsed_ms = 0;
        const QStringList lines = dump_report_lines(r);
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({QStringLiteral("Time: 0.0 s"), QStringLiteral("Retries: 0")}));
        r.elapsed_ms = 1500;
        r.facts.size = 3 * 1024 * 1024;
        QVERIFY(dump_report_lines(r).contains(QStringLiteral("Time: 1.5 s, average 2048.0 KiB/s")));
    }

    void condemns_data()
    {
        QTest::addColumn<DumpKind>("kind");
        QTest::addColumn<bool>("has_footer");
        QTest::addColumn<bool>("checksum_ok");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("condemns");
        QTest::newRow("mismatch") << DumpKind::Rom << true << false << false << false << 0x1234 << true;
        QTest::newRow("ok") << DumpKind::Rom << true << true << false << false << 0x1234 << false;
        QTest::newRow("vouched by a list") << DumpKind::Rom << true << false << true << false << 0x1234 << false;
        QTest::newRow("erased footer") << DumpKind::Rom << true << false << false << true << 0xFFFF << false;
        QTest::newRow("not set") << DumpKind::Rom << true << false << false << false << 0 << false;
        QTest::newRow("no footer") << DumpKind::Rom << false << false << false << false << 0x1234 << false;
        QTest::newRow("save") << DumpKind::Save << false << false << false << false << 0x1234 << false;
    }
    void condemns()
    {
        QFETCH(DumpKind, kind);
        QFETCH(bool, has_footer);
        QFETCH(bool, checksum_ok);
        QFETCH(bool, matched);
        QFETCH(bool, blank);
        QFETCH(int, stored);
        QFETCH(bool, condemns);
        DumpReport r;
        r.facts.kind = kind;
        r.facts.has_footer = has_footer;
        r.facts.checksum_ok = checksum_ok;
        r.facts.footer.blank = blank;
        r.facts.footer.checksum = uint16_t(stored);
        r.facts.checksum_stored = uint16_t(stored);
        r.matched = matched;
        QCOMPARE(checksum_condemns(r), condemns);
    }

    // A finished ROM dump whose checksum is off, against a list in either format: a list that
    // vouches for it names the game and keeps the dump; a damaged one is named and vouches for
    // nothing, even for the games it holds before the damage.
    void either_list_format_vouches_for_a_dump_data()
    {
        QTest::addColumn<bool>("text");    // clrmamepro text, else Logiqx XML
        QTest::addColumn<bool>("damaged"); // the list ends in a rom with a malformed CRC
        QTest::newRow("clrmamepro") << true << false;
        QTest::newRow("Logiqx XML") << false << false;
        QTest::newRow("damaged clrmamepro") << true << true;
        QTest::newRow("damaged Logiqx XML") << false << true;
    }
    void either_list_format_vouches_for_a_dump()
    {
        QFETCH(bool, text);
        QFETCH(bool, damaged);
        QByteArray image = rom_image(512 * 1024, 24);
        image[77] = char(image[77] ^ 0x01); // the checksum no longer matches
        const DumpFacts f = digest(image, DumpKind::Rom);
        const QString game = QStringLiteral("Odd \"Checksum\" (Japan)");
        const QByteArray crc = crc_hex(f.crc32).toLatin1().toUpper();
        QByteArray list;
        if (text) {
            list = "clrmamepro ( name \"Bandai - WonderSwan\" )\n"
                   "game ( name \"Odd \\\"Checksum\\\" (Japan)\" rom ( name \"x.ws\" size "
                   + QByteArray::number(f.size) + " crc " + crc + " md5 " + f.md5 + " sha1 " + f.sha1 + " ) )\n";
            if (damaged)
                list += "game ( name Bad rom ( size 1 crc 12345 ) )\n";
        } else {
            list = "<?xml version='1.0'?><datafile><game name='Odd &quot;Checksum&quot; (Japan)'><rom name='x.ws' size='"
                   + QByteArray::number(f.size) + "' crc='" + crc + "' md5='" + f.md5 + "' sha1='" + f.sha1
                   + "'/></game>";
            if (damaged)
                list += "<game name='Bad'><rom size='1' crc='12345'/></game>";
            list += "</datafile>";
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("wonderswan.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
        file.close();

        DumpDigest d;
        d.start(DumpKind::Rom, image.size());
        d.add(reinterpret_cast<const uint8_t *>(image.constData()), std::size_t(image.size()));
        QStringList lines;
        DumpReport report;
        const int code = finish_read_report(kResultSuccess, true, d, TransferRecord(), 1000, {dir.path()}, &lines,
                                            &report);
        QCOMPARE(report.matched, !damaged);
        if (damaged) {
            QCOMPARE(code, int(kResultChecksumBad));
            // Named with its line and reason, the same in either format.
            const QString line = text ? QStringLiteral("3") : QStringLiteral("1");
            QVERIFY2(lines.contains(QStringLiteral("Known-dump list skipped as damaged: wonderswan.dat (line %1: a "
                                                   "rom's crc does not have the right number of hex digits)")
                                        .arg(line)),
                     qPrintable(lines.join('\n')));
            QVERIFY(lines.contains(QStringLiteral("Known dumps: no list loaded; the dump is unverified.")));
        } else {
            QCOMPARE(code, int(kResultSuccess));
            QCOMPARE(report.match.game, game);
            QVERIFY2(lines.contains(QStringLiteral("Verified: %1 (list wonderswan.dat)").arg(game)),
                     qPrintable(lines.join('\n')));
            QCOMPARE(index_of(lines, QStringLiteral("Known-dump list skipped")), -1);
        }
    }
};

QTEST_GUILESS_MAIN(DumpReportTest)
#include "tst_dump_report.moc"
