// The steps of an output's commit that nothing else shows: the bytes are synced to the disk
// before the file lands, and a failed sync or close (a full disk or a network file system
// reports a lost write there) keeps the target as it was. The system calls are wrapped at
// link time (-Wl,--wrap) so that a test can watch them and make them fail.
#include "atomic_output.h"
#include "file_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetest;

namespace {
struct Watch {
    bool armed = false;     // only the commit under test is watched
    int fsyncs = 0;
    off_t size_at_fsync = -1;
    bool target_at_fsync = false;
    int fsync_fails = 0;    // errno to fail fsync with, 0: not
    int fclose_fails = 0;   // errno to fail fclose with (after closing), 0: not
    QByteArray target;
};
Watch g_watch;
} // namespace

extern "C" {
int __real_fsync(int fd);
int __real_fclose(FILE *stream);

int __wrap_fsync(int fd)
{
    if (g_watch.armed) {
        ++g_watch.fsyncs;
        struct stat st;
        g_watch.size_at_fsync = fstat(fd, &st) == 0 ? st.st_size : -1;
        g_watch.target_at_fsync = access(g_watch.target.constData(), F_OK) == 0;
        if (g_watch.fsync_fails) {
            errno = g_watch.fsync_fails;
            return -1;
        }
    }
    return __real_fsync(fd);
}

int __wrap_fclose(FILE *stream)
{
    const int r = __real_fclose(stream);
    if (g_watch.armed && g_watch.fclose_fails) {
        errno = g_watch.fclose_fails;
        return EOF;
    }
    return r;
}
}

class TestCommitSteps : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_watch = Watch(); }
    void cleanup() { g_watch.armed = false; }

    // The sync comes after every byte is written and before the name is given.
    void bytes_are_synced_before_they_land()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("dump.ws"));
        g_watch.target = QFile::encodeName(target);
        AtomicOutput out(target);
        QVERIFY(out.open());
        const QByteArray bytes = pattern(70000, 1);
        QCOMPARE(std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out.stream()), std::size_t(bytes.size()));
        g_watch.armed = true;
        QVERIFY2(out.commit(), qPrintable(out.error()));
        g_watch.armed = false;
        QCOMPARE(g_watch.fsyncs, 1);
        QCOMPARE(g_watch.size_at_fsync, off_t(bytes.size()));
        QVERIFY(!g_watch.target_at_fsync);
        QCOMPARE(contents(target), bytes);
    }

    void failed_step_keeps_the_target_data()
    {
        QTest::addColumn<bool>("fsync");   // else the close fails
        QTest::addColumn<bool>("existing");
        for (bool existing : {false, true}) {
            const char *what = existing ? "over a file" : "no file before";
            QTest::addRow("fsync fails, %s", what) << true << existing;
            QTest::addRow("fclose fails, %s", what) << false << existing;
        }
    }
    void failed_step_keeps_the_target()
    {
        QFETCH(bool, fsync);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("save.sav"));
        const QByteArray old = pattern(300, 2);
        if (existing)
            QVERIFY(put(target, old));
        g_watch.target = QFile::encodeName(target);
        AtomicOutput out(target, existing ? AtomicOutput::Mode::Replace : AtomicOutput::Mode::New);
        QVERIFY(out.open());
        const QByteArray bytes = pattern(4096, 3);
        QCOMPARE(std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out.stream()), std::size_t(bytes.size()));
        const int reason = fsync ? EIO : ENOSPC;
        (fsync ? g_watch.fsync_fails : g_watch.fclose_fails) = reason;
        g_watch.armed = true;
        QVERIFY(!out.commit());
        g_watch.armed = false;
        QCOMPARE(out.error_number(), reason);
        QCOMPARE(out.error(), system_reason(reason));
        // The target is as it was, and the temporary file is gone.
        QCOMPARE(entries(dir.path()), existing ? QStringList{QStringLiteral("save.sav")} : QStringList());
        if (existing)
            QCOMPARE(contents(target), old);
    }
};

QTEST_GUILESS_MAIN(TestCommitSteps)
#include "tst_commit_steps.moc"
