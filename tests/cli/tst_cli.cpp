// quorin-demo-cli run as a process against its emulated adapter: each subcommand's
// success path and exit code, usage errors, a missing adapter, a mismatching check,
// --json read back, the cartridge kept between runs, and Ctrl-C during a real-time dump.
#include "cli_fixture.h"
#include "test_platform.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestCli : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_file(at(QStringLiteral("good.ws")), make_image(0x100000, true)));
        QVERIFY(write_file(at(QStringLiteral("bad.ws")), make_image(0x100000, false)));
        QByteArray save(0x8000, '\0');
        for (int i = 0; i < save.size(); ++i)
            save[i] = char(i * 7 + 3);
        QVERIFY(write_file(at(QStringLiteral("mine.sav")), save));
    }

    void success_paths_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");   // on stdout
        QTest::addColumn<QString>("output"); // a file the command makes, or empty
        QTest::addColumn<qint64>("output_size");
        const auto row = [](const char *name, const QStringList &args, const char *says, const char *output,
                            qint64 size) {
            QTest::newRow(name) << args << QString::fromUtf8(says) << QString::fromLatin1(output) << size;
        };
        row("info", {"info"}, "Device firmware version: 01.23", "", 0);
        row("list", {"list"}, "serial QR0A1B2C", "", 0);
        row("dump auto size", {"dump", "auto.wsc"}, "Checksum: stored", "auto.wsc", 0x80000);
        row("dump named size", {"dump", "named.wsc", "--size", "16M"}, "Size: 2097152", "named.wsc", 0x200000);
        row("dump twice", {"dump", "twice.wsc", "--twice"}, "Second read: identical", "twice.wsc", 0x80000);
        row("dump adds the suffix", {"dump", "plain"}, "plain.wsc", "plain.wsc", 0x80000);
        row("save read", {"save", "read", "read.sav"}, "Size: 32768", "read.sav", 0x8000);
        row("save write", {"save", "write", "mine.sav"}, "Verified", "", 0);
        row("save write without backup", {"save", "write", "mine.sav", "--no-backup"}, "Verified", "", 0);
        row("erase", {"erase", "--yes"}, "Erase flash OK", "", 0);
        row("program with erase", {"program", "good.ws", "--erase"}, "Verified", "", 0);
        row("program without verify", {"program", "good.ws", "--erase", "--no-verify"}, "Write flash from file", "", 0);
        row("check", {"check", "good.ws"}, "OK", "", 0);
        row("version", {"--version"}, "quorin-demo-cli 3.2", "", 0);
        row("help", {"--help"}, "Exit codes", "", 0);
    }

    void success_paths()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        QFETCH(QString, output);
        QFETCH(qint64, output_size);
        if (!output.isEmpty())
            QFile::remove(at(output));
        const Run r = run(args);
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains(says.toUtf8()), r.out.constData());
        if (!output.isEmpty())
            QCOMPARE(QFileInfo(at(output)).size(), output_size);
    }

    void save_write_keeps_a_backup()
    {
        QVERIFY(run({"save", "write", "mine.sav"}).exit == 0);
        const QDir backups(at(QStringLiteral("data/Calvetra/Drussel/save-backups")));
        const QStringList found = backups.entryList(QDir::Files);
        QVERIFY2(!found.isEmpty(), qPrintable(backups.path()));
        QCOMPARE(QFileInfo(backups.filePath(found.first())).size(), qint64(0x8000));
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown option") << QStringList{"info", "--bogus"};
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"flash"};
        QTest::newRow("missing file") << QStringList{"dump"};
        QTest::newRow("extra argument") << QStringList{"info", "extra"};
        QTest::newRow("option of another command") << QStringList{"info", "--twice"};
        QTest::newRow("unknown dump size") << QStringList{"dump", "x.ws", "--size", "3M"};
        QTest::newRow("unknown save type") << QStringList{"save", "read", "x.sav", "--type", "flash"};
        QTest::newRow("erase without a terminal or --yes") << QStringList{"erase"};
        QTest::newRow("program onto a cartridge that is not blank") << QStringList{"program", "good.ws"};
        QTest::newRow("--adapter without a serial") << QStringList{"info", "--adapter", ""};
        QTest::newRow("--adapter where no adapter is used") << QStringList{"check", "good.ws", "--adapter", "QR0A1B2C"};
    }

    void usage_errors()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.exit, 1);
        // One line on stderr, naming the program.
        QVERIFY2(r.err.startsWith("quorin-demo-cli: "), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
    }

    void dat_must_name_a_folder_data()
    {
        QTest::addColumn<QString>("dat");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing folder") << "no-such-lists" << "no such folder";
        QTest::newRow("a file") << "good.ws" << "not a folder";
    }

    void dat_must_name_a_folder()
    {
        QFETCH(QString, dat);
        QFETCH(QString, says);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty-lists")));
        const Run r = run({"check", "good.ws", "--dat", "empty-lists", "--dat", dat});
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.startsWith("quorin-demo-cli: --dat " + dat.toUtf8() + ": " + says.toUtf8()), r.err.constData());
        QVERIFY2(r.err.contains("name the folder that holds the known-dump lists"), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
    }

    void check_without_lists_says_unverified()
    {
        // An empty --dat folder and no data folder of lists: the report says nothing vouched.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty-lists")));
        const Run r = run({"check", "good.ws", "--dat", "empty-lists"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains("Known dumps: no list loaded; the dump is unverified."), r.out.constData());
    }

    void erase_refused_without_terminal_leaves_the_cartridge()
    {
        const QString state = at(QStringLiteral("erase-refused.state"));
        QVERIFY(run({"dump", "before.ws", "--force"}, {"QUORIN_DEMO_STATE=" + state}).exit == 0);
        QCOMPARE(run({"erase"}, {"QUORIN_DEMO_STATE=" + state}).exit, 1);
        QVERIFY(run({"dump", "after.ws", "--force"}, {"QUORIN_DEMO_STATE=" + state}).exit == 0);
        QCOMPARE(read_file(at(QStringLiteral("after.ws"))), read_file(at(QStringLiteral("before.ws"))));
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
        QVERIFY(!QFile::exists(at(QStringLiteral("none.ws"))));
    }

    void adapter_lost_mid_transfer_data()
    {
        QTest::addColumn<QStringList>("args");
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

    // A dump whose file exists is read and compared with it, never put over it unasked: an
    // identical file stays as it is (exit 0); a different one stays too, the run says from
    // where they differ with both hashes, and the dump is kept beside it (exit 5).
    void dump_onto_an_existing_file_data()
    {
        QTest::addColumn<int>("existing"); // 0: other bytes, 1: the same dump, 2: last byte off, 3: half of it
        QTest::addColumn<int>("exit");
        QTest::addColumn<qint64>("offset"); // -1: identical
        QTest::newRow("other bytes") << 0 << 5 << qint64(0);
        QTest::newRow("the same dump") << 1 << 0 << qint64(-1);
        QTest::newRow("the last byte differs") << 2 << 5 << qint64(0x7ffff);
        QTest::newRow("a shorter file") << 3 << 5 << qint64(0x40000);
    }
    void dump_onto_an_existing_file()
    {
        QFETCH(int, existing);
        QFETCH(int, exit);
        QFETCH(qint64, offset);
        const QString folder = at(QStringLiteral("existing"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(run({"dump", "existing/fresh.wsc"}).exit == 0);
        const QByteArray dump = read_file(at(QStringLiteral("existing/fresh.wsc")));
        QVERIFY(QFile::remove(at(QStringLiteral("existing/fresh.wsc"))));
        QByteArray old = existing == 0 ? QByteArray("precious") : dump;
        if (existing == 2)
            old[old.size() - 1] = char(~old[old.size() - 1]);
        if (existing == 3)
            old.truncate(0x40000);
        const QString path = at(QStringLiteral("existing/keep.wsc"));
        QVERIFY(write_file(path, old));

        const QJsonObject o = run_json({"dump", "existing/keep.wsc"}, exit);
        QCOMPARE(read_file(path), old); // never replaced unasked
        const QJsonObject e = o.value("existing").toObject();
        QCOMPARE(e.value("identical").toBool(), offset < 0);
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (offset < 0) {
            QCOMPARE(files, QStringList{QStringLiteral("keep.wsc")}); // nothing written, no temporary left
        } else {
            QCOMPARE(files, (QStringList{QStringLiteral("keep.wsc"), QStringLiteral("keep.wsc.new")}));
            QVERIFY(read_file(at(QStringLiteral("existing/keep.wsc.new"))) == dump);
            QCOMPARE(e.value("first_difference").toDouble(), double(offset));
            QCOMPARE(e.value("sha1").toString().toLatin1(), QCryptographicHash::hash(old, QCryptographicHash::Sha1).toHex());
            QCOMPARE(e.value("kept").toString(), QStringLiteral("existing/keep.wsc.new"));
            QVERIFY(QFile::remove(at(QStringLiteral("existing/keep.wsc.new"))));
        }
        const Run r = run({"dump", "existing/keep.wsc"});
        QCOMPARE(r.exit, exit);
        if (offset < 0) {
            QVERIFY2(r.out.contains("identical to the existing file existing/keep.wsc"), r.out.constData());
        } else {
            const QByteArray says = "differs from the existing file from offset 0x" + QByteArray::number(offset, 16);
            QVERIFY2(r.err.contains(says), r.err.constData());
            QVERIFY2(r.err.contains(QCryptographicHash::hash(old, QCryptographicHash::Sha1).toHex()), r.err.constData());
            QVERIFY2(r.err.contains(QCryptographicHash::hash(dump, QCryptographicHash::Sha1).toHex()), r.err.constData());
            QVERIFY2(r.err.contains("--force"), r.err.constData());
        }
        QCOMPARE(read_file(path), old);

        QCOMPARE(run({"dump", "existing/keep.wsc", "--force"}).exit, 0);
        QVERIFY(read_file(path) == dump);
    }

    // An existing file too large to be a ROM cannot be compared: it stays, and so does the dump.
    void dump_onto_a_file_too_large_to_compare()
    {
        const QString folder = at(QStringLiteral("large"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString path = at(QStringLiteral("large/big.wsc"));
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(0x1000001));
        big.close();
        const Run r = run({"dump", "large/big.wsc"});
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains("cannot be read to compare"), r.err.constData());
        QVERIFY2(r.err.contains("kept as large/big.wsc.new"), r.err.constData());
        QCOMPARE(QFileInfo(path).size(), qint64(0x1000001));
        QCOMPARE(QFileInfo(at(QStringLiteral("large/big.wsc.new"))).size(), qint64(0x80000));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QDir(folder).removeRecursively();
    }

    // A bare name gets the suffix the header's colour flag calls for, whether the header gives the
    // size or --size does; a name that has its suffix keeps it.
    void dump_suffix_follows_the_colour_flag_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("bare name") << QStringList{"dump", "noext"} << "noext.wsc";
        QTest::newRow("bare name, size given") << QStringList{"dump", "noext2", "--size", "4M"} << "noext2.wsc";
        QTest::newRow(".ws stays") << QStringList{"dump", "mono.ws"} << "mono.ws";
        QTest::newRow(".ws inside the name stays") << QStringList{"dump", "old.ws.bak"} << "old.ws.bak";
    }
    void dump_suffix_follows_the_colour_flag()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFile::remove(at(file));
        const QJsonObject o = run_json(args, 0);
        QCOMPARE(o.value("file").toString(), file);
        QCOMPARE(QFileInfo(at(file)).size(), qint64(0x80000));
        QVERIFY(!QFileInfo::exists(at(args[1] + QStringLiteral(".ws"))));
    }

    void json_carries_the_hashes_of_the_file()
    {
        QFile::remove(at(QStringLiteral("j.ws")));
        const QJsonObject o = run_json({"dump", "j.ws"}, 0);
        const QByteArray bytes = read_file(at(QStringLiteral("j.ws")));
        QCOMPARE(o.value("command").toString(), QStringLiteral("dump"));
        QCOMPARE(o.value("exit_code").toInt(), 0);
        QCOMPARE(o.value("size").toDouble(), double(bytes.size()));
        QCOMPARE(o.value("sha256").toString().toLatin1(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QCOMPARE(o.value("md5").toString().toLatin1(), QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QVERIFY(o.value("checksum").toObject().value("ok").toBool());
        QVERIFY(o.value("report").toArray().size() > 0);

        const QJsonObject info = run_json({"info"}, 0);
        QCOMPARE(info.value("firmware").toString(), QStringLiteral("01.23"));
        QCOMPARE(info.value("cartridge").toObject().value("rom_size").toInt(), 0x80000);

        const QJsonObject failed = run_json({"info"}, 2, {QStringLiteral("QUORIN_DEMO_TEST_NO_ADAPTER=1")});
        QVERIFY(failed.value("error").toString().contains(QStringLiteral("no adapter found")));
    }

    void report_file_holds_the_report()
    {
        QFile::remove(at(QStringLiteral("r.ws")));
        QCOMPARE(run({"dump", "r.ws", "--report", "r.txt", "--quiet"}).exit, 0);
        const QByteArray report = read_file(at(QStringLiteral("r.txt")));
        QVERIFY2(report.contains("SHA-256: "), report.constData());
    }

    void quiet_prints_nothing()
    {
        QFile::remove(at(QStringLiteral("q.ws")));
        const Run r = run({"dump", "q.ws", "--quiet"});
        QCOMPARE(r.exit, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.isEmpty());
    }

    void blank_cartridge_is_not_dumped_by_guess()
    {
        const QString state = at(QStringLiteral("blank.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"erase", "--yes"}, e).exit, 0);
        QFile::remove(at(QStringLiteral("blank.ws")));
        const Run r = run({"dump", "blank.ws"}, e);
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains("--size"), r.err.constData());
        QVERIFY(!QFile::exists(at(QStringLiteral("blank.ws"))));
        QCOMPARE(run({"dump", "blank.ws", "--size", "4M"}, e).exit, 0);
        QCOMPARE(read_file(at(QStringLiteral("blank.ws"))), QByteArray(0x80000, char(0xFF)));
    }

    void programmed_image_is_dumped_in_the_next_run()
    {
        const QString state = at(QStringLiteral("cart.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"program", "good.ws", "--erase"}, e).exit, 0);
        QVERIFY(QFile::exists(state));
        QFile::remove(at(QStringLiteral("back.ws")));
        const Run r = run({"dump", "back.ws", "--size", "8M"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(read_file(at(QStringLiteral("back.ws"))), read_file(at(QStringLiteral("good.ws"))));
        // Without the state file the next run starts from the demo cartridge again.
        QFile::remove(at(QStringLiteral("demo.ws")));
        QCOMPARE(run({"dump", "demo.ws", "--size", "8M"}).exit, 0);
        QVERIFY(read_file(at(QStringLiteral("demo.ws"))) != read_file(at(QStringLiteral("good.ws"))));
    }

    void command_help_is_the_commands_own_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("not_said");
        QTest::newRow("program") << QStringList{"program", "--help"}
                                 << QStringList{"Usage: quorin-demo-cli program FILE", "--erase", "--no-verify"}
                                 << QStringList{"Exit codes", "--twice", "--size"};
        QTest::newRow("save write, help first") << QStringList{"--help", "save", "write"}
                                                << QStringList{"Usage: quorin-demo-cli save write FILE", "--no-backup"}
                                                << QStringList{"--yes", "Exit codes"};
        QTest::newRow("save convert") << QStringList{"save", "convert", "-h"}
                                      << QStringList{"save convert IN OUT", "--to <ORDER>"} << QStringList{"--adapter"};
        QTest::newRow("no command: the whole help") << QStringList{"--help"} << QStringList{"Exit codes", "save convert"}
                                                    << QStringList{};
    }
    void command_help_is_the_commands_own()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, says);
        QFETCH(QStringList, not_said);
        const Run r = run(args);
        QCOMPARE(r.exit, 0);
        for (const QString &s : says)
            QVERIFY2(r.out.contains(s.toUtf8()), qPrintable(s + QStringLiteral(" not in: ") + QString::fromUtf8(r.out)));
        for (const QString &s : not_said)
            QVERIFY2(!r.out.contains(s.toUtf8()), qPrintable(s + QStringLiteral(" in: ") + QString::fromUtf8(r.out)));
    }

    void a_translated_run_translates_info_and_keeps_errors_in_english()
    {
        const Run info = run({"info", "--lang", "ja"});
        QCOMPARE(info.exit, 0);
        const QString out = QString::fromUtf8(info.out);
        QVERIFY2(out.contains(QString::fromUtf8("マッパー : 2001")) && out.contains(QString::fromUtf8("ゲーム : 0x")),
                 info.out.constData());
        QVERIFY2(!out.contains(QStringLiteral("Mapper :")) && !out.contains(QStringLiteral("Game :")), info.out.constData());
        // A refusal: the cause, in the command line's terms, and the next step in one language.
        QVERIFY(write_file(at(QStringLiteral("short.sav")), QByteArray(0x7FFF, '\x5A')));
        const Run bad = run({"save", "write", "short.sav", "--lang", "ja"});
        QCOMPARE(bad.exit, 1);
        const QString err = QString::fromUtf8(bad.err);
        QVERIFY2(err.contains(QStringLiteral("32767 bytes; the save is 32768 bytes")) && err.contains(QStringLiteral("--size")),
                 bad.err.constData());
        QVERIFY2(!err.contains(QStringLiteral("RAM SIZE")), bad.err.constData());
        for (const QChar ch : err)
            QVERIFY2(ch.unicode() < 0x80, bad.err.constData());
    }

    void program_with_erase_erases_only_what_the_image_needs()
    {
        const QString state = at(QStringLiteral("sectors.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"program", "good.ws", "--erase"}, e).exit, 0);
        // A 64 KiB image over it: only the top 64 KiB are erased and programmed.
        const QByteArray small = make_image(0x10000, true, 0x02);
        QVERIFY(write_file(at(QStringLiteral("small.ws")), small));
        const Run r = run({"program", "small.ws", "--erase"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains("Erased 8 sector(s) the image needs"), r.out.constData());
        QFile::remove(at(QStringLiteral("sectors-back.ws")));
        // Two images in one megabyte: the footer's checksum cannot check out (exit 5), the dump is kept.
        QCOMPARE(run({"dump", "sectors-back.ws", "--size", "8M"}, e).exit, 5);
        const QByteArray back = read_file(at(QStringLiteral("sectors-back.ws")));
        const QByteArray good = read_file(at(QStringLiteral("good.ws")));
        QCOMPARE(back.right(0x10000), small);
        QCOMPARE(back.left(0xF0000), good.left(0xF0000));
    }

    void unknown_rom_code_is_sized_by_mirroring()
    {
        // A whole-chip image (4 MiB) whose footer names no size: the bank space repeats it.
        const QByteArray image = make_image(0x400000, true, 0x0E);
        QVERIFY(write_file(at(QStringLiteral("odd.ws")), image));
        const QString state = at(QStringLiteral("odd.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"program", "odd.ws", "--erase"}, e).exit, 0);
        QFile::remove(at(QStringLiteral("odd-back.ws")));
        const Run r = run({"dump", "odd-back.ws"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains("mirroring"), r.out.constData());
        QCOMPARE(read_file(at(QStringLiteral("odd-back.ws"))), image);
    }

    void damaged_state_file_is_said_and_kept()
    {
        const QString state = at(QStringLiteral("damaged.state"));
        QByteArray damaged = "QRNDEMO\n";
        damaged.append(64, 'x');
        QVERIFY(write_file(state, damaged));
        const Run r = run({"info"}, {"QUORIN_DEMO_STATE=" + state});
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains("damaged"), r.err.constData());
        QCOMPARE(read_file(state), damaged);
    }

    // Other FT232R cables beside the adapter (one of them without a serial): nothing is
    // opened until the adapter is named, and a name that matches none is refused with the
    // devices present.
    void several_ft232r_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QStringList>("says"); // on stdout for success, else in the error line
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
        QFile::remove(at(QStringLiteral("several.ws")));
        const Run r = run(args, {QStringLiteral("QUORIN_DEMO_TEST_OTHER_ADAPTERS=QZ000001,")});
        QVERIFY2(r.exit == exit, r.err.constData());
        const QByteArray text = exit == 0 ? r.out : r.err;
        for (const QString &s : says)
            QVERIFY2(text.contains(s.toUtf8()), text.constData());
        if (exit != 0) {
            QCOMPARE(r.err.count('\n'), 1);
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("several.ws"))));
        }
    }

    void several_ft232r_in_json()
    {
        const QStringList others{QStringLiteral("QUORIN_DEMO_TEST_OTHER_ADAPTERS=QZ000001,")};
        const QJsonObject listed = run_json({"list", "--adapter", "QR0A1B2C"}, 0, others);
        const QJsonArray adapters = listed.value("adapters").toArray();
        QCOMPARE(adapters.size(), 3);
        QCOMPARE(adapters[1].toObject().value("serial").toString(), QString());
        QCOMPARE(adapters[1].toObject().value("description").toString(), QStringLiteral("FT232R USB UART"));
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

    void interrupted_dump_stops_at_a_bank_data()
    {
        QTest::addColumn<int>("signo");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << testplatform::kSigHup;
    }

    // Every signal that stops the program ends the run as Cancel does: after the current
    // bank, with the port closed, nothing partial left, and a normal exit.
    void interrupted_dump_stops_at_a_bank()
    {
        QFETCH(int, signo);
        if (!testplatform::kHasStopSignals)
            QSKIP(testplatform::kWhy);
        // Real time: 4 MiB take about 45 s, so the dump is surely running when the signal comes.
        QFile::remove(at(QStringLiteral("cut.ws")));
        QProcess p;
        p.setReadChannel(QProcess::StandardError);
        start(p, {"dump", "cut.ws", "--size", "32M"}, {}, true);
        QVERIFY(p.waitForStarted());
        QByteArray err;
        while (!err.contains("dump: ") && p.state() == QProcess::Running) {
            if (!p.waitForReadyRead(30000))
                break;
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("dump: "), err.constData());
        QCOMPARE(testplatform::send_signal(p.processId(), signo), 0);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        // No partial dump is put in place, and the message says so.
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("cut.ws"))));
        err += p.readAllStandardError();
        QVERIFY2(err.contains("cut.ws was not written"), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
