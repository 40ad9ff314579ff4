// quorin-demo-cli in a hostile environment rather than given bad input: links named like its
// outputs, a second program writing the same name during the run, a stop signal at a chosen
// phase, a reader that went away. The moment is chosen by the demo's test hook (act when the
// adapter takes the Nth frame of a command), never by timing. Every row states the exit
// code, a piece of the message, and every change to the test's folder (the demo's cartridge
// file included); what the cartridge holds afterwards is read back where the row says.
#include "cli_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString kLogs = QStringLiteral("data/Calvetra/Drussel/logs");
const QString kBackups = QStringLiteral("data/Calvetra/Drussel/save-backups");
} // namespace

class TestCliBadEnvironment : public QObject, public CliHarness
{
    Q_OBJECT

    QString state() const { return at(QStringLiteral("cart.state")); }
    QStringList with_state(const QStringList &extra) const
    {
        return QStringList{QStringLiteral("QUORIN_DEMO_STATE=") + state()} + extra;
    }

    // The changes a run made, the day's logs left out (every run adds to them).
    static QStringList changes(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
    {
        QStringList out;
        for (const QString &d : differences(before, after).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            if (!d.contains(kLogs))
                out << d;
        }
        out.sort();
        return out;
    }

    // The cartridge as the demo keeps it: read back with a dump of `size` bytes.
    QByteArray cartridge(int size)
    {
        QFile::remove(at(QStringLiteral("readback.ws")));
        const Run r = run({"dump", "readback.ws", "--size", QStringLiteral("%1KiB").arg(size / 1024)}, with_state({}));
        if (r.exit != 0)
            return QByteArray("dump failed: ") + r.err;
        const QByteArray bytes = read_file(at(QStringLiteral("readback.ws")));
        QFile::remove(at(QStringLiteral("readback.ws")));
        return bytes;
    }

    // A run whose stdout or stderr is a pipe nobody reads any more (its reading end closed
    // before the run starts, as after `| head -c1` has ended). The exit code; -1 on a signal.
    int run_into_closed_pipe(const QStringList &args, bool close_stdout)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return -2;
        ::close(fds[0]);
        const QStringList environment = env(with_state({}), false).toStringList();
        std::vector<QByteArray> env_bytes, arg_bytes;
        for (const QString &e : environment)
            env_bytes.push_back(e.toLocal8Bit());
        arg_bytes.push_back(QByteArray(QUORIN_DEMO_CLI));
        for (const QString &a : args)
            arg_bytes.push_back(a.toLocal8Bit());
        std::vector<char *> envp, argv;
        for (QByteArray &b : env_bytes)
            envp.push_back(b.data());
        envp.push_back(nullptr);
        for (QByteArray &b : arg_bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        const QByteArray where = QFile::encodeName(dir.path());
        const QByteArray other = QFile::encodeName(QDir::temp().filePath(QStringLiteral("quorin-other-stream")));
        const pid_t pid = fork();
        if (pid == 0) {
            // The child starts with SIGPIPE as a shell leaves it: killing.
            std::signal(SIGPIPE, SIG_DFL);
            if (chdir(where.constData()) != 0)
                _exit(120);
            const int sink = ::open(other.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fds[1], close_stdout ? STDOUT_FILENO : STDERR_FILENO);
            dup2(sink, close_stdout ? STDERR_FILENO : STDOUT_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(121);
        }
        ::close(fds[1]);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -2;
        QFile::remove(QString::fromLocal8Bit(other));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_file(at(QStringLiteral("good.ws")), make_image(0x100000, true)));
        QByteArray save(0x8000, '\0');
        for (int i = 0; i < save.size(); ++i)
            save[i] = char(i * 7 + 3);
        QVERIFY(write_file(at(QStringLiteral("mine.sav")), save));
        for (char &c : save)
            c = char(~c);
        QVERIFY(write_file(at(QStringLiteral("other.sav")), save));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("victim")));
        QVERIFY(write_file(at(QStringLiteral("victim/keep.bin")), "someone else's file"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("into")));
        // The cartridge every row starts from: the demo's, its save written once.
        const Run written = run({"save", "write", "mine.sav"}, with_state({}));
        QVERIFY2(written.exit == 0, written.err.constData());
        QVERIFY(QFile::copy(state(), at(QStringLiteral("cart.start"))));
        // The name a folder dump of this cartridge gets.
        const QJsonObject named = run_json({"dump", "into/"}, 0, with_state({}));
        folder_name = QFileInfo(named.value("file").toString()).fileName();
        QVERIFY(!folder_name.isEmpty());
        QVERIFY(QFile::remove(at(QStringLiteral("into/")) + folder_name));
    }

    void environments_data()
    {
        QTest::addColumn<QStringList>("setup"); // "link NAME TARGET", "copy FROM TO"
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says");      // in stderr (stdout too when exit is 0)
        QTest::addColumn<QStringList>("changes"); // "added NAME", "changed NAME"; a NAME ending in * is a prefix
        QTest::addColumn<QString>("cartridge"); // "good", "blank", "started" (as it began), "" not looked at
        const auto row = [](const char *name, const QStringList &setup, const QStringList &args,
                            const QStringList &extra, int exit, const char *says, const QStringList &changes,
                            const char *cartridge) {
            QTest::newRow(name) << setup << args << extra << exit << QString::fromUtf8(says) << changes
                                << QString::fromLatin1(cartridge);
        };
        // Links named like an output are never written through.
        row("link: dump onto a dangling link", {"link d1.wsc nowhere/d1.bin"}, {"dump", "d1.wsc", "--size", "4M"}, {}, 4,
            "d1.wsc is a symbolic link", {}, "");
        row("link: dump --force replaces the link, not what it points to", {"link d2.wsc victim/keep.bin"},
            {"dump", "d2.wsc", "--size", "4M", "--force"}, {}, 0, "Reading data from ROM", {"changed d2.wsc"}, "");
        row("link: a folder dump's coming name is a link", {"link into/{folder_name} ../nowhere.bin"},
            {"dump", "into/"}, {}, 4, "is a symbolic link", {}, "");
        row("link: save read onto a dangling link", {"link s1.sav nowhere/s1.bin"}, {"save", "read", "s1.sav"}, {}, 4,
            "s1.sav is a symbolic link", {}, "");
        row("link: --report a dangling link", {"link r1.txt nowhere/r1.txt"},
            {"check", "good.ws", "--report", "r1.txt"}, {}, 4, "r1.txt is a symbolic link", {}, "");
        row("link: save convert onto a link", {"link c1.sav victim/keep.bin"},
            {"save", "convert", "mine.sav", "c1.sav", "--to", "emulator"}, {}, 4, "c1.sav is a symbolic link", {}, "");
        // A second program saves a file under the output's name while the run reads.
        row("second writer: dump", {}, {"dump", "w1.wsc", "--size", "4M"}, {"QUORIN_DEMO_TEST_AT=129:3:write:w1.wsc"}, 4,
            "w1.wsc appeared while the run was writing and was left as it is; the data is kept as w1.wsc.new",
            {"added w1.wsc", "added w1.wsc.new"}, "");
        row("second writer: save read", {}, {"save", "read", "w2.sav"}, {"QUORIN_DEMO_TEST_AT=130:10:write:w2.sav"}, 4,
            "w2.sav appeared while the run was writing", {"added w2.sav", "added w2.sav.new"}, "");
        row("second writer: the image emptied during the erase", {"copy good.ws img1.ws"},
            {"program", "img1.ws", "--erase"}, {"QUORIN_DEMO_TEST_AT=135:1:empty:img1.ws", "QUORIN_DEMO_TEST_NO_CFI=1"}, 0, "Verified: read back",
            {"changed img1.ws", "changed cart.state"}, "good");
        // A stop signal at each phase: the text follows what the cartridge holds. These take the
        // whole-chip erase (a chip without CFI); the sector erase's own stops are in tst_sector_erase.
        row("stop: before the erase", {}, {"program", "good.ws", "--erase"}, {"QUORIN_DEMO_TEST_AT=129:1:stop"}, 130,
            "Nothing was written to the cartridge", {}, "started");
        row("stop: during the erase", {}, {"program", "good.ws", "--erase"}, {"QUORIN_DEMO_TEST_AT=135:1:stop", "QUORIN_DEMO_TEST_NO_CFI=1"}, 130,
            "The flash chip is erased and blank; nothing was programmed: program it with 'quorin-demo-cli program "
            "good.ws'",
            {"changed cart.state"}, "blank");
        row("stop: while programming", {}, {"program", "good.ws", "--erase"}, {"QUORIN_DEMO_TEST_AT=136:100:stop", "QUORIN_DEMO_TEST_NO_CFI=1"}, 130,
            "The flash chip is partly programmed: erase and program again: quorin-demo-cli program good.ws --erase",
            {"changed cart.state"}, "");
        row("stop: in the read-back of program", {}, {"program", "good.ws", "--erase"},
            {"QUORIN_DEMO_TEST_AT=129:3:stop", "QUORIN_DEMO_TEST_NO_CFI=1"}, 130,
            "Every block was programmed, but the read-back did not end: the chip is not verified: verify with "
            "'quorin-demo-cli dump readback.ws --size 1048576' and compare it with good.ws",
            {"changed cart.state"}, "good");
        row("stop: during the backup of save write", {}, {"save", "write", "other.sav"},
            {"QUORIN_DEMO_TEST_AT=130:10:stop"}, 130, "Nothing was written to the cartridge", {}, "started");
        row("stop: in the read-back of save write", {}, {"save", "write", "other.sav"},
            {"QUORIN_DEMO_TEST_AT=130:150:stop"}, 130, "The whole save was written, but the read-back did not end",
            {"added " + kBackups + "/save-*", "changed cart.state"}, "");
        // A stopped dump says what its name holds: nothing new, or the file that was there.
        row("stop: dump to a new name", {}, {"dump", "n1.ws", "--size", "4M"}, {"QUORIN_DEMO_TEST_AT=129:3:stop"}, 130,
            "n1.ws was not written: no file was created, and the data read so far was discarded", {}, "");
        row("stop: dump --force over a file", {"copy good.ws n2.ws"}, {"dump", "n2.ws", "--size", "4M", "--force"},
            {"QUORIN_DEMO_TEST_AT=129:3:stop"}, 130,
            "n2.ws was not written: an existing file keeps its contents, and the data read so far was discarded",
            {}, "");
        // A read that differs from the first, as with a bad contact: --twice finds it.
        row("flip: the second read of --twice differs", {}, {"dump", "t1.ws", "--size", "4M", "--twice"},
            {"QUORIN_DEMO_TEST_AT=129:12:flip"}, 5, "the two reads differ from offset 0x", {}, "");
        // The adapter's and the files' error paths.
        row("adapter present but held by another program", {}, {"info"}, {"QUORIN_DEMO_TEST_BUSY=1"}, 2,
            "the adapter is present but could not be opened", {}, "");
        row("two devices carry the chosen serial", {}, {"info", "--adapter", "QR0A1B2C"},
            {"QUORIN_DEMO_TEST_OTHER_ADAPTERS=QR0A1B2C"}, 2, "more than one FT232R device carries the serial QR0A1B2C",
            {}, "");
        row("--adapter outside Latin-1 matches no other device", {}, {"info", "--adapter", "QR\xc4\x80"},
            {"QUORIN_DEMO_TEST_OTHER_ADAPTERS=QR?"}, 2, "no FT232R device with that serial", {}, "");
        row("a report that cannot be written refuses before the cartridge changes", {},
            {"program", "good.ws", "--erase", "--report", "nowhere/report.txt"}, {}, 4,
            "cannot write the report nowhere/report.txt", {}, "started");
        row("a dump that cannot be created", {}, {"dump", "nowhere/x.ws", "--size", "4M"}, {}, 4, "cannot create", {},
            "");
        row("a save read that cannot be created", {}, {"save", "read", "nowhere/x.sav"}, {}, 4, "cannot create", {}, "");
        row("a dump named like a folder", {}, {"dump", "into"}, {}, 4,
            "into is a folder, not a regular file: write into/ to name the dump in it", {}, "");
        row("a backup that cannot be created", {"file data2/Calvetra/Drussel/save-backups"},
            {"save", "write", "mine.sav"}, {"XDG_DATA_HOME=data2"}, 4, "cannot be created",
            // A first start in that data folder: the lists folder is made with its note.
            {"added data2/Calvetra/Drussel/logs*", "added data2/Calvetra/Drussel/dat*"}, "started");
        row("program --erase: the chip does not read blank after the erase", {}, {"program", "good.ws", "--erase"},
            {"QUORIN_DEMO_TEST_ERASE_LEAVES=1", "QUORIN_DEMO_TEST_NO_CFI=1"}, 1, "Flash cartridge is not empty", {"changed cart.state"}, "");
        // Files a run reads are never its outputs, not even with --force.
        row("the day's log as the report", {}, {"check", "good.ws", "--report", "{log}", "--force"}, {}, 4,
            "is a daily log of runs", {}, "");
        row("the demo state as the report", {}, {"check", "good.ws", "--report", "cart.state", "--force"}, {}, 4,
            "is the demo state file", {}, "started");
        row("the demo state named as the dump", {}, {"dump", "st.ws", "--size", "4M", "--force"},
            {"QUORIN_DEMO_STATE={dir}/st.ws"}, 4, "is the demo state file", {"added st.ws", "added st.ws.lock"}, "");
        row("a new list in the --dat folder as the report", {}, {"check", "good.ws", "--dat", "into", "--report",
                                                                 "into/new.dat"},
            {}, 4, "is a known-dump list", {}, "");
        row("a file in the backups folder as the output", {}, {"save", "read", kBackups + "/mine.sav"}, {}, 4,
            "is in the save backups folder", {}, "");
    }

    void environments()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, args);
        QFETCH(QStringList, extra);
        QFETCH(int, exit);
        QFETCH(QString, says);
        QFETCH(QStringList, changes);
        QFETCH(QString, cartridge);

        QFile::remove(state());
        QVERIFY(QFile::copy(at(QStringLiteral("cart.start")), state()));
        const QString log_name = QStringLiteral("quorin-%1.log").arg(QDate::currentDate().toString(Qt::ISODate));
        for (QString &a : args) {
            a.replace(QLatin1String("{log}"), QStringLiteral("%1/%2").arg(kLogs, log_name));
        }
        for (QString &e : extra) {
            if (e == QLatin1String("XDG_DATA_HOME=data2"))
                e = QStringLiteral("XDG_DATA_HOME=") + at(QStringLiteral("data2"));
            e.replace(QLatin1String("{dir}"), dir.path());
        }
        for (QString step : setup) {
            step.replace(QLatin1String("{folder_name}"), folder_name);
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("link")) {
                QVERIFY(QDir().mkpath(QFileInfo(at(w[1])).absolutePath()));
                QVERIFY(symlink(QFile::encodeName(w[2]).constData(), QFile::encodeName(at(w[1])).constData()) == 0);
            } else if (w[0] == QLatin1String("copy")) {
                QVERIFY(QFile::copy(at(w[1]), at(w[2])));
            } else if (w[0] == QLatin1String("file")) {
                QVERIFY(QDir().mkpath(QFileInfo(at(w[1])).absolutePath()));
                QVERIFY(write_file(at(w[1]), "a file, not a folder"));
            }
        }
        const QByteArray started = read_file(state());
        const QByteArray victim = read_file(at(QStringLiteral("victim/keep.bin")));
        const QMap<QString, QByteArray> before = snapshot(dir.path());

        const Run r = run(args, with_state(extra));
        const QString err = QString::fromLocal8Bit(r.err);
        QVERIFY2(r.exit == exit, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(err)));
        const QString text = exit == 0 ? QString::fromLocal8Bit(r.out) + err : err;
        QVERIFY2(text.contains(says), qPrintable(text));
        // Each thing is said once: no sentence of the error repeats itself. The progress lines
        // before it are not looked at: how many of them a run prints follows the machine's pace.
        QStringList error_lines = err.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^quorin-demo-cli: ")));
        error_lines.replaceInStrings(QRegularExpression(QStringLiteral("^quorin-demo-cli: ")), QString());
        const QString said = error_lines.join(QLatin1Char('\n'));
        for (const QString &part : said.split(QRegularExpression(QStringLiteral("[.:] ")), Qt::SkipEmptyParts))
            QVERIFY2(part.size() < 12 || said.count(part) == 1, qPrintable(err));

        QStringList made = TestCliBadEnvironment::changes(before, snapshot(dir.path()));
        for (const QString &c : changes) {
            const bool starts = c.endsWith(QLatin1Char('*'));
            const QString want = starts ? c.chopped(1) : c;
            const int found = int(std::count_if(made.begin(), made.end(), [&](const QString &m) {
                return starts ? m.startsWith(want) : m == want;
            }));
            QVERIFY2(found >= 1, qPrintable(QStringLiteral("%1 not in: %2").arg(c, made.join(QStringLiteral(", ")))));
            made.erase(std::remove_if(made.begin(), made.end(),
                                      [&](const QString &m) { return starts ? m.startsWith(want) : m == want; }),
                       made.end());
        }
        QVERIFY2(made.isEmpty(), qPrintable(QStringLiteral("unexpected: ") + made.join(QStringLiteral(", "))));
        QCOMPARE(read_file(at(QStringLiteral("victim/keep.bin"))), victim);
        // No temporary file left anywhere.
        const QStringList stray = QDir(dir.path()).entryList({QStringLiteral(".quorin*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char(' '))));

        if (cartridge == QLatin1String("started"))
            QCOMPARE(read_file(state()), started);
        else if (cartridge == QLatin1String("good"))
            QVERIFY(cartridge_is(read_file(at(QStringLiteral("good.ws")))));
        else if (cartridge == QLatin1String("blank"))
            QVERIFY(cartridge_is(QByteArray(0x100000, char(0xFF))));
        // The rows' files go, so that the next row starts from the same folder.
        for (QString step : setup) {
            step.replace(QLatin1String("{folder_name}"), folder_name);
            const QStringList w = step.split(QLatin1Char(' '));
            QFile::remove(at(w[w[0] == QLatin1String("copy") ? 2 : 1]));
        }
        QDir(at(QStringLiteral("data2"))).removeRecursively();
        for (const QString &c : changes) {
            if (c.startsWith(QLatin1String("added ")) && !c.endsWith(QLatin1Char('*')))
                QFile::remove(at(c.mid(6)));
        }
    }

    // A reader that went away: the run ends as a file failure (never killed by SIGPIPE), its
    // temporary file is gone, no output is left, and the day's log has the entry and the reason.
    void closed_pipe_data()
    {
        QTest::addColumn<bool>("close_stdout");
        QTest::newRow("stdout closed") << true;
        QTest::newRow("stderr closed") << false;
    }
    void closed_pipe()
    {
        QFETCH(bool, close_stdout);
        const QString name = close_stdout ? QStringLiteral("p1.ws") : QStringLiteral("p2.ws");
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        const int exit = run_into_closed_pipe({"dump", name, "--size", "4M"}, close_stdout);
        QCOMPARE(exit, 4);
        QCOMPARE(changes(before, snapshot(dir.path())), QStringList());
        const QString log_path = at(kLogs + QStringLiteral("/quorin-%1.log").arg(QDate::currentDate().toString(Qt::ISODate)));
        const QByteArray log = read_file(log_path);
        const QByteArray last = log.mid(log.lastIndexOf("Program: "));
        QVERIFY2(last.contains(QByteArray(close_stdout ? "standard output" : "standard error")
                               + " was closed (Broken pipe); the run was stopped"),
                 last.constData());
        QVERIFY(last.contains("dump " + name.toLatin1()));
    }

    // A file name made to forge lines and drive the terminal: every place the run tells it
    // (stdout, stderr, the --report file, the day's log) shows it escaped, on its own line.
    void outside_text_is_escaped()
    {
        const QString evil = QString::fromUtf8("a\nVerified: forged\x1b]0;title\x07\u2028\u202Esw.ws");
        QVERIFY(QFile::copy(at(QStringLiteral("good.ws")), at(evil)));
        const Run r = run({"check", evil, "--report", "evil.txt"}, with_state({}));
        QVERIFY2(r.exit == 0 || r.exit == 5, r.err.constData());
        const QByteArray log = read_file(at(kLogs + QStringLiteral("/quorin-%1.log").arg(QDate::currentDate().toString(Qt::ISODate))));
        const QByteArray entry = log.mid(log.lastIndexOf("Program: "));
        const QByteArray shown = "a\\nVerified: forged\\x1b]0;title\\x07\\u2028\\u202esw.ws";
        for (const QByteArray &text : {r.out, r.err, read_file(at(QStringLiteral("evil.txt"))), entry}) {
            QVERIFY2(!text.contains('\x1b') && !text.contains("\xe2\x80\xa8") && !text.contains("\xe2\x80\xae"),
                     text.constData());
            for (const QByteArray &line : text.split('\n'))
                QVERIFY2(!line.startsWith("Verified: forged"), text.constData());
        }
        QVERIFY2(r.out.contains(shown), r.out.constData());
        QVERIFY2(entry.contains(shown), entry.constData());
        QFile::remove(at(evil));
        QFile::remove(at(QStringLiteral("evil.txt")));
    }

    // A second run on the same demo state while one holds it is refused before anything is
    // read or written, so that neither run's changes are lost.
    void demo_state_in_use_is_refused()
    {
        const QByteArray lock = QFile::encodeName(state() + QStringLiteral(".lock"));
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(flock(fd, LOCK_EX | LOCK_NB), 0);
        const QByteArray before = read_file(state());
        const Run r = run({"save", "write", "other.sav"}, with_state({}));
        ::close(fd);
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains("is in use by another run"), r.err.constData());
        QCOMPARE(read_file(state()), before);
        // Once it is free the run goes ahead.
        const Run again = run({"info"}, with_state({}));
        QVERIFY2(again.exit == 0, again.err.constData());
    }

    // The erase asks on a terminal (a pseudo-terminal from script(1) here): only "y" erases.
    void erase_prompt_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says");
        QTest::newRow("no") << QByteArray("n\n") << 1 << "erase not confirmed: nothing was changed";
        QTest::newRow("nothing, the end of input") << QByteArray("\x04") << 1 << "erase not confirmed";
        QTest::newRow("yes") << QByteArray("y\n") << 0 << ">Erase flash OK.";
    }
    void erase_prompt()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, exit);
        QFETCH(QString, says);
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script(1) is needed for a terminal");
        QFile::remove(state());
        QVERIFY(QFile::copy(at(QStringLiteral("cart.start")), state()));
        const QByteArray started = read_file(state());
        QProcess p;
        p.setProcessEnvironment(env(with_state({}), false));
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("script"),
                {QStringLiteral("-qec"), QStringLiteral(QUORIN_DEMO_CLI) + QStringLiteral(" erase"),
                 QStringLiteral("/dev/null")});
        QVERIFY(p.waitForStarted());
        p.write(answer);
        QVERIFY(p.waitForFinished(60000));
        const QString text = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        QCOMPARE(p.exitCode(), exit);
        QVERIFY2(text.contains(QLatin1String("Erase the whole")) && text.contains(QLatin1String("[y/N]")),
                 qPrintable(text));
        QVERIFY2(text.contains(says), qPrintable(text));
        if (exit != 0)
            QCOMPARE(read_file(state()), started);
        else
            QVERIFY(cartridge_is(QByteArray(0x100000, char(0xFF))));
    }

private:
    bool cartridge_is(const QByteArray &image)
    {
        const QByteArray held = cartridge(image.size());
        if (held == image)
            return true;
        qWarning("the cartridge holds %d bytes: %s", held.size(), held.left(80).constData());
        return false;
    }

    QString folder_name;
};

QTEST_GUILESS_MAIN(TestCliBadEnvironment)
#include "tst_cli_bad_environment.moc"
