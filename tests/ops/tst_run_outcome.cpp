// Where things stand after a failed write, as both front ends say it: never a hint that does
// not fit the operation (a save is never to be fixed by erasing), the backup named when one
// was kept, and nothing claimed changed when nothing was written.
#include "result_codes.h"
#include "run_outcome.h"

#include <QTest>

class TestRunOutcome : public QObject
{
    Q_OBJECT

private slots:
    void save_write_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("state");  // a piece of the state sentence; empty: none
        QTest::addColumn<QString>("todo");   // a piece of the command line's next step; empty: none
        QTest::addColumn<QString>("window"); // a piece of the window's line; empty: no line
        const QString b = QStringLiteral("/b/save-1.sav");
        QTest::newRow("success") << 1 << true << b << "" << "" << "";
        QTest::newRow("cut short with a backup") << -5 << true << b << "partly written" << "save write /b/save-1.sav"
                                                 << "Write RAM with the backup /b/save-1.sav";
        QTest::newRow("cancelled with a backup") << 15 << true << b << "partly written" << "save write /b/save-1.sav"
                                                 << "backup /b/save-1.sav";
        QTest::newRow("cut short, no backup") << -5 << true << "" << "partly written" << "no backup was made"
                                              << "Write the file again with Write RAM";
        QTest::newRow("verify failed") << -21 << true << b << "does not hold what the file holds"
                                       << "save write /b/save-1.sav" << "backup /b/save-1.sav";
        QTest::newRow("failed before the first block") << -5 << false << b << "Nothing was written" << "" << "";
        QTest::newRow("backup failed") << -22 << false << "" << "" << "" << "";
    }

    void save_write()
    {
        QFETCH(int, code);
        QFETCH(bool, changed);
        QFETCH(QString, backup);
        QFETCH(QString, state);
        QFETCH(QString, todo);
        QFETCH(QString, window);
        TransferRecord record;
        record.cartridge_changed = changed;
        const SaveWriteOutcome out = save_write_outcome(code, record, backup, QStringLiteral("quorin-cli"));
        QVERIFY2(state.isEmpty() ? out.state.isEmpty() : out.state.contains(state), qPrintable(out.state));
        QVERIFY2(todo.isEmpty() ? out.todo.isEmpty() : out.todo.contains(todo), qPrintable(out.todo));
        const QString line = save_write_outcome_line(code, record, backup);
        QVERIFY2(window.isEmpty() ? line.isEmpty() : line.contains(window), qPrintable(line));
        // A save is put right by writing a save, never by erasing a cartridge.
        QVERIFY(!out.todo.contains(QLatin1String("erase"), Qt::CaseInsensitive));
        QVERIFY(!line.contains(QLatin1String("erase"), Qt::CaseInsensitive));
    }

    void program_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("said");
        QTest::newRow("success") << 1 << true << false;
        QTest::newRow("cut short after blocks went out") << -5 << true << true;
        QTest::newRow("cancelled after blocks went out") << 15 << true << true;
        QTest::newRow("failed before any block") << -5 << false << false;
        QTest::newRow("verify failed: its own message says it") << -21 << true << false;
    }

    void program()
    {
        QFETCH(int, code);
        QFETCH(bool, changed);
        QFETCH(bool, said);
        TransferRecord record;
        record.cartridge_changed = changed;
        const QString line = program_outcome_line(code, record);
        QCOMPARE(!line.isEmpty(), said);
        if (said)
            QVERIFY(line.contains(QLatin1String("partly programmed")));
    }

    // The texts follow the phase the run ended in, for both operations and both front ends,
    // and say each thing once.
    void by_phase_data()
    {
        QTest::addColumn<bool>("program");  // else a save write
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("phase");     // 0 before the first block, 1 while writing, 2 in the read-back
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("todo");
        QTest::addColumn<QString>("window"); // empty: no line
        for (bool program : {true, false}) {
            const char *what = program ? "program" : "save write";
            const QString partly = program ? "partly programmed" : "partly written";
            const QString again = program ? "program img.ws --erase" : "save write /b/save-1.sav";
            const QString verify = program ? "dump readback.ws --size 131072' and compare it with img.ws"
                                           : "save read readback.sav' (with the same --layout)";
            const QString window_verify = program ? "verify with Read ROM" : "verify with Read RAM";
            QTest::addRow("%s: cancelled before the first block", what)
                << program << 15 << 0 << "Nothing was written" << "" << "";
            QTest::addRow("%s: cancelled while writing", what)
                << program << 15 << 1 << partly << again << (program ? "erase it and program it again" : "backup");
            QTest::addRow("%s: cancelled in the read-back", what)
                << program << 15 << 2 << "read-back did not end" << verify << window_verify;
            QTest::addRow("%s: link lost in the read-back", what)
                << program << -5 << 2 << "read-back did not end" << verify << window_verify;
        }
    }
    void by_phase()
    {
        QFETCH(bool, program);
        QFETCH(int, code);
        QFETCH(int, phase);
        QFETCH(QString, state);
        QFETCH(QString, todo);
        QFETCH(QString, window);
        TransferRecord record;
        record.cartridge_changed = phase >= 1;
        record.all_written = phase >= 2;
        const SaveWriteOutcome out = program
                                         ? program_outcome(code, record, QStringLiteral("img.ws"), 131072)
                                         : save_write_outcome(code, record, QStringLiteral("/b/save-1.sav"));
        const QString line = program ? program_outcome_line(code, record)
                                     : save_write_outcome_line(code, record, QStringLiteral("/b/save-1.sav"));
        QVERIFY2(out.state.contains(state), qPrintable(out.state));
        QVERIFY2(todo.isEmpty() ? out.todo.isEmpty() : out.todo.contains(todo), qPrintable(out.todo));
        QVERIFY2(window.isEmpty() ? line.isEmpty() : line.contains(window), qPrintable(line));
        // Everything written is never called partly written, and nothing is said twice.
        if (phase == 2)
            QVERIFY(!(out.state + out.todo + line).contains(QLatin1String("partly")));
        const QString all = out.state + QLatin1Char(' ') + out.todo;
        for (const char *once : {"program again", "program it again", "partly", "verify with", "Nothing was written"})
            QVERIFY2(all.count(QLatin1String(once)) <= 1, qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(TestRunOutcome)
#include "tst_run_outcome.moc"
