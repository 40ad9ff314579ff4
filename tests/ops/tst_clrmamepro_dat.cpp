// Known-dump lists in clrmamepro's text format: the tokens, what a list gives or why it is
// damaged, and the same games in both formats giving the same entries.
#include "clrmamepro_dat.h"
#include "known_dumps.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "test_platform.h"

using clrmamepro::Token;

namespace {

// The tokens of `text`, one string each: W:word S:string ( ) E (end) B (bad), up to the end.
QStringList tokens(const QByteArray &text)
{
    clrmamepro::Tokenizer t(text);
    QStringList out;
    for (int i = 0; i < 64; ++i) {
        const Token k = t.next();
        switch (k) {
        case Token::Word:
            out << QStringLiteral("W:") + QString::fromUtf8(t.text());
            break;
        case Token::String:
            out << QStringLiteral("S:") + QString::fromUtf8(t.text());
            break;
        case Token::Open:
            out << QStringLiteral("(");
            break;
        case Token::Close:
            out << QStringLiteral(")");
            break;
        case Token::End:
            out << QStringLiteral("E");
            return out;
        case Token::Bad:
            out << QStringLiteral("B");
            return out;
        }
    }
    return out;
}

const QByteArray kHeader = "clrmamepro (\n\tname \"Bandai - WonderSwan\"\n\tversion 20240101\n)\n\n";

// One line per entry: game|size|crc|md5|sha1|sha256.
QStringList described(const std::vector<KnownDumps::Entry> &entries)
{
    QStringList out;
    for (const KnownDumps::Entry &e : entries)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(e.game)
                   .arg(e.size)
                   .arg(e.crc32, 8, 16, QLatin1Char('0'))
                   .arg(QString::fromLatin1(e.md5.hex()), QString::fromLatin1(e.sha1.hex()), QString::fromLatin1(e.sha256.hex()));
    return out;
}

bool write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class ClrmameproDatTest : public QObject
{
    Q_OBJECT
private slots:
    void tokenizer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("words and parentheses") << QByteArray("game ( name x )")
                                               << QStringList{"W:game", "(", "W:name", "W:x", ")", "E"};
        QTest::newRow("parentheses end a word") << QByteArray("rom(size 1)")
                                                << QStringList{"W:rom", "(", "W:size", "W:1", ")", "E"};
        QTest::newRow("a quote ends a word") << QByteArray("ab\"cd\"") << QStringList{"W:ab", "S:cd", "E"};
        QTest::newRow("blanks and parentheses inside quotes")
            << QByteArray("name \"A B (C)\"") << QStringList{"W:name", "S:A B (C)", "E"};
        QTest::newRow("escaped quote") << QByteArray("\"say \\\"hi\\\"\"") << QStringList{"S:say \"hi\"", "E"};
        QTest::newRow("escaped backslash") << QByteArray("\"a\\\\b\"") << QStringList{"S:a\\b", "E"};
        QTest::newRow("escaped backslash before the closing quote")
            << QByteArray("\"a\\\\\" x") << QStringList{"S:a\\", "W:x", "E"};
        QTest::newRow("any other backslash is kept")
            << QByteArray("\"C:\\dats\\n\"") << QStringList{"S:C:\\dats\\n", "E"};
        QTest::newRow("empty string") << QByteArray("\"\"") << QStringList{"S:", "E"};
        QTest::newRow("UTF-8 kept") << QByteArray("\"Kyōsō ワンダー\"") << QStringList{"S:Kyōsō ワンダー", "E"};
        QTest::newRow("byte order mark skipped")
            << QByteArray("\xEF\xBB\xBF" "clrmamepro (") << QStringList{"W:clrmamepro", "(", "E"};
        QTest::newRow("CR LF, tabs, form feed") << QByteArray("\tgame\r\n(\f\r\n)\r\n")
                                                << QStringList{"W:game", "(", ")", "E"};
        QTest::newRow("empty text") << QByteArray() << QStringList{"E"};
        QTest::newRow("string cut off by the end") << QByteArray("name \"abc") << QStringList{"W:name", "B"};
        QTest::newRow("escaped quote cannot close a string") << QByteArray("\"abc\\\"") << QStringList{"B"};
        QTest::newRow("string ends on its line") << QByteArray("\"ab\ncd\" x") << QStringList{"B"};
        QTest::newRow("string ends on its line (CR)") << QByteArray("\"ab\rcd\"") << QStringList{"B"};
    }
    void tokenizer()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(tokens(text), expected);
    }

    // What a list gives: `expected` entries, or none and `loads` false for a damaged one.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("body"); // after kHeader unless it starts with '!'
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QStringList>("expected");
        const QString alpha = QStringLiteral("Alpha (Japan)|524288|1a2b3c4d|||");
        const QStringList none;
        const auto good = [&](const char *name, const QByteArray &body, const QStringList &expected) {
            QTest::newRow(name) << body << true << expected;
        };
        const auto damaged = [&](const char *name, const QByteArray &body) {
            QTest::newRow(name) << body << false << none;
        };
        good("one game", "game ( name \"Alpha (Japan)\" rom ( name a.ws size 524288 crc 1A2B3C4D ) )", {alpha});
        good("unknown keys and blocks passed over",
             "game ( name \"Alpha (Japan)\" region Japan serial ( a \"b\" ( c ) ) releaseyear \"2000\"\n"
             "  rom ( name a.ws size 524288 crc 1a2b3c4d flags verified extra ( x ( y ) ) serial \"S-1\" ) )",
             {alpha});
        good("every hash, in any case",
             "game ( name G rom ( size 16 crc 00000001 md5 0123456789ABCDEF0123456789ABCDEF sha1 "
             "00112233445566778899AABBCCDDEEFF00112233 sha256 "
             "AA00000000000000000000000000000000000000000000000000000000000001 ) )",
             {"G|16|00000001|0123456789abcdef0123456789abcdef|00112233445566778899aabbccddeeff00112233|"
              "aa00000000000000000000000000000000000000000000000000000000000001"});
        good("quoted values", "game ( name \"G\" rom ( size \"16\" crc \" 0000000a \" ) )", {"G|16|0000000a|||"});
        good("a rom without CRC or size matches nothing",
             "game ( name G rom ( name a.ws size 16 ) rom ( name b.ws crc 00000002 ) rom ( size 16 crc 00000003 ) )",
             {"G|16|00000003|||"});
        good("description when there is no name", "game ( description \"Desc\" rom ( size 1 crc 00000001 ) )",
             {"Desc|1|00000001|||"});
        good("name after the roms", "game ( rom ( size 1 crc 00000001 ) description D name N )", {"N|1|00000001|||"});
        good("two roms, two games",
             "game ( name A rom ( size 1 crc 00000001 ) rom ( size 2 crc 00000002 ) )\n"
             "game ( name B rom ( size 3 crc 00000003 ) )",
             {"A|1|00000001|||", "A|2|00000002|||", "B|3|00000003|||"});
        good("machine blocks", "machine ( name M rom ( size 1 crc 00000001 ) )", {"M|1|00000001|||"});
        good("rom outside a game is no entry", "resource ( name bios rom ( size 1 crc 00000001 ) )\n"
                                               "rom ( size 1 crc 00000001 )",
             none);
        good("a game's inner game is passed over", "game ( name A game ( name B rom ( size 1 crc 00000001 ) ) )",
             none);
        good("header only", "", none);
        good("top-level pairs passed over", "emulator \"x\" version 2", none);
        good("header with a byte order mark", "!\xEF\xBB\xBF" "clrmamepro ( name x )", none);

        damaged("CRC too short", "game ( name G rom ( size 1 crc 1234 ) )");
        damaged("CRC with 0x", "game ( name G rom ( size 1 crc 0x123456 ) )");
        damaged("CRC not hex", "game ( name G rom ( size 1 crc 1234567g ) )");
        damaged("MD5 one digit short", "game ( name G rom ( size 1 crc 00000001 md5 0123456789abcdef0123456789abcde ) )");
        damaged("SHA-1 not hex", "game ( name G rom ( size 1 crc 00000001 sha1 zz ) )");
        damaged("SHA-256 empty", "game ( name G rom ( size 1 crc 00000001 sha256 \"\" ) )");
        damaged("size not a number", "game ( name G rom ( size 1M crc 00000001 ) )");
        damaged("size negative", "game ( name G rom ( size -1 crc 00000001 ) )");
        damaged("size as a block", "game ( name G rom ( size ( 1 ) crc 00000001 ) )");
        damaged("CRC without a value", "game ( name G rom ( size 1 crc ) )");
        damaged("a bad hash after a good game",
                "game ( name A rom ( size 1 crc 00000001 ) )\ngame ( name B rom ( size 1 crc 0000000x ) )");
        damaged("game not closed", "game ( name A rom ( size 1 crc 00000001 ) )\ngame ( name B rom ( size 1 crc 00000002 )");
        damaged("rom not closed", "game ( name A rom ( size 1 crc 00000001 )");
        damaged("one ) too many", "game ( name A rom ( size 1 crc 00000001 ) ) )");
        damaged("unknown block not closed", "game ( name A rom ( size 1 crc 00000001 ) ) extra ( ( )");
        damaged("string not closed", "game ( name \"A rom ( size 1 crc 00000001 ) )");
        damaged("a string as key", "game ( \"name\" A )");
        damaged("key without a value at the end", "game ( name A rom ( size 1 crc 00000001 ) ) trailing");
        damaged("key without a value in a game", "game ( name )");
        damaged("block without a key", "( game ( name A ) )");
        damaged("no header", "!game ( name A rom ( size 1 crc 00000001 ) )");
        damaged("header not closed", "!clrmamepro ( name x game ( name A rom ( size 1 crc 00000001 ) )");
        damaged("header as a value", "!clrmamepro \"x\"\ngame ( name A rom ( size 1 crc 00000001 ) )");
        damaged("header of another case", "!CLRMAMEPRO ( name x )");
        damaged("plain text", "!These are my notes about WonderSwan dumps.");
        damaged("empty", "!");
    }
    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, loads);
        QFETCH(QStringList, expected);
        const QByteArray text = body.startsWith('!') ? body.mid(1) : kHeader + body;
        std::vector<KnownDumps::Entry> out(1); // kept as it was when the list is damaged
        QCOMPARE(clrmamepro::parse_list(text, 7, &out), loads);
        out.erase(out.begin());
        QCOMPARE(described(out), expected);
        for (const KnownDumps::Entry &e : out)
            QCOMPARE(e.list, 7);

        // Through the lists: a damaged one is named and keeps nothing.
        QByteArray bytes = text;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        KnownDumps k;
        QCOMPARE(k.load_device(&buffer, QStringLiteral("list.dat")), loads);
        QCOMPARE(k.damaged(), loads ? QStringList() : QStringList{QStringLiteral("list.dat")});
        QCOMPARE(described(k.entries()), expected);
    }

    // Each rom's own name (the dump's file name in a collection) is kept, escapes resolved,
    // alike in both formats; a rom line without a name keeps none, and the game's name is not
    // put in its place.
    void rom_names_in_both_formats()
    {
        const QStringList expected{
            QStringLiteral("Alpha Quest (Japan).wsc"),
            QStringLiteral("Beta \"Racer\" \\ Turbo (Japan) (Rev 1).ws"),
            QStringLiteral("Gamma (Japan) (Proto).ws"),
            QStringLiteral("Delta Kyōsō (Japan) (Disk 1).wsc"),
            QStringLiteral("Delta Kyōsō (Japan) (Disk 2).wsc"),
        };
        for (const char *fixture : {"dat/few_games.xml", "dat/few_games.dat"}) {
            KnownDumps k;
            QVERIFY(k.load_file(QFINDTESTDATA(fixture)));
            QStringList roms;
            for (const KnownDumps::Entry &e : k.entries())
                roms << e.rom_name();
            QCOMPARE(roms, expected);
            // The game's name with a suffix is not held a second time; a name of its own is.
            QVERIFY(k.entries().front().rom_own.isEmpty());
            QCOMPARE(k.entries().back().rom_own, expected.last());
            KnownDump hit;
            QVERIFY(k.find(4194304, 0x22222222u, QByteArray(), QByteArray("2222222222222222222222222222222222222222"),
                           QByteArray(), &hit));
            QCOMPARE(hit.rom, expected.last());
            QCOMPARE(hit.game, QStringLiteral("Delta Kyōsō (Japan)"));
        }
        for (const QByteArray &text :
             {kHeader + "game ( name Zeta rom ( size 8 crc 66666666 ) )",
              QByteArray("<datafile><game name='Zeta'><rom size='8' crc='66666666'/></game></datafile>")}) {
            QByteArray bytes = text;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            KnownDumps k;
            QVERIFY(k.load_device(&buffer, QStringLiteral("list.dat")));
            KnownDump hit;
            QVERIFY(k.find(8, 0x66666666u, QByteArray(), QByteArray(), QByteArray(), &hit));
            QCOMPARE(hit.game, QStringLiteral("Zeta"));
            QVERIFY(hit.rom.isEmpty());
        }
    }

    // The same games written in both formats give the same entries, in the same order, and
    // they are the ones the lists hold.
    void both_formats_give_the_same_entries()
    {
        const QString xml = QFINDTESTDATA("dat/few_games.xml");
        const QString text = QFINDTESTDATA("dat/few_games.dat");
        QVERIFY(!xml.isEmpty() && !text.isEmpty());
        KnownDumps from_xml;
        KnownDumps from_text;
        QVERIFY(from_xml.load_file(xml));
        QVERIFY(from_text.load_file(text));
        const QStringList expected{
            "Alpha Quest (Japan)|1048576|1a2b3c4d|0123456789abcdef0123456789abcdef|"
            "00112233445566778899aabbccddeeff00112233|aa00000000000000000000000000000000000000000000000000000000000001",
            "Beta \"Racer\" \\ Turbo (Japan) (Rev 1)|524288|deadbeef|fedcba9876543210fedcba9876543210|"
            "ffeeddccbbaa99887766554433221100ffeeddcc|",
            "Gamma (Japan) (Proto)|2097152|0badf00d|||",
            QStringLiteral("Delta Kyōsō (Japan)|4194304|11111111||1111111111111111111111111111111111111111|"),
            QStringLiteral("Delta Kyōsō (Japan)|4194304|22222222||2222222222222222222222222222222222222222|"),
        };
        QCOMPARE(described(from_xml.entries()), expected);
        QCOMPARE(described(from_text.entries()), expected);

        KnownDump hit;
        QVERIFY(from_text.find(524288, 0xdeadbeefu, "FEDCBA9876543210FEDCBA9876543210",
                               "ffeeddccbbaa99887766554433221100ffeeddcc", QByteArray(), &hit));
        QCOMPARE(hit.game, QStringLiteral("Beta \"Racer\" \\ Turbo (Japan) (Rev 1)"));
        QCOMPARE(hit.list, QStringLiteral("few_games.dat"));
    }

    // Both formats side by side in one folder, told apart by content whatever their names; the
    // damaged text list is named and nothing of it is used.
    void folder_of_both_formats()
    {
        QTemporaryDir d;
        QVERIFY(d.isValid());
        QVERIFY(QFile::copy(QFINDTESTDATA("dat/few_games.dat"), d.filePath(QStringLiteral("a-text.xml"))));
        QVERIFY(write(d.filePath(QStringLiteral("b-xml.dat")),
                      "<?xml version='1.0'?><datafile><game name='Epsilon'><rom size='8' crc='55555555'/></game>"
                      "</datafile>"));
        QVERIFY(write(d.filePath(QStringLiteral("c-broken.dat")),
                      kHeader + "game ( name Zeta rom ( size 8 crc 66666666 ) )\ngame ( name Eta rom ( size 8 ) "));
        KnownDumps k;
        k.load({d.path()});
        QCOMPARE(k.list_count(), 2);
        QCOMPARE(k.damaged(), QStringList{QStringLiteral("c-broken.dat")});
        KnownDump hit;
        QVERIFY(k.find(2097152, 0x0badf00du, QByteArray(), QByteArray(), QByteArray(), &hit));
        QCOMPARE(hit.list, QStringLiteral("a-text.xml"));
        QVERIFY(k.find(8, 0x55555555u, QByteArray(), QByteArray(), QByteArray(), &hit));
        QCOMPARE(hit.list, QStringLiteral("b-xml.dat"));
        QVERIFY(!k.find(8, 0x66666666u, QByteArray(), QByteArray(), QByteArray(), nullptr));
    }

    // Only a regular file of a sensible size is read: a pipe would block, and a text list is
    // read whole.
    void what_is_not_a_list_file_is_damaged()
    {
        QTemporaryDir d;
        QVERIFY(d.isValid());
        const QString pipe = d.filePath(QStringLiteral("pipe.dat"));
        if (!testplatform::kHasFifos)
            QSKIP(testplatform::kWhy);
        QVERIFY(testplatform::make_fifo(pipe));
        const QString huge = d.filePath(QStringLiteral("huge.dat"));
        QVERIFY(write(huge, kHeader));
        QVERIFY(QFile::resize(huge, (qint64(64) << 20) + 1)); // sparse: nothing is written
        KnownDumps k;
        QVERIFY(!k.load_file(pipe));
        QVERIFY(!k.load_file(huge));
        QCOMPARE(k.damaged(), (QStringList{QStringLiteral("pipe.dat"), QStringLiteral("huge.dat")}));
        QCOMPARE(k.list_count(), 0);
    }
};

QTEST_GUILESS_MAIN(ClrmameproDatTest)
#include "tst_clrmamepro_dat.moc"
