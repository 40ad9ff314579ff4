// quorin-demo-cli run as a process against its emulated adapter: each subcommand's
// success path and exit code, usage errors, --dat that names no folder, --json, --report
// and --quiet, each command's own help, and a run in another language.
#include "cli_inputs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestCliCommands : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_cli_inputs(*this));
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
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"
