// An output meets a disk that takes no more bytes (a child process under a file size
// limit): the write or the commit fails with EFBIG and a reason, and what was there stays.
#include "atomic_output.h"
#include "output_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace filetest;

namespace {

// What the child of a limited AtomicOutput run saw, one bit each.
enum ChildSaw {
    kOpened = 1,
    kWriteEfbig = 2,    // fwrite came back short with errno EFBIG
    kCommitFailed = 4,
    kCommitEfbig = 8,   // error_number() was EFBIG
    kReasonGiven = 16,  // error() said something
    kWriteOther = 32    // fwrite came back short for another reason
};

// What the child of a limited write_whole_file saw.
enum WholeSaw { kReturnedFalse = 1, kWhyIsEfbig = 2, kWhyGiven = 4 };

constexpr long long kLimit = 1024;

} // namespace

class TestFileFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsTarget_data();
    void fullDiskKeepsTarget();
    void fullDiskWholeFile_data();
    void fullDiskWholeFile();
};

void TestFileFullDisk::fullDiskKeepsTarget_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("buffered"); // the bytes wait in the stream's buffer until commit
    QTest::addColumn<int>("efbig_at");  // where the child must have seen EFBIG
    for (bool existing : {true, false}) {
        const char *what = existing ? "over a file" : "no file before";
        QTest::addRow("the flush at commit meets the limit, %s", what) << existing << true << int(kCommitEfbig);
        QTest::addRow("the write itself meets the limit, %s", what) << existing << false << int(kWriteEfbig);
    }
}

void TestFileFullDisk::fullDiskKeepsTarget()
{
    QFETCH(bool, existing);
    QFETCH(bool, buffered);
    QFETCH(int, efbig_at);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("dump.ws"));
    const QByteArray old = pattern(5000, 7);
    if (existing)
        QVERIFY(put(target, old));
    const QByteArray fresh = pattern(8 * int(kLimit), 8);

    if (!testplatform::kHasFileSizeLimit)
        QSKIP(testplatform::kWhy);
    const int saw = with_file_size_limit(kLimit, [&] {
        AtomicOutput out(target, AtomicOutput::Mode::Replace);
        if (!out.open())
            return 0;
        int r = kOpened;
        // The buffer is the test's choice, so that the failure comes where the row wants it.
        static char buffer[65536];
        if (buffered)
            std::setvbuf(out.stream(), buffer, _IOFBF, sizeof buffer);
        else
            std::setvbuf(out.stream(), nullptr, _IONBF, 0);
        errno = 0;
        if (!write_all(out.stream(), fresh))
            r |= errno == EFBIG ? kWriteEfbig : kWriteOther;
        if (!out.commit()) {
            r |= kCommitFailed;
            if (out.error_number() == EFBIG)
                r |= kCommitEfbig;
            if (!out.error().isEmpty())
                r |= kReasonGiven;
        }
        return r;
    });

    QVERIFY2(saw >= 0, "the child did not exit by itself");
    const int needed = kOpened | kCommitFailed | kReasonGiven | efbig_at;
    QVERIFY2((saw & needed) == needed && !(saw & kWriteOther), qPrintable(QString::number(saw)));
    QVERIFY(left_as_before(dir.path(), QStringLiteral("dump.ws"), existing, old));
}

void TestFileFullDisk::fullDiskWholeFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("size");
    for (bool existing : {true, false}) {
        const char *what = existing ? "over a file" : "no file before";
        QTest::addRow("a little over the limit, %s", what) << existing << int(kLimit) + 500;
        QTest::addRow("far over the limit, %s", what) << existing << 256 * 1024;
    }
}

// Never a short or empty file in place of what was there.
void TestFileFullDisk::fullDiskWholeFile()
{
    QFETCH(bool, existing);
    QFETCH(int, size);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.txt"));
    const QByteArray old = pattern(700, 9);
    if (existing)
        QVERIFY(put(target, old));
    const QByteArray fresh = pattern(size, 10);

    if (!testplatform::kHasFileSizeLimit)
        QSKIP(testplatform::kWhy);
    const int saw = with_file_size_limit(kLimit, [&] {
        QString why;
        if (write_whole_file(target, fresh, &why))
            return 0;
        int r = kReturnedFalse;
        if (!why.isEmpty())
            r |= kWhyGiven;
        if (why == QString::fromLocal8Bit(std::strerror(EFBIG)))
            r |= kWhyIsEfbig;
        return r;
    });

    QCOMPARE(saw, kReturnedFalse | kWhyGiven | kWhyIsEfbig);
    QVERIFY(left_as_before(dir.path(), QStringLiteral("report.txt"), existing, old));
}

QTEST_GUILESS_MAIN(TestFileFullDisk)
#include "tst_file_full_disk.moc"
