// Loading known-dump lists as users keep them: a damaged list named with its line and reason,
// another system's lists passed over unread, the loading stopped by its flag.
#include "known_dumps.h"
#include "list_folder.h"
#include "zip_lists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// A rom line that matches kSize / kCrc.
constexpr qint64 kSize = 524288;
constexpr uint32_t kCrc = 0x1a2b3c4du;
const char kTextGame[] = "game ( name \"Alpha (Japan)\" rom ( name \"Alpha (Japan).ws\" size 524288 crc 1A2B3C4D ) )\n";
const char kXmlGame[] = "<game name='Alpha (Japan)'><rom name='Alpha (Japan).ws' size='524288' crc='1a2b3c4d'/></game>\n";

QByteArray text_list(const QByteArray &system, const QByteArray &games)
{
    return "clrmamepro (\n\tname \"" + system + "\"\n\tversion 1\n)\n\n" + games;
}

QByteArray xml_list(const QByteArray &system, const QByteArray &games)
{
    return "<?xml version='1.0'?>\n<datafile>\n<header><description>x</description><name>" + system
           + "</name></header>\n" + games + "</datafile>\n";
}

bool write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

class ListLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void damaged_list_says_where_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("reason");
        const QByteArray head = text_list("Bandai - WonderSwan", kTextGame); // lines 1 to 6
        QTest::newRow("open string") << head + "game ( name \"Beta (Japan) rom ( size 1 crc 00000000 ) )\n"
                                     << "line 7: a string without its closing quote";
        QTest::newRow("missing parenthesis") << head + "game ( name Beta\n rom ( size 1 crc 00000000 )\n"
                                             << "line 9: the list ends inside a block: a closing parenthesis is "
                                                "missing";
        QTest::newRow("stray parenthesis") << head + "\n)\n" << "line 8: a key (a word) was expected here";
        QTest::newRow("key without value") << head + "game ( name )\n" << "line 7: the key name has no value";
        QTest::newRow("bad size") << head + "game ( name B\n rom ( size 12x crc 00000000 ) )\n"
                                  << "line 8: a rom's size is not a whole number";
        QTest::newRow("bad sha1") << head + "game ( name B rom ( size 1 crc 00000000\n sha1 abc ) )\n"
                                  << "line 8: a rom's sha1 does not have the right number of hex digits";
        QTest::newRow("no header") << QByteArray("game ( name B )\n")
                                   << "not a list of known dumps: it starts neither with a clrmamepro ( ... ) header "
                                      "nor with a Logiqx <datafile>";
        QTest::newRow("XML bad crc") << xml_list("Bandai - WonderSwan", QByteArray(kXmlGame) + "\n\n"
                                                 "<game name='B'><rom size='1' crc='123'/></game>\n")
                                     << "line 7: a rom's crc does not have the right number of hex digits";
        QTest::newRow("XML cut off") << QByteArray("<?xml version='1.0'?>\n<datafile>\n<game name='B'>\n")
                                     << "line 4: the XML is malformed (Premature end of document.)";
    }
    void damaged_list_says_where()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(write(dir.filePath(QStringLiteral("broken.dat")), list));
        KnownDumps k;
        QVERIFY(k.load({dir.path()}));
        QCOMPARE(k.damaged(), QStringList{QStringLiteral("broken.dat")});
        QCOMPARE(k.damage_reasons(), QStringList{reason});
        QCOMPARE(k.list_count(), 0);
        QVERIFY(!k.find(kSize, kCrc, QByteArray(), QByteArray(), QByteArray(), nullptr));
    }

    // Whose list it is comes from its header; another system's games are never read (a fault
    // among them does not make it damaged), and a name of another form is always read.
    void lists_of_other_systems_data()
    {
        QTest::addColumn<bool>("xml");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<bool>("ours");
        for (bool xml : {false, true}) {
            const char *format = xml ? "XML: " : "text: ";
            QTest::newRow(QByteArray(format + QByteArray("WonderSwan")).constData()) << xml << QByteArray("Bandai - WonderSwan") << true;
            QTest::newRow(QByteArray(format + QByteArray("WonderSwan Color")).constData()) << xml << QByteArray("Bandai - WonderSwan Color") << true;
            QTest::newRow(QByteArray(format + QByteArray("Game Boy")).constData()) << xml << QByteArray("Nintendo - Game Boy") << false;
            QTest::newRow(QByteArray(format + QByteArray("own name")).constData()) << xml << QByteArray("My dumps") << true;
        }
    }
    void lists_of_other_systems()
    {
        QFETCH(bool, xml);
        QFETCH(QByteArray, system);
        QFETCH(bool, ours);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray broken = xml ? "<game name='B'><rom size='x' crc='1'/></game>\n" : "game ( name \"B )\n";
        const QByteArray games = QByteArray(xml ? kXmlGame : kTextGame);
        QVERIFY(write(dir.filePath(QStringLiteral("a.dat")), xml ? xml_list(system, games) : text_list(system, games)));
        QVERIFY(write(dir.filePath(QStringLiteral("b.dat")),
                      xml ? xml_list(system, broken + games) : text_list(system, broken + games)));
        KnownDumps k;
        QVERIFY(k.load({dir.path()}));
        QCOMPARE(k.list_count(), ours ? 1 : 0);
        QCOMPARE(k.damaged(), ours ? QStringList{QStringLiteral("b.dat")} : QStringList());
        QCOMPARE(k.other_systems(), ours ? QStringList() : QStringList({QStringLiteral("a.dat"), QStringLiteral("b.dat")}));
        QCOMPARE(k.find(kSize, kCrc, QByteArray(), QByteArray(), QByteArray(), nullptr), ours);
    }

    // A raised flag ends the loading, inside a long list as well as between lists, and says so.
    void stop_flag_ends_the_loading_data()
    {
        QTest::addColumn<int>("games");
        QTest::addColumn<bool>("xml");
        QTest::newRow("short text lists") << 1 << false;
        QTest::newRow("long text list") << 5000 << false;
        QTest::newRow("long XML list") << 5000 << true;
    }
    void stop_flag_ends_the_loading()
    {
        QFETCH(int, games);
        QFETCH(bool, xml);
        QByteArray many;
        for (int i = 0; i < games; ++i)
            many += xml ? kXmlGame : kTextGame;
        const QByteArray list = xml ? xml_list("Bandai - WonderSwan", many) : text_list("Bandai - WonderSwan", many);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(write(dir.filePath(QStringLiteral("a.dat")), list));
        QVERIFY(write(dir.filePath(QStringLiteral("b.dat")), list));

        KnownDumps k;
        std::atomic<bool> stop{false};
        QVERIFY(k.load({dir.path()}, &stop));
        QCOMPARE(k.list_count(), 2);
        QVERIFY(!k.stopped());

        stop = true;
        QVERIFY(!k.load({dir.path()}, &stop));
        QVERIFY(k.stopped());
        QCOMPARE(k.list_count(), 0);
        QVERIFY(k.damaged().isEmpty()); // a stopped list is not a damaged one
        QVERIFY(!k.load_file(dir.filePath(QStringLiteral("a.dat")), &stop));
        QCOMPARE(k.list_count(), 0);
        QVERIFY(k.entries().empty());
    }

    // The lists in a .zip (as the packs are downloaded) are read as if unpacked, each named with
    // the archive's name; an archive that is not one is named as damaged.
    void lists_in_a_zip()
    {
        const QString zip = QFINDTESTDATA("dat/lists.zip");
        QVERIFY(!zip.isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(zip, dir.filePath(QStringLiteral("pack.zip"))));
        QVERIFY(write(dir.filePath(QStringLiteral("fake.zip")), "PK not really"));
        KnownDumps k;
        QVERIFY(k.load({dir.path()}));
        if (!zip_lists_supported()) {
            QCOMPARE(k.damaged(), QStringList({QStringLiteral("fake.zip"), QStringLiteral("pack.zip")}));
            QVERIFY(k.damage_reasons().at(1).contains(QStringLiteral("unpack")));
            return;
        }
        QCOMPARE(k.list_count(), 1);
        KnownDump hit;
        QVERIFY(k.find(kSize, kCrc, QByteArray(), QByteArray(), QByteArray(), &hit));
        QCOMPARE(hit.game, QStringLiteral("Alpha (Japan)"));
        QCOMPARE(hit.list, QStringLiteral("pack.zip/Bandai - WonderSwan (20240101).dat"));
        QCOMPARE(k.other_systems(), QStringList{QStringLiteral("pack.zip/Nintendo - Game Boy (20240101).dat")});
        QCOMPARE(k.damaged(), QStringList({QStringLiteral("fake.zip"), QStringLiteral("pack.zip/more/broken.xml")}));
        QCOMPARE(k.damage_reasons(), QStringList({QStringLiteral("not a readable .zip archive"),
                                                  QStringLiteral("line 3: a rom's crc does not have the right "
                                                                 "number of hex digits")}));
    }

    // A missing folder is made with its note; one that exists is left as it is, and a file in
    // its place is said to be one.
    void lists_folder_is_prepared()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString fresh = root.filePath(QStringLiteral("a/b/dat"));
        QCOMPARE(prepare_list_folder(fresh), QString());
        QFile readme(QDir(fresh).filePath(QLatin1String(kListFolderReadmeName)));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QCOMPARE(readme.readAll(), QByteArray(kListFolderReadme));
        QCOMPARE(QDir(fresh).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);

        const QString kept = root.filePath(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(kept));
        QCOMPARE(prepare_list_folder(kept), QString());
        QVERIFY(QDir(kept).isEmpty()); // the user's own folder gets nothing added

        const QString file = root.filePath(QStringLiteral("file"));
        QVERIFY(write(file, "x"));
        QVERIFY(prepare_list_folder(file).contains(QStringLiteral("is not a folder")));
        // The note is not a list: a folder holding only it loads no list and no damaged one.
        KnownDumps k;
        QVERIFY(k.load({fresh}));
        QCOMPARE(k.list_count(), 0);
        QVERIFY(k.damaged().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ListLoadingTest)
#include "tst_list_loading.moc"
