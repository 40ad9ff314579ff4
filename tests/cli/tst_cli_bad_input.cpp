// quorin-demo-cli given what a hostile or careless user gives it: missing, empty, ragged,
// huge and non-regular inputs, outputs that name inputs or devices, sizes no cartridge has,
// a full disk and an adapter that goes away. Every row states the exit code and a piece of
// the message, and asserts that the cartridge (the demo's state file) and every file in the
// test's folder are exactly as they were.
#include "cli_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include "test_platform.h"

class TestCliBadInput : public QObject, public CliHarness
{
    Q_OBJECT

    QString state() const { return at(QStringLiteral("cart.state")); }

    // The day's logs by name: what a run may add to, and only at the end.
    QMap<QString, QByteArray> log_contents() const
    {
        QMap<QString, QByteArray> out;
        const QDir logs(at(QStringLiteral("data/Calvetra/Drussel/logs")));
        for (const QString &name : logs.entryList(QDir::Files))
            out.insert(name, read_file(logs.filePath(name)));
        return out;
    }

    QStringList with_state(const QStringList &extra) const
    {
        return QStringList{QStringLiteral("QUORIN_DEMO_STATE=") + state()} + extra;
    }

    // Runs `args` and checks the exit, the one stderr line, and that nothing changed.
    void refused_without_a_trace(const QStringList &args, const QStringList &extra, int exit, const QString &says)
    {
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        const QMap<QString, QByteArray> logs_were = log_contents();
        QVERIFY(before.contains(QStringLiteral("cart.state")));
        const Run r = run(args, with_state(extra));
        QVERIFY2(r.exit == exit, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(QString::fromLocal8Bit(r.err))));
        QVERIFY2(r.err.contains(says.toLocal8Bit()), r.err.constData());
        // Progress may come first; the error is the last line and names the program.
        const QList<QByteArray> err_lines = r.err.trimmed().split('\n');
        QVERIFY2(err_lines.last().startsWith("quorin-demo-cli: "), r.err.constData());
        QMap<QString, QByteArray> after = snapshot(dir.path());
        // The refused run is added to the day's log, after what the log held: nothing else changes.
        QMap<QString, QByteArray> logs_before = before;
        const QString logs = QStringLiteral("data/Calvetra/Drussel/logs/");
        for (auto it = after.begin(); it != after.end();) {
            const bool made_for_the_log = it.value() == "dir" && !logs_before.contains(it.key())
                                          && logs.startsWith(it.key() + QLatin1Char('/'));
            if (made_for_the_log) {
                it = after.erase(it);
                continue;
            }
            if (!it.key().startsWith(logs)) {
                ++it;
                continue;
            }
            logs_before.remove(it.key());
            it = after.erase(it);
        }
        const QMap<QString, QByteArray> logs_are = log_contents();
        for (auto it = logs_are.constBegin(); it != logs_are.constEnd(); ++it) {
            const QByteArray was = logs_were.value(it.key());
            QVERIFY2(it.value().startsWith(was), qPrintable(it.key()));
            if (it.value().size() > was.size())
                QVERIFY2(it.value().endsWith(err_lines.last().mid(int(strlen("quorin-demo-cli: "))) + "\n\n"),
                         it.value().right(300).constData());
        }
        QVERIFY2(after == logs_before, qPrintable(differences(logs_before, after)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_file(at(QStringLiteral("good.ws")), make_image(0x100000, true)));
        QVERIFY(write_file(at(QStringLiteral("empty.ws")), QByteArray()));
        QVERIFY(write_file(at(QStringLiteral("ragged.ws")), make_image(0x10000 + 100, true)));
        QVERIFY(write_file(at(QStringLiteral("eight.ws")), make_image(0x800000, true))); // the chip holds 4 MiB
        QFile huge(at(QStringLiteral("huge.ws")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(64) << 20)); // sparse: costs no disk
        huge.close();
        QByteArray save(0x8000, '\0');
        for (int i = 0; i < save.size(); ++i)
            save[i] = char(i * 7 + 3);
        QVERIFY(write_file(at(QStringLiteral("mine.sav")), save));
        QVERIFY(write_file(at(QStringLiteral("short.sav")), save.left(0x8000 - 1)));
        QVERIFY(write_file(at(QStringLiteral("long.sav")), save + 'x'));
        QVERIFY(write_file(at(QStringLiteral("old.ws")), "an earlier dump"));
        QVERIFY(write_file(at(QStringLiteral("old.sav")), "an earlier save"));
        QVERIFY(write_file(at(QStringLiteral("notes.txt")), "someone's notes"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.ws")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.sav")));
        if (!testplatform::kHasFifos)
            QSKIP(testplatform::kWhy);
        QVERIFY(testplatform::make_fifo(at(QStringLiteral("pipe.ws"))));
        QVERIFY(testplatform::make_fifo(at(QStringLiteral("pipe.sav"))));
        // The cartridge as the demo keeps it between runs; the backup folder exists.
        const Run first = run({"save", "write", "mine.sav"}, with_state({}));
        QVERIFY2(first.exit == 0, first.err.constData());
        QVERIFY(QFileInfo::exists(state()));
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says");
        const auto row = [](const char *name, const QStringList &args, int exit, const char *says,
                            const QStringList &extra = {}) {
            QTest::newRow(name) << args << extra << exit << QString::fromUtf8(says);
        };
        // Program: the image is checked before the erase.
        row("program: missing image, with erase", {"program", "missing.wsc", "--erase"}, 4, "missing.wsc does not exist");
        row("program: a folder", {"program", "folder.ws", "--erase"}, 4, "not a regular file");
        row("program: a FIFO", {"program", "pipe.ws", "--erase"}, 4, "not a regular file");
        row("program: a device", {"program", testplatform::zero_device(), "--erase"}, 4, "not a regular file");
        row("program: empty image", {"program", "empty.ws", "--erase"}, 4, "is empty");
        row("program: not whole banks", {"program", "ragged.ws", "--erase"}, 4, "whole number of 64 KiB banks");
        row("program: larger than the chip", {"program", "eight.ws", "--erase"}, 4, "flash chip holds 4194304 bytes");
        row("program: larger than any cartridge", {"program", "huge.ws", "--erase"}, 4, "is 67108864 bytes");
        row("program: cartridge not blank", {"program", "good.ws"}, 1, "pass --erase");
        row("program: no adapter", {"program", "good.ws", "--erase"}, 2, "no adapter found",
            {"QUORIN_DEMO_TEST_NO_ADAPTER=1"});
        // Save write: the file must be the save's size, checked before the backup.
        row("save write: missing file", {"save", "write", "missing.sav"}, 4, "missing.sav does not exist");
        row("save write: one byte short", {"save", "write", "short.sav"}, 1, "32767 bytes; the save is 32768 bytes");
        row("save write: one byte long", {"save", "write", "long.sav"}, 1, "32769 bytes");
        row("save write: a folder", {"save", "write", "folder.sav"}, 4, "not a regular file");
        row("save write: a FIFO", {"save", "write", "pipe.sav"}, 4, "not a regular file");
        row("save write: a device", {"save", "write", testplatform::zero_device()}, 4, "not a regular file");
        row("save write: size given that the file is not", {"save", "write", "mine.sav", "--size", "8K"}, 1, "8192 bytes");
        row("save write: a size no save has", {"save", "write", "mine.sav", "--size", "3000"}, 1, "unknown save size");
        row("save write: EEPROM given", {"save", "write", "mine.sav", "--type", "eeprom"}, 1, "--type eeprom was given");
        row("save write: no adapter", {"save", "write", "mine.sav"}, 2, "no adapter found",
            {"QUORIN_DEMO_TEST_NO_ADAPTER=1"});
        row("save read: a size no save has", {"save", "read", "x.sav", "--size", "0"}, 1, "unknown save size");
        // Outputs never replace an input or an unasked file.
        row("dump: onto a folder", {"dump", "folder.ws", "--force"}, 4, "not a regular file");
        row("dump: onto a FIFO", {"dump", "pipe.ws", "--force"}, 4, "not a regular file");
        row("dump: a size no cartridge has", {"dump", "x.ws", "--size", "5M"}, 1, "unknown dump size");
        row("save read: existing file", {"save", "read", "old.sav"}, 4, "old.sav already exists");
        row("report: existing file", {"check", "good.ws", "--report", "notes.txt"}, 4, "notes.txt already exists");
        row("report: the run's input, even with force",
            {"save", "write", "mine.sav", "--report", "mine.sav", "--force"}, 4, "names the run's own file");
        row("report: the image being programmed", {"program", "good.ws", "--erase", "--report", "./good.ws", "--force"},
            4, "names the run's own file");
        row("report: the dump's own output", {"dump", "fresh", "--report", "fresh.ws"}, 4, "names the run's own file");
        row("report: onto a folder", {"check", "good.ws", "--report", "folder.ws", "--force"}, 4, "not a regular file");
        // Check reads only regular files of a ROM's size.
        row("check: a device", {"check", testplatform::zero_device()}, 4, "not a regular file");
        row("check: larger than any cartridge", {"check", "huge.ws"}, 4, "no cartridge takes more");
        row("check: missing", {"check", "missing.ws"}, 4, "does not exist");
        row("erase: no terminal to ask", {"erase"}, 1, "pass --yes");
        // A run cut short leaves the file it would have replaced as it was.
        row("dump --force, adapter lost", {"dump", "old.ws", "--size", "4M", "--force"}, 3, "old.ws was not written",
            {"QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES=70000"});
        row("dump --twice --force, adapter lost in the second read", {"dump", "old.ws", "--size", "4M", "--twice", "--force"},
            3, "old.ws was not written", {"QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES=600000"});
        row("save read --force, adapter lost", {"save", "read", "old.sav", "--force"}, 3, "old.sav was not written",
            {"QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES=20000"});
    }

    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, extra);
        QFETCH(int, exit);
        QFETCH(QString, says);
        refused_without_a_trace(args, extra, exit, says);
    }

    // A full disk, without root: the run's file size limit (SIGXFSZ ignored, so a write past
    // it fails with EFBIG as on a full disk).
    void full_disk_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("blocks"); // of 512 bytes
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says");
        QTest::newRow("dump onto an existing file") << QStringList{"dump", "old.ws", "--size", "4M", "--force"} << 256
                                                    << 4 << "old.ws was not written";
        QTest::newRow("dump with a mirror search")
            << QStringList{"dump", "old.ws", "--size", "4M", "--twice", "--force"} << 256 << 4 << "old.ws";
        QTest::newRow("save read onto an existing file") << QStringList{"save", "read", "old.sav", "--force"} << 32
                                                         << 4 << "old.sav was not written";
        QTest::newRow("save write: the backup cannot be made") << QStringList{"save", "write", "mine.sav"} << 32 << 4
                                                               << "File too large";
        QTest::newRow("report that does not fit") << QStringList{"check", "good.ws", "--report", "notes.txt", "--force"}
                                                  << 1 << 4 << "cannot write the report notes.txt";
    }

    void full_disk()
    {
        QFETCH(QStringList, args);
        QFETCH(int, blocks);
        QFETCH(int, exit);
        QFETCH(QString, says);
        prefix = QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                             QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$@\"").arg(blocks), QStringLiteral("sh")};
        refused_without_a_trace(args, {}, exit, says);
        prefix.clear();
    }

    // The control: the same outputs replace their files whole when nothing goes wrong.
    void forced_outputs_replace_whole()
    {
        QVERIFY(write_file(at(QStringLiteral("again.sav")), "an earlier save"));
        const Run r = run({"save", "read", "again.sav", "--force", "--report", "again.txt"}, with_state({}));
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(QFileInfo(at(QStringLiteral("again.sav"))).size(), qint64(0x8000));
        QVERIFY(read_file(at(QStringLiteral("again.txt"))).contains("Size: 32768"));
        const QStringList stray = QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char(' '))));
    }
};

QTEST_GUILESS_MAIN(TestCliBadInput)
#include "tst_cli_bad_input.moc"
