// quorin-cli itself, the program that drives real adapters through libftdi1: whatever it
// can decide without an adapter is decided the same way as in the demo program, and first.
#include "test_platform.h"
#include "cli_fixture.h"

#include <QFileInfo>

class TestCliReal : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_file(at(QStringLiteral("good.ws")), make_image(0x100000, true)));
        QVERIFY(write_file(at(QStringLiteral("old.ws")), "an earlier dump"));
    }

    void decided_without_an_adapter_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says"); // on stdout for success, else in the error line
        QTest::newRow("version") << QStringList{"--version"} << 0 << "quorin-cli 3.2";
        QTest::newRow("check") << QStringList{"check", "good.ws"} << 0 << "Checksum: stored";
        QTest::newRow("check a device") << QStringList{"check", testplatform::zero_device()} << 4 << "not a regular file";
        QTest::newRow("program a missing image") << QStringList{"program", "missing.wsc", "--erase"} << 4
                                                 << "missing.wsc does not exist";
        QTest::newRow("save write a folder") << QStringList{"save", "write", "."} << 4 << "not a regular file";
        QTest::newRow("report onto the run's own file") << QStringList{"check", "good.ws", "--report", "good.ws"} << 4
                                                        << "names the run's own file";
        QTest::newRow("a size no cartridge has") << QStringList{"dump", "x.ws", "--size", "5M"} << 1
                                                 << "unknown dump size";
    }

    void decided_without_an_adapter()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, says);
        const QByteArray before = read_file(at(QStringLiteral("old.ws")));
        const Run r = run(args);
        QVERIFY2(r.exit == exit, r.err.constData());
        if (exit == 0) {
            QVERIFY2(r.out.contains(says.toUtf8()), r.out.constData());
        } else {
            QVERIFY2(r.err.startsWith("quorin-cli: "), r.err.constData());
            QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
        }
        QCOMPARE(read_file(at(QStringLiteral("old.ws"))), before);
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("x.ws"))));
    }
};

QTEST_GUILESS_MAIN(TestCliReal)
#include "tst_cli_real.moc"
