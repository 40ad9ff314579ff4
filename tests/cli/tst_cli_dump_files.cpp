// Where quorin-demo-cli dump puts its file: onto an existing file (compared, never replaced
// unasked), beside one too large to compare, the suffix a bare name gets, and no partial
// file when a signal stops a real-time dump.
#include "cli_inputs.h"
#include "test_platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestCliDumpFiles : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_cli_inputs(*this));
    }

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

QTEST_GUILESS_MAIN(TestCliDumpFiles)
#include "tst_cli_dump_files.moc"
