// Known-dump lists: Logiqx XML DAT files in folders, matching, damaged lists.
#include "known_dumps.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


namespace {
const char kGoodDat[] =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE datafile>\n"
    "<datafile>\n"
    "  <header><name>Bandai - WonderSwan</name><version>1</version></header>\n"
    "  <game name='Alpha Quest (Japan)'>\n"
    "    <description>Alpha Quest (Japan)</description>\n"
    "    <rom name='Alpha Quest (Japan).ws' size='524288' crc='1a2b3c4d' md5='0123456789abcdef0123456789abcdef' sha1='00112233445566778899aabbccddeeff00112233' sha256='aa00000000000000000000000000000000000000000000000000000000000000'/>\n"
    "  </game>\n"
    "  <game name='Beta Racer (Japan)'>\n"
    "    <description>Beta Racer</description>\n"
    "    <rom name='Beta Racer (Japan).wsc' size='1048576' crc='DEADBEEF' md5='FEDCBA9876543210FEDCBA9876543210' sha1='FFEEDDCCBBAA99887766554433221100FFEEDDCC'/>\n"
    "  </game>\n"
    "  <game name='Gamma (Proto)'>\n"
    "    <rom name='Gamma (Proto).ws' size='2097152' crc='0badf00d'/>\n"
    "    <rom name='Gamma (Proto) (nodump).ws' size='2097152' status='nodump'/>\n"
    "  </game>\n"
    "</datafile>\n";
const char kOtherDat[] =
    "<?xml version='1.0'?>\n"
    "<datafile>\n"
    "  <machine name='Delta'><rom name='Delta.ws' size='4194304' crc='11111111'/></machine>\n"
    "</datafile>\n";
// Well-formed up to a valid game, then cut off: nothing of it may be used.
const char kTruncatedDat[] =
    "<?xml version='1.0'?>\n"
    "<datafile>\n"
    "  <game name='Epsilon'><rom name='Epsilon.ws' size='524288' crc='22222222'/></game>\n"
    "  <game name='Zeta'><rom name='Zeta.ws' size='5";
const char kWrongRoot[] =
    "<?xml version='1.0'?><html><game name='Eta'><rom size='524288' crc='33333333'/></game></html>";
const char kBadHash[] =
    "<?xml version='1.0'?>\n"
    "<datafile><game name='Theta'><rom size='524288' crc='44444444'/></game>\n"
    "<game name='Iota'><rom size='524288' crc='1234' sha1='zz'/></game></datafile>";

// One dump as the same_crc_entries rows see it, and hashes that differ from it in one digit.
constexpr qint64 kSize = 524288;
constexpr uint32_t kCrc = 0x5eed0001u;
const char kMd5[] = "00000000000000000000000000000001";
const char kOtherMd5[] = "00000000000000000000000000000002";
const char kSha1[] = "0000000000000000000000000000000000000001";
const char kOtherSha1[] = "0000000000000000000000000000000000000002";
const char kSha256[] = "0000000000000000000000000000000000000000000000000000000000000001";
const char kOtherSha256[] = "0000000000000000000000000000000000000000000000000000000000000002";

// A <game> with one <rom> of kSize and kCrc; a null hash is left out.
QByteArray rom_line(const char *game, const char *md5, const char *sha1, const char *sha256)
{
    QByteArray line = QByteArray("<game name='") + game + "'><rom name='x.ws' size='" + QByteArray::number(kSize)
                    + "' crc='" + QByteArray::number(kCrc, 16).rightJustified(8, '0') + "'";
    if (md5)
        line += QByteArray(" md5='") + md5 + "'";
    if (sha1)
        line += QByteArray(" sha1='") + sha1 + "'";
    if (sha256)
        line += QByteArray(" sha256='") + sha256 + "'";
    return line + "/></game>\n";
}

QByteArray dat(const QByteArrayList &games)
{
    return "<?xml version='1.0'?>\n<datafile>\n" + games.join() + "</datafile>\n";
}

bool write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
}

class KnownDumpsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir_;
    QTemporaryDir second_;
    KnownDumps lists_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid() && second_.isValid());
        QVERIFY(write(dir_.filePath(QStringLiteral("b-good.dat")), kGoodDat));
        QVERIFY(write(dir_.filePath(QStringLiteral("a-truncated.dat")), kTruncatedDat));
        QVERIFY(write(dir_.filePath(QStringLiteral("c-wrong-root.xml")), kWrongRoot));
        QVERIFY(write(dir_.filePath(QStringLiteral("d-bad-hash.DAT")), kBadHash));
        QVERIFY(write(dir_.filePath(QStringLiteral("notes.txt")), kOtherDat)); // not a list by its name
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(write(dir_.filePath(QStringLiteral("sub/deep.dat")), kOtherDat)); // not recursive
        QVERIFY(write(second_.filePath(QStringLiteral("other.xml")), kOtherDat));
        lists_.load({dir_.path(), second_.path(), dir_.filePath(QStringLiteral("missing"))});
    }

    void counts_and_damaged()
    {
        QCOMPARE(lists_.list_count(), 2);
        QCOMPARE(lists_.damaged(), QStringList({QStringLiteral("a-truncated.dat"), QStringLiteral("c-wrong-root.xml"),
                                                QStringLiteral("d-bad-hash.DAT")}));
    }

    void find_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<uint>("crc");
        QTest::addColumn<QByteArray>("md5");
        QTest::addColumn<QByteArray>("sha1");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("list");
        const QByteArray md5a("0123456789abcdef0123456789abcdef");
        const QByteArray sha1a("00112233445566778899aabbccddeeff00112233");
        const QByteArray sha256a("aa00000000000000000000000000000000000000000000000000000000000000");
        const QByteArray sha256x("bb00000000000000000000000000000000000000000000000000000000000000");
        const QString good = QStringLiteral("b-good.dat");
        const QString none;
        QTest::newRow("match") << qint64(524288) << 0x1a2b3c4du << md5a << sha1a << sha256a << "Alpha Quest (Japan)"
                               << good;
        QTest::newRow("caller upper case") << qint64(524288) << 0x1a2b3c4du << md5a.toUpper() << sha1a.toUpper()
                                           << sha256a.toUpper() << "Alpha Quest (Japan)" << good;
        QTest::newRow("other sha1") << qint64(524288) << 0x1a2b3c4du << md5a
                                    << QByteArray("00112233445566778899aabbccddeeff00112234") << sha256a << none << none;
        QTest::newRow("other md5") << qint64(524288) << 0x1a2b3c4du << QByteArray("0123456789abcdef0123456789abcdee")
                                   << sha1a << sha256a << none << none;
        QTest::newRow("other sha256") << qint64(524288) << 0x1a2b3c4du << md5a << sha1a << sha256x << none << none;
        QTest::newRow("sha256 missing") << qint64(524288) << 0x1a2b3c4du << md5a << sha1a << QByteArray() << none
                                        << none;
        QTest::newRow("hashes missing") << qint64(524288) << 0x1a2b3c4du << QByteArray() << QByteArray()
                                        << QByteArray() << none << none;
        QTest::newRow("other size") << qint64(1048576) << 0x1a2b3c4du << md5a << sha1a << sha256a << none << none;
        QTest::newRow("other crc") << qint64(524288) << 0x1a2b3c4eu << md5a << sha1a << sha256a << none << none;
        // The list gives no SHA-256 for it: ours is not weighed.
        QTest::newRow("list upper case") << qint64(1048576) << 0xdeadbeefu
                                         << QByteArray("fedcba9876543210fedcba9876543210")
                                         << QByteArray("ffeeddccbbaa99887766554433221100ffeeddcc") << sha256x
                                         << "Beta Racer (Japan)" << good;
        QTest::newRow("crc only in list") << qint64(2097152) << 0x0badf00du << QByteArray("anything")
                                          << QByteArray("else") << QByteArray("more") << "Gamma (Proto)" << good;
        QTest::newRow("machine in second folder") << qint64(4194304) << 0x11111111u << QByteArray() << QByteArray()
                                                  << QByteArray() << "Delta" << "other.xml";
        QTest::newRow("game of a truncated list") << qint64(524288) << 0x22222222u << QByteArray() << QByteArray()
                                                  << QByteArray() << none << none;
        QTest::newRow("good game of a list with a bad hash") << qint64(524288) << 0x44444444u << QByteArray()
                                                             << QByteArray() << QByteArray() << none << none;
    }
    void find()
    {
        QFETCH(qint64, size);
        QFETCH(uint, crc);
        QFETCH(QByteArray, md5);
        QFETCH(QByteArray, sha1);
        QFETCH(QByteArray, sha256);
        QFETCH(QString, game);
        QFETCH(QString, list);
        KnownDump hit;
        QCOMPARE(lists_.find(size, crc, md5, sha1, sha256, &hit), !game.isEmpty());
        QCOMPARE(hit.game, game);
        QCOMPARE(hit.list, list);
    }

    // Entries that share size and CRC: whichever fully agrees is found, wherever it stands, and
    // one that disagrees on any hash never vouches.
    void same_crc_entries_data()
    {
        QTest::addColumn<QByteArrayList>("lists"); // each one DAT, loaded in this order
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("list");
        const QByteArray right = rom_line("Right", kMd5, kSha1, kSha256);
        const QByteArray wrong_sha1 = rom_line("Wrong SHA-1", kMd5, kOtherSha1, kSha256);
        const QByteArray wrong_sha256 = rom_line("Wrong SHA-256", kMd5, kSha1, kOtherSha256);
        const QByteArray wrong_md5 = rom_line("Wrong MD5", kOtherMd5, kSha1, nullptr);
        const QString none;
        QTest::newRow("SHA-1 disagrees first") << QByteArrayList{dat({wrong_sha1, right})} << "Right" << "list0.dat";
        QTest::newRow("SHA-1 disagrees second") << QByteArrayList{dat({right, wrong_sha1})} << "Right" << "list0.dat";
        QTest::newRow("SHA-256 disagrees first") << QByteArrayList{dat({wrong_sha256, right})} << "Right"
                                                 << "list0.dat";
        QTest::newRow("SHA-256 disagrees second") << QByteArrayList{dat({right, wrong_sha256})} << "Right"
                                                  << "list0.dat";
        QTest::newRow("disagreeing list first") << QByteArrayList{dat({wrong_sha256}), dat({right})} << "Right"
                                                << "list1.dat";
        QTest::newRow("disagreeing list second") << QByteArrayList{dat({right}), dat({wrong_sha1})} << "Right"
                                                 << "list0.dat";
        QTest::newRow("only SHA-1 disagrees") << QByteArrayList{dat({wrong_sha1})} << none << none;
        QTest::newRow("only SHA-256 disagrees") << QByteArrayList{dat({wrong_sha256})} << none << none;
        QTest::newRow("each disagrees on one") << QByteArrayList{dat({wrong_sha1, wrong_md5, wrong_sha256})} << none
                                               << none;
    }
    void same_crc_entries()
    {
        QFETCH(QByteArrayList, lists);
        QFETCH(QString, game);
        QFETCH(QString, list);
        KnownDumps k;
        for (int i = 0; i < lists.size(); ++i) {
            QBuffer buffer(&lists[i]);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QVERIFY(k.load_device(&buffer, QStringLiteral("list%1.dat").arg(i)));
        }
        KnownDump hit;
        QCOMPARE(k.find(kSize, kCrc, kMd5, kSha1, kSha256, &hit), !game.isEmpty());
        QCOMPARE(hit.game, game);
        QCOMPARE(hit.list, list);
    }

    // A list that cannot be read is named like a damaged one; the readable ones beside it still count.
    // A list saved by an editor that writes a byte order mark is a list like any other.
    void xml_list_with_a_byte_order_mark()
    {
        QTemporaryDir d;
        QVERIFY(write(d.filePath(QStringLiteral("bom.dat")), QByteArray("\xEF\xBB\xBF") + kOtherDat));
        KnownDumps k;
        k.load({d.path()});
        QVERIFY2(k.damaged().isEmpty(), qPrintable(k.damaged().join(QLatin1Char(' '))));
        QCOMPARE(k.list_count(), 1);
        QVERIFY(k.find(4194304, 0x11111111u, QByteArray(), QByteArray(), QByteArray(), nullptr));
    }

    void empty_folder_and_reload()
    {
        QTemporaryDir empty;
        KnownDumps k;
        k.load({dir_.path()});
        QCOMPARE(k.list_count(), 1);
        k.load({empty.path()}); // replaces what was loaded
        QCOMPARE(k.list_count(), 0);
        QVERIFY(k.damaged().isEmpty());
        QVERIFY(!k.find(524288, 0x1a2b3c4du, QByteArray(), QByteArray(), QByteArray(), nullptr));
        k.load({});
        QCOMPARE(k.list_count(), 0);
    }

    void default_dir_is_per_application()
    {
        QCoreApplication::setApplicationName(QStringLiteral("QuorinDatTest"));
        const QString d = KnownDumps::default_dir();
        QVERIFY2(d.endsWith(QLatin1String("/QuorinDatTest/dat")), qPrintable(d));
    }
};

QTEST_GUILESS_MAIN(KnownDumpsTest)
#include "tst_known_dumps.moc"
