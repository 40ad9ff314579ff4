// quorin-demo-cli and its adapter: none plugged in, one lost during a transfer, and other
// FT232R cables beside it, on the console and in --json.
#include "cli_inputs.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// Runs the command-line program as a separate run for each case and checks its exit code and what
// it prints. The adapter's condition is set through QUORIN_DEMO_TEST_ variables handed to that
// run, so no case waits for a cable to be pulled. Qt Test calls each slot once per row of the slot
// with the same name plus _data, and the QFETCH names must match the column names there. Exit code
// 2 stands for no usable choice of adapter, 3 for an adapter lost during a transfer. The rows
// share one folder, so a file left by one is seen by the next.
class TestCliAdapters : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip every test slot, so no row runs without its folder
    // and input files.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_cli_inputs(*this));
    }

    void missing_adapter_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("list") << QStringList{"list"};
        QTest::newRow("dump") << QStringList{"dump", "none.ws", "--size", "4M"};
        QTest::newRow("save read") << QStringList{"save", "read", "none.sav"};
        QTest::newRow("erase") << QStringList{"erase", "--yes"};
        QTest::newRow("program") << QStringList{"program", "good.ws"};
    }

    void missing_adapter()
    {
        QFETCH(QStringList, args);
        const Run r = run(args, {QStringLiteral("QUORIN_DEMO_TEST_NO_ADAPTER=1")});
        QCOMPARE(r.exit, 2);
        QVERIFY2(r.err.contains("no adapter found"), r.err.constData());
        // Only the dump row names none.ws; for it, this shows that a failed start leaves no output
        // file behind.
        QVERIFY(!QFile::exists(at(QStringLiteral("none.ws"))));
    }

    void adapter_lost_mid_transfer_data()
    {
        QTest::addColumn<QStringList>("args");
        // Kept as text because it is appended unchanged to the variable, giving for example
        // QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES=70000. The number has to stay below what the command
        // transfers, or the run would end before the loss.
        QTest::addColumn<QString>("after_bytes"); // the adapter is gone once it has sent this many
        QTest::newRow("dump") << QStringList{"dump", "lost.ws", "--size", "8M", "--force"} << "70000";
        QTest::newRow("save read") << QStringList{"save", "read", "lost.sav", "--force"} << "20000";
        QTest::newRow("program") << QStringList{"program", "good.ws", "--erase"} << "70000";
    }

    void adapter_lost_mid_transfer()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, after_bytes);
        const Run r = run(args, {QStringLiteral("QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES=") + after_bytes});
        QCOMPARE(r.exit, 3);
        QVERIFY2(r.err.contains("quorin-demo-cli: ") && r.err.contains("cable"), r.err.constData());
    }

    // Other FT232R cables beside the adapter (one of them without a serial): nothing is
    // opened until the adapter is named, and a name that matches none is refused with the
    // devices present.
    void several_ft232r_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QStringList>("says"); // on stdout for success, else in the error line
        // Shared by the two refusals that must list the devices. Each string is looked for
        // separately, so their order in the message is not checked.
        const QStringList present = {"serial QZ000001", "no serial", "serial QR0A1B2C"};
        QTest::newRow("info, none chosen") << QStringList{"info"} << 2
                                           << (QStringList{"3 FT232R devices are plugged in and none is chosen",
                                                           "nothing was sent", "--adapter SERIAL"}
                                               + present);
        QTest::newRow("dump, none chosen") << QStringList{"dump", "several.ws"} << 2
                                           << QStringList{"none is chosen", "--adapter SERIAL"};
        QTest::newRow("save write, none chosen") << QStringList{"save", "write", "mine.sav"} << 2
                                                 << QStringList{"none is chosen"};
        QTest::newRow("info, the adapter named") << QStringList{"info", "--adapter", "QR0A1B2C"} << 0
                                                 << QStringList{"Device firmware version: 01.23"};
        QTest::newRow("dump, the adapter named") << QStringList{"dump", "several.ws", "--adapter", "QR0A1B2C"} << 0
                                                 << QStringList{"Using the adapter WS Cartridge Adapter, serial QR0A1B2C"};
        QTest::newRow("info, a serial nobody has") << QStringList{"info", "--adapter", "QX404040"} << 2
                                                   << (QStringList{"--adapter QX404040: no FT232R device with that "
                                                                   "serial is plugged in"}
                                                       + present);
        // Unlike info, list succeeds with several devices and none chosen. The two spaces between
        // the fields are part of the expected text.
        QTest::newRow("list") << QStringList{"list"} << 0
                              << QStringList{"FT232R USB UART  serial QZ000001  bus 1 device 1 (location 0101)",
                                             "FT232R USB UART  no serial  bus 1 device 2 (location 0102)",
                                             "WS Cartridge Adapter  serial QR0A1B2C  bus 1 device 17 (location 0111)"};
        QTest::newRow("list, the adapter named") << QStringList{"list", "--adapter", "QR0A1B2C"} << 0
                                                 << QStringList{"serial QR0A1B2C  bus 1 device 17 (location 0111)  (chosen)"};
    }

    void several_ft232r()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QStringList, says);
        // The row that dumps with the adapter named creates several.ws, and the row after it
        // expects exit 2 and no such file. Without this removal the leftover would fail that later
        // row.
        QFile::remove(at(QStringLiteral("several.ws")));
        // The value is a comma-separated list of serials: QZ000001, then an empty entry after the
        // comma, which is the device without a serial. With the adapter itself that makes three.
        const Run r = run(args, {QStringLiteral("QUORIN_DEMO_TEST_OTHER_ADAPTERS=QZ000001,")});
        QVERIFY2(r.exit == exit, r.err.constData());
        const QByteArray text = exit == 0 ? r.out : r.err;
        for (const QString &s : says)
            QVERIFY2(text.contains(s.toUtf8()), text.constData());
        if (exit != 0) {
            // A refusal is a single line, even when it names all three devices.
            QCOMPARE(r.err.count('\n'), 1);
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("several.ws"))));
        }
    }

    void several_ft232r_in_json()
    {
        const QStringList others{QStringLiteral("QUORIN_DEMO_TEST_OTHER_ADAPTERS=QZ000001,")};
        const QJsonObject listed = run_json({"list", "--adapter", "QR0A1B2C"}, 0, others);
        const QJsonArray adapters = listed.value("adapters").toArray();
        // A mismatch leaves the slot here, so the indexes 0 to 2 below stay in range.
        QCOMPARE(adapters.size(), 3);
        // A null and an empty QString compare equal, so an absent, null or empty serial all pass.
        QCOMPARE(adapters[1].toObject().value("serial").toString(), QString());
        QCOMPARE(adapters[1].toObject().value("description").toString(), QStringLiteral("FT232R USB UART"));
        // JSON carries the location as a number, 258, where the console prints it as the
        // hexadecimal digits 0102.
        QCOMPARE(adapters[1].toObject().value("location").toInt(), 0x0102);
        QCOMPARE(adapters[1].toObject().value("bus").toInt(), 1);
        QCOMPARE(adapters[1].toObject().value("device").toInt(), 2);
        QCOMPARE(adapters[0].toObject().value("chosen").toBool(), false);
        QCOMPARE(adapters[2].toObject().value("chosen").toBool(), true);

        // A refusal lists them too, for a script to pick from.
        const QJsonObject refused = run_json({"info"}, 2, others);
        QCOMPARE(refused.value("adapters").toArray().size(), 3);
        QVERIFY(refused.value("error").toString().contains(QStringLiteral("none is chosen")));
    }
};

QTEST_GUILESS_MAIN(TestCliAdapters)
#include "tst_cli_adapters.moc"
