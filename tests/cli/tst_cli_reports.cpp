// What every run of quorin-demo-cli leaves behind besides its result: the provenance that
// opens its text, --report file and JSON object; the day's log; a usage error as JSON; the
// phases its progress names; and the language it speaks.
#include "cli_fixture.h"
#include "test_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");

QStringList lines_of(const QByteArray &text) { return QString::fromUtf8(text).split(QLatin1Char('\n')); }

} // namespace

class TestCliReports : public QObject, public CliHarness
{
    Q_OBJECT

    // Every log file of `data` (an XDG_DATA_HOME), joined in name order.
    QByteArray logs_of(const QString &data, QStringList *names = nullptr) const
    {
        const QDir logs(at(data) + QStringLiteral("/Calvetra/Drussel/logs"));
        QByteArray all;
        const QStringList found = logs.entryList({QStringLiteral("quorin-*.log")}, QDir::Files, QDir::Name);
        for (const QString &n : found)
            all += read_file(logs.filePath(n));
        if (names)
            *names = found;
        return all;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_file(at(QStringLiteral("good.ws")), make_image(0x80000, true)));
        QByteArray save(0x8000, '\0');
        for (int i = 0; i < save.size(); ++i)
            save[i] = char(i * 5 + 1);
        QVERIFY(write_file(at(QStringLiteral("mine.sav")), save));
    }

    void provenance_opens_the_text_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("command_line"); // after the program
        const QString demo = QStringLiteral("Adapter: serial QR0A1B2C, firmware 01.23");
        QTest::newRow("info") << QStringList{"info"} << QStringList() << demo << "info";
        QTest::newRow("dump of a named size") << QStringList{"dump", "p q.ws", "--size", "4M", "--force"}
                                              << QStringList() << demo << "dump 'p q.ws' --size 4M --force";
        QTest::newRow("check needs no adapter") << QStringList{"check", "good.ws"} << QStringList()
                                                << "Adapter: no adapter" << "check good.ws";
        QTest::newRow("list opens none") << QStringList{"list"} << QStringList() << "Adapter: no adapter" << "list";
        QTest::newRow("adapter missing") << QStringList{"info"} << QStringList{"QUORIN_DEMO_TEST_NO_ADAPTER=1"}
                                         << "Adapter: no adapter" << "info";
    }
    void provenance_opens_the_text()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, adapter);
        QFETCH(QString, command_line);
        const Run r = run(args, env);
        const QStringList out = lines_of(r.out);
        QVERIFY2(out.size() > 4, r.out.constData());
        QCOMPARE(out[0], QStringLiteral("Program: quorin-demo-cli 3.2"));
        QVERIFY2(QRegularExpression(QStringLiteral("^Date: ") + kTime + QLatin1Char('$')).match(out[1]).hasMatch(),
                 qPrintable(out[1]));
        QCOMPARE(out[2], adapter);
        QCOMPARE(out[3], QStringLiteral("Command line: ")
                             + testplatform::program_as_started(QStringLiteral(QUORIN_DEMO_CLI)) + QLatin1Char(' ')
                             + command_line);
    }

    void report_file_and_json_carry_it()
    {
        QFile::remove(at(QStringLiteral("r.txt")));
        QCOMPARE(run({"dump", "r.ws", "--size", "4M", "--force", "--report", "r.txt", "--quiet"}).exit, 0);
        const QStringList report = lines_of(read_file(at(QStringLiteral("r.txt"))));
        QCOMPARE(report.value(0), QStringLiteral("Program: quorin-demo-cli 3.2"));
        QCOMPARE(report.value(2), QStringLiteral("Adapter: serial QR0A1B2C, firmware 01.23"));
        QVERIFY(report.value(3).startsWith(QLatin1String("Command line: ")));
        QVERIFY(report.contains(QStringLiteral("Reading data from ROM to file: r.ws")));

        const QJsonObject o = run_json({"dump", "j k.ws", "--size", "4M", "--force"}, 0);
        QCOMPARE(o.value("program").toString(), QStringLiteral("quorin-demo-cli"));
        QCOMPARE(o.value("version").toString(), QStringLiteral("3.2"));
        QVERIFY(QRegularExpression(QLatin1Char('^') + kTime + QLatin1Char('$')).match(o.value("time").toString()).hasMatch());
        QCOMPARE(o.value("adapter").toObject().value("serial").toString(), QStringLiteral("QR0A1B2C"));
        QCOMPARE(o.value("adapter").toObject().value("firmware").toString(), QStringLiteral("01.23"));
        QVERIFY(o.value("command_line").toString().endsWith(QLatin1String(" dump 'j k.ws' --size 4M --force --json")));
        // The fields of before are all still there.
        for (const char *key : {"command", "exit_code", "result", "report", "size", "sha256", "file"})
            QVERIFY2(o.contains(QLatin1String(key)), key);

        const QJsonObject none = run_json({"info"}, 2, {QStringLiteral("QUORIN_DEMO_TEST_NO_ADAPTER=1")});
        QVERIFY(none.contains("adapter"));
        QVERIFY(none.value("adapter").isNull());
    }

    void info_names_the_save_type()
    {
        const QJsonObject o = run_json({"info"}, 0);
        QCOMPARE(o.value("cartridge").toObject().value("save_type"), QJsonValue(QStringLiteral("sram")));
    }

    void usage_error_as_json_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command"); // as far as it was understood
        QTest::newRow("unknown option") << QStringList{"info", "--bogus"} << "info";
        QTest::newRow("no command") << QStringList{} << "";
        QTest::newRow("unknown command") << QStringList{"flash"} << "";
        QTest::newRow("missing file") << QStringList{"dump"} << "dump";
        QTest::newRow("option of another command") << QStringList{"info", "--twice"} << "info";
        QTest::newRow("missing --dat folder") << QStringList{"check", "good.ws", "--dat", "nowhere"} << "check";
        QTest::newRow("unknown language") << QStringList{"info", "--lang", "fr"} << "info";
    }
    void usage_error_as_json()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        const Run r = run(QStringList(args) << QStringLiteral("--json"));
        QCOMPARE(r.exit, 1);
        // The line on stderr stays, and the object says the same.
        QVERIFY2(r.err.startsWith("quorin-demo-cli: "), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        QCOMPARE(o.value("exit_code").toInt(), 1);
        QVERIFY(o.value("result").toString().startsWith(QLatin1String("usage error")));
        QCOMPARE(o.value("error").toString().toUtf8(), r.err.mid(int(strlen("quorin-demo-cli: "))).trimmed());
        QCOMPARE(o.value("command").toString(), command);
        QCOMPARE(o.value("program").toString(), QStringLiteral("quorin-demo-cli"));
        QVERIFY(o.value("adapter").isNull());
        // Without --json, stdout stays empty.
        QVERIFY(run(args).out.isEmpty());
    }

    void every_run_goes_to_the_days_log()
    {
        const QString data = QStringLiteral("logdata");
        const QStringList e{"XDG_DATA_HOME=" + at(data), "APPDATA=" + at(data)};
        QVERIFY(QDir().mkpath(at(data) + QStringLiteral("/Calvetra/Drussel/logs")));
        const QString logs = at(data) + QStringLiteral("/Calvetra/Drussel/logs/");
        // A log past its 90 days goes; another file of the folder stays.
        QVERIFY(write_file(logs + QStringLiteral("quorin-2000-01-01.log"), "old\n"));
        QVERIFY(write_file(logs + QStringLiteral("notes.txt"), "mine\n"));
        QCOMPARE(run({"info", "--quiet"}, e).exit, 0);
        QVERIFY(!QFileInfo::exists(logs + QStringLiteral("quorin-2000-01-01.log")));
        QVERIFY(QFileInfo::exists(logs + QStringLiteral("notes.txt")));
        QCOMPARE(run({"check", "good.ws", "--json"}, e).exit, 0);
        QCOMPARE(run({"dump", "none.ws", "--size", "4M"}, e + QStringList{"QUORIN_DEMO_TEST_NO_ADAPTER=1"}).exit, 2);
        QStringList names;
        const QString log = QString::fromUtf8(logs_of(data, &names));
        QVERIFY2(!names.isEmpty() && names.size() <= 2, qPrintable(names.join(' '))); // two around midnight
        // Three entries, in order, each opening with its provenance; the text even under
        // --quiet and --json; a failed run with its error line.
        QCOMPARE(log.count(QStringLiteral("Program: quorin-demo-cli 3.2\n")), 3);
        // Each entry also says where its relative names were taken from, after its command line.
        const QString folder = QStringLiteral("Working folder: ") + QDir::toNativeSeparators(dir.path()) + '\n';
        const int info = log.indexOf(QLatin1String(" info --quiet\n") + folder + QLatin1String("--Device information--"));
        const int check = log.indexOf(QLatin1String(" check good.ws --json\n") + folder + QLatin1String("Size: 524288 bytes"));
        const int dump = log.indexOf(QLatin1String("Adapter: no adapter\nCommand line: "), check);
        QVERIFY2(info > 0 && check > info && dump > check, qPrintable(log));
        QVERIFY(log.indexOf(QLatin1String(" dump none.ws --size 4M\n") + folder, dump) > dump);
        QVERIFY2(log.contains(QLatin1String("no adapter found")), qPrintable(log));
        QVERIFY(log.endsWith(QLatin1String("\n\n")));
        QCOMPARE(log.count(folder), 3);
        // The run's own text on stdout (and its report) is as before.
        QVERIFY(!run({"check", "good.ws"}, e).out.contains("Working folder"));
    }

    void unwritable_log_is_said_and_the_run_goes_on()
    {
        // The logs folder's name is taken by a file: no log can be made.
        const QString data = QStringLiteral("nolog");
        QVERIFY(QDir().mkpath(at(data) + QStringLiteral("/Calvetra/Drussel")));
        QVERIFY(write_file(at(data) + QStringLiteral("/Calvetra/Drussel/logs"), "a file"));
        const Run r = run({"check", "good.ws"}, {"XDG_DATA_HOME=" + at(data), "APPDATA=" + at(data)});
        QCOMPARE(r.exit, 0);
        QVERIFY2(r.out.contains("Checksum: stored"), r.out.constData());
        QCOMPARE(r.err.count("cannot add this run to the log"), 1);
        QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(read_file(at(data) + QStringLiteral("/Calvetra/Drussel/logs")), QByteArray("a file"));
    }

    void progress_names_the_phases_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("phases"); // in the order they must appear
        QTest::newRow("program with the sector erase and read-back")
            << QStringList{"program", "good.ws", "--erase"}
            << QStringList{"program: erase 1/3 ", "program: write 2/3 ", "program: verify 3/3 "};
        QTest::newRow("save write with its backup")
            << QStringList{"save", "write", "mine.sav"}
            << QStringList{"save write: backup 1/3 ", "save write: write 2/3 ", "save write: verify 3/3 "};
        QTest::newRow("save write without backup") << QStringList{"save", "write", "mine.sav", "--no-backup"}
                                                   << QStringList{"save write: write 1/2 ", "save write: verify 2/2 "};
    }
    void progress_names_the_phases()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, phases);
        const QString state = at(QStringLiteral("phases.state"));
        QFile::remove(state);
        const Run r = run(args, {"QUORIN_DEMO_STATE=" + state});
        QVERIFY2(r.exit == 0, r.err.constData());
        const QString err = QString::fromUtf8(r.err);
        int at_phase = -1;
        for (const QString &p : phases) {
            const int found = err.indexOf(p);
            QVERIFY2(found > at_phase, qPrintable(p + QStringLiteral(" in:\n") + err));
            at_phase = found;
        }
        QVERIFY2(!err.contains(QLatin1String("0/0")), qPrintable(err));
        // Each phase has its own figures: the last line is the read-back done, in its own bytes.
        const QStringList lines = err.trimmed().split(QLatin1Char('\n'));
        QVERIFY2(lines.last().startsWith(phases.last() + QStringLiteral("· 100%")), qPrintable(lines.last()));
        const QString size = args.contains(QStringLiteral("program")) ? QStringLiteral("512/512 KiB")
                                                                      : QStringLiteral("32/32 KiB");
        QVERIFY2(lines.last().endsWith(size), qPrintable(lines.last()));
    }

    void language_follows_the_order_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("system");     // LANGUAGE
        QTest::addColumn<QString>("remembered"); // the window's menu; empty: none
        QTest::addColumn<QString>("heading");
        const QString en = QStringLiteral("--Device information--");
        const QString ja = QString::fromUtf8("--デバイス情報--");
        const QString zh = QString::fromUtf8("--设备信息--");
        QTest::newRow("English system") << QStringList{"info"} << "en" << "" << en;
        QTest::newRow("Japanese system") << QStringList{"info"} << "ja_JP" << "" << ja;
        QTest::newRow("first known system language") << QStringList{"info"} << "fr:zh_CN:ja" << "" << zh;
        QTest::newRow("--lang over the system") << QStringList{"info", "--lang", "en"} << "ja" << "" << en;
        QTest::newRow("remembered over the system") << QStringList{"info"} << "ja" << "zh" << zh;
        QTest::newRow("remembered English") << QStringList{"info"} << "ja" << "en" << en;
        QTest::newRow("remembered System") << QStringList{"info"} << "ja" << "system" << ja;
        QTest::newRow("--lang over remembered") << QStringList{"info", "--lang", "ja"} << "en" << "zh" << ja;
    }
    void language_follows_the_order()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, system);
        QFETCH(QString, remembered);
        QFETCH(QString, heading);
        const bool from_system = !args.contains(QStringLiteral("--lang"))
                                 && (remembered.isEmpty() || remembered == QLatin1String("system"));
        if (from_system && system != QLatin1String("en") && !testplatform::kSystemLanguageFromEnvironment)
            QSKIP(testplatform::kWhySystemLanguage);
        const QString config = at(QStringLiteral("langconfig"));
        QDir(config).removeRecursively();
        if (!remembered.isEmpty()) {
            QSettings s(testplatform::settings_file(config), QSettings::IniFormat);
            s.setValue(QStringLiteral("language"), remembered);
        }
        const Run r = run(args, {"LANGUAGE=" + system, "XDG_CONFIG_HOME=" + config, "APPDATA=" + config});
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(lines_of(r.out).contains(heading), r.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliReports)
#include "tst_cli_reports.moc"
