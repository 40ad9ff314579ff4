// The file layer's refusals that need a process of its own: without root's rights (CI runs
// as root, so a permission a file lacks must be one the process lacks), or with a file size
// limit standing for a full disk. The day's log and the known-dump lists, as the runs use them.
#include "file_fixture.h"
#include "known_dumps.h"
#include "run_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// The fixture's file helpers under the names these tests read best with.
QByteArray read_all(const QString &path) { return filetest::contents(path); }
bool touch(const QString &path, const QByteArray &content = QByteArray("x")) { return filetest::put(path, content); }

bool write(const QString &path, const char *content) { return touch(path, QByteArray(content)); }

const char kGoodDat[] =
    "<?xml version='1.0'?>\n"
    "<datafile>\n"
    "  <game name='Gamma (Proto)'><rom name='Gamma (Proto).ws' size='2097152' crc='0badf00d'/></game>\n"
    "</datafile>\n";
const char kOtherDat[] =
    "<?xml version='1.0'?>\n"
    "<datafile>\n"
    "  <machine name='Delta'><rom name='Delta.ws' size='4194304' crc='11111111'/></machine>\n"
    "</datafile>\n";

} // namespace

class TestFilesAsUser : public QObject
{
    Q_OBJECT

private slots:
    // Run without root's rights (CI runs as root): the file's permission is what refuses.
    void read_only_log_is_said()
    {
        QTemporaryDir dir;
        const QDate day(2026, 12, 16);
        const QString path = run_log_path(dir.path(), day);
        QVERIFY(touch(path, "kept\n"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        const int saw = filetest::without_privileges(dir.path(), [&] {
            QString why;
            if (append_run_log(dir.path(), day, "run\n", &why))
                return 1;
            return why.contains(QString::fromLocal8Bit(std::strerror(EACCES))) ? 0 : 2;
        });
        QCOMPARE(saw, 0);
        QCOMPARE(read_all(path), QByteArray("kept\n"));
    }

    // A full disk mid-entry: the part written is taken back, so the log ends where it ended
    // before and the next run's entry starts on a line of its own; the reason is the system's.
    void entry_cut_short_is_taken_back()
    {
        QTemporaryDir dir;
        const QDate day(2026, 12, 16);
        const QString path = run_log_path(dir.path(), day);
        const QByteArray before = QByteArray(900, 'k') + "\n\n";
        QVERIFY(touch(path, before));
        const int saw = filetest::with_file_size_limit(1024, [&] {
            QString why;
            if (append_run_log(dir.path(), day, QByteArray(500, 'r'), &why))
                return 1;
            return why.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) ? 0 : 2;
        });
        QCOMPARE(saw, 0);
        QCOMPARE(read_all(path), before);
        QString why;
        QVERIFY2(append_run_log(dir.path(), day, "next run\n\n", &why), qPrintable(why));
        QCOMPARE(read_all(path), before + "next run\n\n");
    }

    // A link under the day's name is never appended through.
    void link_under_the_name_is_left_alone()
    {
        QTemporaryDir dir, elsewhere;
        const QDate day(2026, 12, 16);
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        QVERIFY(touch(victim, "theirs\n"));
        QVERIFY(QFile::link(victim, run_log_path(dir.path(), day)));
        QString why;
        QVERIFY(!append_run_log(dir.path(), day, "run\n", &why));
        QVERIFY2(why.contains(QLatin1String("not a regular file")), qPrintable(why));
        QCOMPARE(read_all(victim), QByteArray("theirs\n"));
    }

    void unreadable_lists_are_named_data()
    {
        QTest::addColumn<bool>("folder"); // a folder named like a list, else a file nobody may read
        QTest::newRow("no read permission") << false;
        QTest::newRow("folder named like a list") << true;
    }
    // Without root's rights in a child process (CI runs as root), so the permission counts.
    void unreadable_lists_are_named()
    {
        QFETCH(bool, folder);
        QTemporaryDir d;
        QVERIFY(d.isValid());
        QVERIFY(write(d.filePath(QStringLiteral("a-good.dat")), kOtherDat));
        const QString locked = d.filePath(QStringLiteral("b-locked.dat"));
        if (folder) {
            QVERIFY(QDir(d.path()).mkdir(QStringLiteral("b-locked.dat")));
        } else {
            QVERIFY(write(locked, kGoodDat));
            QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
        }
        QVERIFY(QFile::setPermissions(d.filePath(QStringLiteral("a-good.dat")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadOther));
        const int failed = filetest::without_privileges(d.path(), [&] {
            KnownDumps k;
            const int fds = filetest::open_descriptors();
            k.load({d.path()});
            if (k.damaged() != QStringList{QStringLiteral("b-locked.dat")})
                return 1;
            if (k.list_count() != 1)
                return 2;
            if (!k.find(4194304, 0x11111111u, QByteArray(), QByteArray(), QByteArray(), nullptr))
                return 3;
            if (k.find(2097152, 0x0badf00du, QByteArray(), QByteArray(), QByteArray(), nullptr))
                return 4;
            return filetest::open_descriptors() == fds ? 0 : 5; // no list keeps a descriptor
        });
        QCOMPARE(failed, 0);
    }

    // Loading lists leaves no descriptor open, however many lists there are.
    void lists_hold_no_descriptor()
    {
        QTemporaryDir d;
        for (int i = 0; i < 20; ++i)
            QVERIFY(write(d.filePath(QStringLiteral("list-%1.dat").arg(i)), kOtherDat));
        const int fds = filetest::open_descriptors();
        KnownDumps k;
        k.load({d.path()});
        QCOMPARE(k.list_count(), 20);
        QCOMPARE(filetest::open_descriptors(), fds);
    }

};

QTEST_GUILESS_MAIN(TestFilesAsUser)
#include "tst_files_as_user.moc"
