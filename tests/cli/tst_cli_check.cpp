// quorin-demo-cli check: an image without lists, a checksum that does not match, a list
// given with --dat that vouches for an image, a file larger than its footer says, and a
// file that is not there.
#include "cli_inputs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

class TestCliCheck : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_cli_inputs(*this));
    }

    void check_without_lists_says_unverified()
    {
        // An empty --dat folder and no data folder of lists: the report says nothing vouched.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty-lists")));
        const Run r = run({"check", "good.ws", "--dat", "empty-lists"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains("Known dumps: no list loaded; the dump is unverified."), r.out.constData());
    }

    void check_finds_a_checksum_mismatch()
    {
        const Run r = run({"check", "bad.ws"});
        QCOMPARE(r.exit, 5);
        QVERIFY2(r.err.contains("does not match"), r.err.constData());
        const QJsonObject o = run_json({"check", "bad.ws"}, 5);
        QCOMPARE(o.value("exit_code").toInt(), 5);
        QCOMPARE(o.value("checksum").toObject().value("ok").toBool(), false);
    }

    void check_trusts_a_list_given_with_dat()
    {
        // The list vouches for the image whose checksum is off: check then passes and names it.
        const QByteArray bad = read_file(at(QStringLiteral("bad.ws")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("lists")));
        const QByteArray crc = QByteArray::number(qulonglong(crc32_of(bad)), 16).rightJustified(8, '0');
        const QByteArray dat = "<?xml version='1.0'?>\n<!DOCTYPE datafile>\n<datafile>\n"
                               "  <header><name>Test list</name></header>\n"
                               "  <game name='Odd Checksum (Japan)'>\n"
                               "    <rom name='Odd Checksum (Japan).ws' size='"
                               + QByteArray::number(bad.size()) + "' crc='" + crc + "' md5='"
                               + QCryptographicHash::hash(bad, QCryptographicHash::Md5).toHex() + "'/>\n"
                               "  </game>\n</datafile>\n";
        QVERIFY(write_file(at(QStringLiteral("lists/test.dat")), dat));
        const QJsonObject o = run_json({"check", "bad.ws", "--dat", at(QStringLiteral("lists"))}, 0);
        QCOMPARE(o.value("known_dump").toObject().value("game").toString(), QStringLiteral("Odd Checksum (Japan)"));
        QCOMPARE(o.value("checksum").toObject().value("ok").toBool(), false);
    }

    void check_names_an_oversize_file_data()
    {
        QTest::addColumn<QByteArray>("before"); // what precedes a ROM whose footer declares 512 KiB
        QTest::addColumn<QString>("extra");     // the JSON's name for it; empty: not over-size
        QTest::addColumn<int>("padding_byte");
        QTest::addColumn<QString>("says");
        QTest::addColumn<int>("exit"); // the checksum covers the whole file unless it mirrors
        const QByteArray rom = make_image(0x80000, true, 0x02);
        QTest::newRow("exact size") << QByteArray() << QString() << -1 << "" << 0;
        QTest::newRow("padding") << QByteArray(0x80000, char(0xFF)) << "padding" << 0xFF
                                 << "the 512 KiB before it are padding (every byte 0xFF)" << 0;
        QTest::newRow("mirror") << rom << "mirror" << -1 << "the 512 KiB before it repeat the ROM" << 0;
        QTest::newRow("a copy with another footer") << make_image(0x80000, true, 0x05) << "other" << -1
                                                    << "the 512 KiB before it hold other data" << 5;
    }

    void check_names_an_oversize_file()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, extra);
        QFETCH(int, padding_byte);
        QFETCH(QString, says);
        QFETCH(int, exit);
        const QByteArray file = before + make_image(0x80000, true, 0x02);
        QVERIFY(write_file(at(QStringLiteral("over.ws")), file));
        const QJsonObject o = run_json({"check", "over.ws"}, exit);
        const QJsonValue oversize = o.value("oversize");
        if (extra.isEmpty()) {
            QVERIFY(oversize.isNull());
        } else {
            const QJsonObject v = oversize.toObject();
            QCOMPARE(v.value("declared_size").toDouble(), double(0x80000));
            QCOMPARE(v.value("extra_size").toDouble(), double(before.size()));
            QCOMPARE(v.value("extra").toString(), extra);
            QCOMPARE(v.value("padding_byte").toInt(-1), padding_byte);
        }
        const QString report = o.value("report").toVariant().toStringList().join(QLatin1Char('\n'));
        if (says.isEmpty())
            QVERIFY2(!report.contains(QLatin1String("The file is ")), qPrintable(report));
        else
            QVERIFY2(report.contains(says), qPrintable(report));
    }

    void check_of_a_missing_file_is_a_file_error() { QCOMPARE(run({"check", "absent.ws"}).exit, 4); }
};

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_cli_check.moc"
