// An output lands whole or not at all: committed it holds the bytes and keeps the
// permissions of the file it replaces; uncommitted, refused (a folder, a device, a FIFO,
// a folder that is not there) or beaten to its name by a folder, it leaves what was there;
// beside a file that must stay, it takes a name of its own.
#include "atomic_output.h"
#include "output_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace filetest;

class TestFileOutputs : public QObject
{
    Q_OBJECT

private slots:
    void commitPutsBytesInPlace_data();
    void commitPutsBytesInPlace();
    void uncommittedOutputLeavesTarget_data();
    void uncommittedOutputLeavesTarget();
    void refusesTargets_data();
    void refusesTargets();
    void commitOntoFolderThatAppeared();
    void besideKeepsTheTarget();
};

void TestFileOutputs::commitPutsBytesInPlace_data()
{
    QTest::addColumn<int>("old_size"); // -1: no file there before
    QTest::addColumn<int>("new_size");
    QTest::newRow("new file") << -1 << 70000;
    QTest::newRow("replaces a longer file") << 200000 << 70000;
    QTest::newRow("replaces a shorter file") << 100 << 70000;
    QTest::newRow("empty output over a file") << 5000 << 0;
}

void TestFileOutputs::commitPutsBytesInPlace()
{
    QFETCH(int, old_size);
    QFETCH(int, new_size);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray old = pattern(qMax(old_size, 0), 1);
    if (old_size >= 0)
        QVERIFY(put(target, old));
    const QFileDevice::Permissions kept_permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ReadUser | QFileDevice::WriteUser;
    if (old_size >= 0)
        QVERIFY(QFile::setPermissions(target, kept_permissions));
    const QByteArray fresh = pattern(new_size, 2);

    AtomicOutput out(target, old_size >= 0 ? AtomicOutput::Mode::Replace : AtomicOutput::Mode::New);
    QVERIFY(out.open());
    QVERIFY(out.stream());
    QVERIFY(write_all(out.stream(), fresh));
    QCOMPARE(std::fflush(out.stream()), 0);
    // Written out but not committed: the target still shows what it held.
    QCOMPARE(QFileInfo::exists(target), old_size >= 0);
    if (old_size >= 0)
        QCOMPARE(contents(target), old);

    QVERIFY2(out.commit(), qPrintable(out.error()));
    QCOMPARE(contents(target), fresh);
    QCOMPARE(QFileInfo(target).size(), qint64(new_size));
    // A replacement keeps who may read the file.
    if (old_size >= 0 && testplatform::kHasPermissions)
        QCOMPARE(QFileInfo(target).permissions(), kept_permissions);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.bin")});
    QVERIFY(!out.stream());
    QCOMPARE(out.error_number(), 0);
}

// An existing file that must stay (a dump compared with it): the data goes beside it under a
// name of its own each time, and the file is never touched.
void TestFileOutputs::besideKeepsTheTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray old = pattern(5000, 1);
    QVERIFY(put(target, old));
    for (const QString &kept : {QStringLiteral("out.bin.new"), QStringLiteral("out.bin.new2")}) {
        const QByteArray fresh = pattern(7000, 3);
        AtomicOutput out(target, AtomicOutput::Mode::Beside);
        QVERIFY2(out.open(), qPrintable(out.error()));
        QVERIFY(write_all(out.stream(), fresh));
        QVERIFY2(out.commit(), qPrintable(out.error()));
        QCOMPARE(out.kept(), dir.filePath(kept));
        QCOMPARE(contents(target), old);
        QCOMPARE(contents(dir.filePath(kept)), fresh);
    }
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("out.bin"), QStringLiteral("out.bin.new"),
                                               QStringLiteral("out.bin.new2")}));
    // Discarded before its commit: nothing is added.
    {
        AtomicOutput out(target, AtomicOutput::Mode::Beside);
        QVERIFY(out.open());
    }
    QCOMPARE(entries(dir.path()).size(), 3);
}

void TestFileOutputs::uncommittedOutputLeavesTarget_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("ending"); // 0 discard(), 1 destroyed, 2 discard() then commit()
    for (bool existing : {true, false}) {
        const char *what = existing ? "over a file" : "no file before";
        QTest::addRow("discard, %s", what) << existing << 0;
        QTest::addRow("destroyed without commit, %s", what) << existing << 1;
        QTest::addRow("commit after discard, %s", what) << existing << 2;
    }
}

void TestFileOutputs::uncommittedOutputLeavesTarget()
{
    QFETCH(bool, existing);
    QFETCH(int, ending);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("dump.ws"));
    const QByteArray old = pattern(3000, 3);
    if (existing)
        QVERIFY(put(target, old));
    const QByteArray fresh = pattern(100000, 4);

    auto out = std::make_unique<AtomicOutput>(target, AtomicOutput::Mode::Replace);
    QVERIFY(out->open());
    QVERIFY(write_all(out->stream(), fresh));
    QCOMPARE(std::fflush(out->stream()), 0); // the temporary file holds the bytes now
    const int before_end = open_descriptors();
    if (ending == 0) {
        out->discard();
        QVERIFY(!out->stream());
    } else if (ending == 1) {
        out.reset();
    } else {
        out->discard();
        QVERIFY(!out->commit());
        QVERIFY(!out->error().isEmpty());
    }
    // The stream's descriptor and the temporary file's own are both closed.
    QVERIFY(open_descriptors() < before_end);
    QVERIFY(left_as_before(dir.path(), QStringLiteral("dump.ws"), existing, old));
}

void TestFileOutputs::refusesTargets_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a device") << "device";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO") << "link to fifo";
    QTest::newRow("in a folder that does not exist") << "missing folder";
    QTest::newRow("in a folder that is a file") << "through a file";
}

// Nothing can be renamed over these, and opening a pipe to find out would block: open()
// refuses without touching what is there.
void TestFileOutputs::refusesTargets()
{
    QFETCH(QString, what);

    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("out.ws"));
    if (what == QLatin1String("device")) {
        target = testplatform::kHasFifos ? QStringLiteral("/dev/null") : QStringLiteral("NUL");
    } else if (what == QLatin1String("missing folder")) {
        target = dir.filePath(QStringLiteral("nowhere/out.ws"));
    } else if (what == QLatin1String("through a file")) {
        QVERIFY(put(dir.filePath(QStringLiteral("plain")), pattern(10, 5)));
        target = dir.filePath(QStringLiteral("plain/out.ws"));
    } else {
        if (!can_make_kind(what))
            QSKIP(testplatform::kWhy);
        QVERIFY(make_kind(what, target, 0, dir.filePath(QStringLiteral("pipe"))));
    }
    if (what == QLatin1String("folder"))
        QVERIFY(QDir(target).mkdir(QStringLiteral("inside")));
    const QString folder = QFileInfo(target).absolutePath();
    const mode_t kind_before = kind_of(target);
    const QStringList here_before = what == QLatin1String("device") ? QStringList() : entries(dir.path());
    const QStringList inside_before = entries(dir.filePath(QStringLiteral("out.ws")));
    const int fds_before = open_descriptors();

    {
        AtomicOutput out(target);
        QVERIFY(!out.open());
        QVERIFY(!out.stream());
        QVERIFY(!out.error().isEmpty());
        QVERIFY(!out.commit()); // a commit after a refused open puts nothing anywhere
    }

    QCOMPARE(open_descriptors(), fds_before);
    QCOMPARE(kind_of(target), kind_before);
    if (what == QLatin1String("device")) {
        QCOMPARE(QDir(folder).entryList({QStringLiteral("null.*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
    } else {
        QCOMPARE(entries(dir.path()), here_before);
        QCOMPARE(entries(dir.filePath(QStringLiteral("out.ws"))), inside_before);
    }
    if (what == QLatin1String("through a file"))
        QCOMPARE(contents(dir.filePath(QStringLiteral("plain"))), pattern(10, 5));
    if (what == QLatin1String("link to fifo"))
        QCOMPARE(kind_of(dir.filePath(QStringLiteral("pipe"))), mode_t(S_IFIFO));
}

// A folder took the name while the output was being written: the rename fails, the folder
// stays as it is and the temporary file goes.
void TestFileOutputs::commitOntoFolderThatAppeared()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("save.sav"));
    AtomicOutput out(target);
    QVERIFY(out.open());
    const QByteArray bytes = pattern(32768, 6);
    QVERIFY(write_all(out.stream(), bytes));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("save.sav/keep")));

    QVERIFY(!out.commit());
    QVERIFY(!out.error().isEmpty());
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(entries(target), QStringList{QStringLiteral("keep")});
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("save.sav")});
}

QTEST_GUILESS_MAIN(TestFileOutputs)
#include "tst_file_outputs.moc"
