// The daily log of runs: appended to and never rewritten, its name per day, the 90 days it
// is kept, and a name that is not a regular file left alone.
#include "run_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <QStandardPaths>

#include <sys/stat.h>
#include "file_fixture.h"
#include "test_platform.h"

namespace {

// The fixture's file helpers under the names these tests read best with.
QByteArray read_all(const QString &path) { return filetest::contents(path); }
bool touch(const QString &path, const QByteArray &content = QByteArray("x")) { return filetest::put(path, content); }

} // namespace

class RunLogTest : public QObject
{
    Q_OBJECT
private slots:
    void names_and_days_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day"); // invalid: not a log
        QTest::newRow("a log") << "quorin-2026-12-16.log" << QDate(2026, 12, 16);
        QTest::newRow("leap day") << "quorin-2028-02-29.log" << QDate(2028, 2, 29);
        QTest::newRow("no such day") << "quorin-2026-02-30.log" << QDate();
        QTest::newRow("other program") << "other-2026-12-16.log" << QDate();
        QTest::newRow("other suffix") << "quorin-2026-12-16.txt" << QDate();
        QTest::newRow("longer") << "quorin-2026-12-16.log.old" << QDate();
        QTest::newRow("short date") << "quorin-2026-1-6.log" << QDate();
        QTest::newRow("a copy") << "quorin-2026-12-16 (2).log" << QDate();
    }
    void names_and_days()
    {
        QFETCH(QString, name);
        QFETCH(QDate, day);
        QCOMPARE(run_log_day(name), day);
        if (day.isValid())
            QCOMPARE(run_log_path(QStringLiteral("/f"), day), QStringLiteral("/f/") + name);
    }

    void log_folder_lies_in_the_application_data_folder()
    {
        QCOMPARE(run_log_folder(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs"));
    }

    // What the day's log held stays: each run adds its text after it.
    void append_keeps_what_was_there()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs/deeper")); // made when missing
        const QDate day(2026, 12, 16);
        QString why;
        QVERIFY2(append_run_log(folder, day, "first run\n\n", &why), qPrintable(why));
        const QString path = run_log_path(folder, day);
        // Something else wrote to it meanwhile (the other program): that stays too.
        QFile other(path);
        QVERIFY(other.open(QIODevice::Append));
        other.write("other program\n\n");
        other.close();
        QVERIFY2(append_run_log(folder, day, "second run\n\n", &why), qPrintable(why));
        QCOMPARE(read_all(path), QByteArray("first run\n\nother program\n\nsecond run\n\n"));
        // Another day has a file of its own.
        QVERIFY(append_run_log(folder, day.addDays(1), "next day\n", &why));
        QCOMPARE(read_all(run_log_path(folder, day.addDays(1))), QByteArray("next day\n"));
        QCOMPARE(read_all(path).size(), 38);
    }

    // Two writers that each hold the file open: appends land at the end whatever the other did.
    void appends_of_two_writers_never_overlap()
    {
        QTemporaryDir dir;
        const QDate day(2026, 12, 16);
        QString why;
        QVERIFY(append_run_log(dir.path(), day, "a\n", &why));
        RunLogFile held; // a second run, with the log open as every run holds it
        QVERIFY(held.open(dir.path(), day, &why));
        QVERIFY(append_run_log(dir.path(), day, QByteArray(1000, 'b'), &why));
        QVERIFY(held.append("c\n", &why));
        QCOMPARE(read_all(run_log_path(dir.path(), day)), QByteArray("a\n") + QByteArray(1000, 'b') + "c\n");
    }

    void name_taken_by_a_folder_is_left_alone()
    {
        QTemporaryDir dir;
        const QDate day(2026, 12, 16);
        QVERIFY(QDir().mkpath(run_log_path(dir.path(), day)));
        QString why;
        QVERIFY(!append_run_log(dir.path(), day, "run\n", &why));
        QVERIFY2(why.contains(QLatin1String("not a regular file")), qPrintable(why));
        QVERIFY(QFileInfo(run_log_path(dir.path(), day)).isDir());
    }

    void fifo_under_the_name_does_not_block()
    {
        QTemporaryDir dir;
        const QDate day(2026, 12, 16);
        const QString path = run_log_path(dir.path(), day);
        if (!testplatform::kHasFifos)
            QSKIP(testplatform::kWhy);
        QVERIFY(testplatform::make_fifo(path));
        QString why;
        QVERIFY(!append_run_log(dir.path(), day, "run\n", &why)); // would wait for a reader
        QVERIFY(!why.isEmpty());
    }

    void folder_that_cannot_be_made_is_said()
    {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath(QStringLiteral("file"))));
        QString why;
        QVERIFY(!append_run_log(dir.filePath(QStringLiteral("file/logs")), QDate(2026, 12, 16), "run\n", &why));
        QVERIFY2(why.contains(QLatin1String("cannot be created")), qPrintable(why));
    }

    void prune_keeps_ninety_days()
    {
        QTemporaryDir dir;
        const QDate today(2026, 12, 16);
        const struct {
            QString name;
            bool kept;
        } files[] = {
            {run_log_path(dir.path(), today).section('/', -1), true},
            {run_log_path(dir.path(), today.addDays(-89)).section('/', -1), true}, // the 90th day
            {run_log_path(dir.path(), today.addDays(-90)).section('/', -1), false},
            {run_log_path(dir.path(), today.addDays(-400)).section('/', -1), false},
            {run_log_path(dir.path(), today.addDays(3)).section('/', -1), true}, // a clock that was ahead
            {QStringLiteral("quorin-2020-01-01.txt"), true},                      // not a log of ours
            {QStringLiteral("notes-2020-01-01.log"), true},
            {QStringLiteral("quorin-2020-02-30.log"), true}, // no such day: not ours to judge
        };
        for (const auto &f : files)
            QVERIFY(touch(dir.filePath(f.name)));
        // An old log's name on a folder is not deleted either.
        QVERIFY(QDir(dir.path()).mkdir(run_log_path(dir.path(), today.addDays(-200)).section('/', -1)));
        QCOMPARE(prune_run_logs(dir.path(), today), 2);
        for (const auto &f : files)
            QVERIFY2(QFileInfo::exists(dir.filePath(f.name)) == f.kept, qPrintable(f.name));
        QVERIFY(QFileInfo(run_log_path(dir.path(), today.addDays(-200))).isDir());
        // A missing folder: nothing to do.
        QCOMPARE(prune_run_logs(dir.filePath(QStringLiteral("none")), today), 0);
    }
};

QTEST_GUILESS_MAIN(RunLogTest)
#include "tst_run_log.moc"
