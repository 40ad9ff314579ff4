// What opens every report: the time with its offset, the command line as a shell takes it
// back, the adapter line for what is and is not known, and the same as JSON fields.
#include "commands.h"
#include "provenance.h"

#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>
#include <QtTest>

class ProvenanceTest : public QObject
{
    Q_OBJECT
private slots:
    void time_carries_its_offset_data()
    {
        QTest::addColumn<int>("offset_s");
        QTest::addColumn<QString>("text");
        QTest::newRow("an hour east") << 3600 << "2026-12-16T12:24:04+01:00";
        QTest::newRow("UTC is +00:00, not Z") << 0 << "2026-12-16T12:24:04+00:00";
        QTest::newRow("half an hour west") << -(5 * 3600 + 1800) << "2026-12-16T12:24:04-05:30";
        QTest::newRow("a quarter past") << 5 * 3600 + 45 * 60 << "2026-12-16T12:24:04+05:45";
    }
    void time_carries_its_offset()
    {
        QFETCH(int, offset_s);
        QFETCH(QString, text);
        const QDateTime t(QDate(2026, 12, 16), QTime(12, 24, 4), Qt::OffsetFromUTC, offset_s);
        QCOMPARE(iso_time_with_offset(t), text);
    }

    // Local time, as the reports take it, says its offset too.
    void local_time_has_an_offset()
    {
        const QString text = iso_time_with_offset(QDateTime::currentDateTime());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
    }

    void command_line_quoting_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringList{"quorin-cli", "dump", "cart.wsc", "--size", "4M"}
                               << "quorin-cli dump cart.wsc --size 4M";
        QTest::newRow("space") << QStringList{"quorin-cli", "dump", "my game.ws"} << "quorin-cli dump 'my game.ws'";
        QTest::newRow("empty") << QStringList{"quorin-cli", "check", ""} << "quorin-cli check ''";
        QTest::newRow("single quote") << QStringList{"quorin-cli", "check", "it's.ws"}
                                      << "quorin-cli check 'it'\\''s.ws'";
        QTest::newRow("shell characters") << QStringList{"q", "check", "a;rm -rf ~", "$HOME", "*.ws"}
                                          << "q check 'a;rm -rf ~' '$HOME' '*.ws'";
        QTest::newRow("paths and options") << QStringList{"/usr/bin/quorin-cli", "--report=r.txt", "a/b_c.ws"}
                                           << "/usr/bin/quorin-cli --report=r.txt a/b_c.ws";
        // Control characters stay on the line, escaped the way bash reads them back.
        QTest::newRow("line break") << QStringList{"q", "check", "a\nb.ws"} << "q check $'a\\nb.ws'";
        QTest::newRow("tab, quote, backslash, escape") << QStringList{"q", "x\t'\\\x1b"} << "q $'x\\t\\'\\\\\\x1b'";
        QTest::newRow("non-ASCII is no control") << QStringList{"q", "ゲーム.ws"} << "q 'ゲーム.ws'";
        QTest::newRow("line separator and right-to-left override")
            << QStringList{"q", QString::fromUtf8("a\u2028b\u202Ec.ws")} << "q $'a\\u2028b\\u202ec.ws'";
    }
    void command_line_quoting()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        QCOMPARE(quoted_command_line(args), text);
    }

    // What the quoting says is what a shell gives back, argument for argument.
    void shell_reads_the_quoting_back()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sh")).isEmpty())
            QSKIP("no sh");
        const QStringList args{"printf", "[%s]", "my game.ws", "", "it's", "$HOME", "a\"b", "*", "--x=y z"};
        QProcess sh;
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), quoted_command_line(args)});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()),
                 QStringLiteral("[my game.ws][][it's][$HOME][a\"b][*][--x=y z]"));
        // Control characters: $'…' is bash's (and zsh's, ksh's) form.
        if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
            return;
        const QStringList controls{"printf", "[%s]", "a\nb", "t\tq'\\x", QString(QChar(0x1b)) + "[0m"};
        QProcess bash;
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), quoted_command_line(controls)});
        QVERIFY(bash.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()),
                 QStringLiteral("[a\nb][t\tq'\\x][") + QChar(0x1b) + QStringLiteral("[0m]"));
    }

    void adapter_line_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << false << "" << "" << "Adapter: no adapter";
        QTest::newRow("both known") << true << "QF7T2K9A" << "01.23" << "Adapter: serial QF7T2K9A, firmware 01.23";
        QTest::newRow("firmware not read") << true << "QF7T2K9A" << ""
                                           << "Adapter: serial QF7T2K9A, firmware not read";
        QTest::newRow("no serial") << true << "" << "01.23" << "Adapter: serial unknown, firmware 01.23";
        QTest::newRow("nothing known") << true << "" << "" << "Adapter: serial unknown, firmware not read";
        // A serial that looks like a placeholder is printed as it is, not taken for one.
        QTest::newRow("serial %1") << true << "%1" << "01.23" << "Adapter: serial %1, firmware 01.23";
    }
    void adapter_line()
    {
        QFETCH(bool, opened);
        QFETCH(QString, serial);
        QFETCH(QString, firmware);
        QFETCH(QString, line);
        Provenance p;
        p.program = QStringLiteral("quorin-cli");
        p.version = QStringLiteral("3.2");
        p.time = QDateTime(QDate(2026, 12, 16), QTime(12, 24, 4), Qt::OffsetFromUTC, 3600);
        p.adapter.opened = opened;
        p.adapter.serial = serial;
        p.adapter.firmware = firmware;
        QCOMPARE(provenance_lines(p), (QStringList{"Program: quorin-cli 3.2", "Date: 2026-12-16T12:24:04+01:00", line}));

        QJsonObject o;
        o.insert(QStringLiteral("command"), QStringLiteral("dump")); // fields already there stay
        put_provenance(o, p);
        QCOMPARE(o.value("command").toString(), QStringLiteral("dump"));
        QCOMPARE(o.value("program").toString(), QStringLiteral("quorin-cli"));
        QCOMPARE(o.value("version").toString(), QStringLiteral("3.2"));
        QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-16T12:24:04+01:00"));
        QVERIFY(!o.contains("command_line")); // none given
        if (!opened) {
            QVERIFY(o.value("adapter").isNull());
        } else {
            const QJsonObject a = o.value("adapter").toObject();
            QCOMPARE(a.value("serial").toString(), serial);
            QCOMPARE(a.value("firmware").toString(), firmware);
            QCOMPARE(a.value("serial").isNull(), serial.isEmpty());
            QCOMPARE(a.value("firmware").isNull(), firmware.isEmpty());
        }
    }

    void command_line_closes_the_lines()
    {
        Provenance p = provenance_now(QStringLiteral("quorin-cli"), {"quorin-cli", "dump", "a b.ws"});
        QCOMPARE(p.version, program_version());
        QVERIFY(!p.version.isEmpty());
        const QStringList lines = provenance_lines(p);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QStringLiteral("Command line: quorin-cli dump 'a b.ws'"));
        QJsonObject o;
        put_provenance(o, p);
        QCOMPARE(o.value("command_line").toString(), QStringLiteral("quorin-cli dump 'a b.ws'"));
    }

    void firmware_digits()
    {
        DeviceInfo info;
        const uint8_t v[4] = {0, 1, 2, 3};
        std::copy(v, v + 4, info.version);
        QCOMPARE(firmware_text(info), QStringLiteral("01.23"));
    }
};

QTEST_GUILESS_MAIN(ProvenanceTest)
#include "tst_provenance.moc"
