// The window program's own command line, run as a process with no display at all: --help
// and --version answer and exit 0, a wrong --lang is a usage error; none needs a display.
#include <QProcess>
#include <QTest>

// Each row of answers_without_a_display_data starts the real program once through run() and
// compares its exit code and both output streams with what the row expects.
class TestWindowCommandLine : public QObject
{
    Q_OBJECT

    struct Result {
        // -1 is also what run() gives for an abnormal end. The rows expect 0 or 1, so an abort
        // fails the exit check whatever was printed.
        int exit = -1;
        QByteArray out;
        QByteArray err;
    };
    static Result run(const QStringList &args)
    {
        // Starts from the full environment, since the program may need the rest of it to load its
        // libraries, and takes out just the names below.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Nothing to show a window on: a program that asks for one aborts.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            e.remove(QLatin1String(name));
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(QUORIN_DEMO), args);
        // A child that reads standard input gets end of file at once instead of waiting for input.
        p.closeWriteChannel();
        Result r;
        if (!p.waitForFinished(30000))
            p.kill();
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

private slots:
    // out is text that standard output must contain, err the start of a single line on standard
    // error. An empty string means that the stream must stay empty.
    void answers_without_a_display_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "quorin-demo 3.2\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "quorin-demo 3.2\n" << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--lang <LANG>" << "";
        // The arguments in front of --help are ones Qt itself takes; they must neither hide the
        // help request nor cause a message.
        QTest::newRow("help among Qt's own options") << QStringList{"-reverse", "-style", "fusion", "--help"} << 0
                                                     << "quorin-cli" << "";
        // The same --lang fr that fails in the next row is no error here: --version is answered
        // with exit 0 and nothing on standard error.
        QTest::newRow("unknown language") << QStringList{"--lang", "fr", "--version"} << 0 << "quorin-demo 3.2" << "";
        QTest::newRow("wrong --lang") << QStringList{"--lang", "fr"} << 1 << "" << "quorin-demo: --lang fr";
        QTest::newRow("--lang without its value") << QStringList{"--lang"} << 1 << "" << "quorin-demo: ";
    }
    void answers_without_a_display()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Result r = run(args);
        QVERIFY2(r.exit == exit, r.err.constData());
        if (out.isEmpty())
            QVERIFY(r.out.isEmpty());
        else
            QVERIFY2(r.out.contains(out.toUtf8()), r.out.constData());
        // Exactly one newline is allowed, so an error that also printed the whole usage text would
        // fail.
        if (err.isEmpty())
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        else
            QVERIFY2(r.err.startsWith(err.toUtf8()) && r.err.count('\n') == 1, r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestWindowCommandLine)
#include "tst_window_command_line.moc"
