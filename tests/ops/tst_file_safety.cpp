// The file layer's promises: an output lands whole or not at all, also when the disk
// takes no more bytes; an input is refused before anything reads it unless it is a
// readable regular file of a size the operation takes; two names are told apart by the
// file they lead to.
#include "atomic_output.h"
#include "file_fixture.h"
#include "flash_probe.h"
#include "input_file.h"
#include "operation_checks.h"
#include "result_codes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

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

// The folder holds the target as it was and nothing else, or nothing when there was none.
bool left_as_before(const QString &dir, const QString &name, bool existing, const QByteArray &old)
{
    if (!existing)
        return entries(dir).isEmpty();
    return entries(dir) == QStringList{name} && contents(dir + QLatin1Char('/') + name) == old;
}

bool write_all(FILE *stream, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
}

} // namespace

class TestFileSafety : public QObject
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
    void dumpSuffix_data();
    void dumpSuffix();
    void fullDiskKeepsTarget_data();
    void fullDiskKeepsTarget();
    void fullDiskWholeFile_data();
    void fullDiskWholeFile();
    void inputChecks_data();
    void inputChecks();
    void sameFile_data();
    void sameFile();
};

void TestFileSafety::commitPutsBytesInPlace_data()
{
    QTest::addColumn<int>("old_size"); // -1: no file there before
    QTest::addColumn<int>("new_size");
    QTest::newRow("new file") << -1 << 70000;
    QTest::newRow("replaces a longer file") << 200000 << 70000;
    QTest::newRow("replaces a shorter file") << 100 << 70000;
    QTest::newRow("empty output over a file") << 5000 << 0;
}

void TestFileSafety::commitPutsBytesInPlace()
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
void TestFileSafety::besideKeepsTheTarget()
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

void TestFileSafety::dumpSuffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QString>("used");
    QTest::newRow("bare, mono") << "ja" << false << "ja.ws";
    QTest::newRow("bare, Color") << "ja" << true << "ja.wsc";
    QTest::newRow("other suffix, Color") << "save.sav" << true << "save.sav.wsc";
    QTest::newRow(".ws kept on a Color game") << "ja.ws" << true << "ja.ws";
    QTest::newRow(".WSC kept on a mono game") << "ja.WSC" << false << "ja.WSC";
    QTest::newRow(".ws inside the name") << "old.ws.bak" << true << "old.ws.bak";
}

void TestFileSafety::dumpSuffix()
{
    QFETCH(QString, chosen);
    QFETCH(bool, colour);
    QFETCH(QString, used);
    bool added = false;
    QCOMPARE(with_dump_suffix(chosen, colour, &added), used);
    QCOMPARE(added, used != chosen);
}

void TestFileSafety::uncommittedOutputLeavesTarget_data()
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

void TestFileSafety::uncommittedOutputLeavesTarget()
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

void TestFileSafety::refusesTargets_data()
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
void TestFileSafety::refusesTargets()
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
void TestFileSafety::commitOntoFolderThatAppeared()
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

void TestFileSafety::fullDiskKeepsTarget_data()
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

void TestFileSafety::fullDiskKeepsTarget()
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

void TestFileSafety::fullDiskWholeFile_data()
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
void TestFileSafety::fullDiskWholeFile()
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

void TestFileSafety::inputChecks_data()
{
    // "{path}" in a text stands for the name the row checks.
    // what: as make_kind makes it, or "device" (/dev/zero), or "unreadable" (a file no one may read)
    QTest::addColumn<QString>("what");
    QTest::addColumn<qint64>("size");  // of the file, or of the one a link leads to
    QTest::addColumn<int>("input_code");
    QTest::addColumn<QString>("input_text");
    QTest::addColumn<int>("flash_code"); // against the 4 Mbit chip (524288 bytes)
    QTest::addColumn<QString>("flash_text");
    QTest::addColumn<int>("save_code");  // against a 1 Mbit save (131072 bytes)
    QTest::addColumn<QString>("save_text");

    const int ok = kResultSuccess;
    const int open = kResultFileOpen;
    const int bad = kResultBadFileSize;
    const QString missing = QStringLiteral("{path} does not exist.");
    const QString not_file = QStringLiteral("{path} is not a regular file");
    auto save_size = [](qint64 n) {
        return QStringLiteral("The file is %1 bytes; a save of the chosen RAM SIZE is 131072 bytes.").arg(n);
    };
    auto ragged = [](qint64 n) {
        return QStringLiteral("The image is %1 bytes; it must be a whole number of 64 KiB banks.").arg(n);
    };
    auto too_large = [](qint64 n) {
        return QStringLiteral("The image is %1 bytes; the Cindra (4Mbit) flash chip holds 524288 bytes.").arg(n);
    };
    auto refused = [](const char *row, const char *what, int code, const QString &text) {
        QTest::newRow(row) << what << qint64(0) << code << text << code << text << code << text;
    };

    refused("missing", "missing", open, missing);
    QTest::newRow("empty file") << "file" << qint64(0) << ok << "" << bad << "The image {path} is empty" << bad
                                << save_size(0);
    refused("folder", "folder", open, not_file);
    refused("FIFO", "fifo", open, not_file);
    refused("/dev/zero", "device", open, not_file);
    QTest::newRow("the save's size") << "file" << qint64(0x20000) << ok << "" << ok << "" << ok << "";
    QTest::newRow("one byte short") << "file" << qint64(0x1FFFF) << ok << "" << bad << ragged(0x1FFFF) << bad
                                    << save_size(0x1FFFF);
    QTest::newRow("one byte long") << "file" << qint64(0x20001) << ok << "" << bad << ragged(0x20001) << bad
                                   << save_size(0x20001);
    QTest::newRow("the whole chip") << "file" << qint64(0x80000) << ok << "" << ok << "" << bad << save_size(0x80000);
    QTest::newRow("one bank more than the chip")
        << "file" << qint64(0x90000) << ok << "" << open << too_large(0x90000) << bad << save_size(0x90000);
    QTest::newRow("a bank and a half") << "file" << qint64(0x18000) << ok << "" << bad << ragged(0x18000) << bad
                                       << save_size(0x18000);
    QTest::newRow("exactly 16 MiB") << "file" << qint64(0x1000000) << ok << "" << open << too_large(0x1000000) << bad
                                    << save_size(0x1000000);
    QTest::newRow("one byte over 16 MiB")
        << "file" << qint64(0x1000001) << bad
        << "{path} is 16777217 bytes; no cartridge takes more than 16777216 bytes."
        << open << too_large(0x1000001) << bad << save_size(0x1000001);
    QTest::newRow("a link to a good file") << "link" << qint64(0x20000) << ok << "" << ok << "" << ok << "";
    refused("a link to a FIFO", "link to fifo", open, not_file);
    refused("a link to nothing", "dangling link", open, missing);
    const QString denied = QStringLiteral("File {path}: ") + QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("unreadable") << "unreadable" << qint64(0x20000) << open << denied << open << denied << open
                                << denied;
}

// Each check refuses with its code and a sentence about the file, opens nothing it refuses,
// and leaves the file as it was; what it accepts is open at its start.
void TestFileSafety::inputChecks()
{
    QFETCH(QString, what);
    QFETCH(qint64, size);
    QFETCH(int, input_code);
    QFETCH(QString, input_text);
    QFETCH(int, flash_code);
    QFETCH(QString, flash_text);
    QFETCH(int, save_code);
    QFETCH(QString, save_text);

    if (!can_make_kind(what) || (what == QLatin1String("unreadable") && !testplatform::kHasPermissions))
        QSKIP(testplatform::kWhy);

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("input.bin"));
    if (what == QLatin1String("device")) {
        path = testplatform::zero_device();
    } else {
        QVERIFY(make_kind(what == QLatin1String("unreadable") ? QStringLiteral("file") : what, path, size,
                          dir.filePath(QStringLiteral("real.bin"))));
    }
    if (what == QLatin1String("unreadable"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    const QByteArray head = pattern(4096, 11); // what make_kind puts at a file's start
    const bool regular = what == QLatin1String("file") || what == QLatin1String("link");
    const QByteArray before = regular ? contents(path) : QByteArray();
    const mode_t kind_before = kind_of(path);
    const QStringList here_before = entries(dir.path());

    FlashModel model = find_flash_model(0x0C0C0404u);
    QCOMPARE(model.capacity, 0x80000);
    CartProfile profile;
    profile.save_type = kSaveSram;
    profile.save_size = 0x20000;

    struct Check {
        const char *name;
        int code;
        QString text;
        std::function<InputFile()> run;
    };
    const Check checks[] = {
        {"open_input", input_code, input_text, [&] { return open_input(path, 0x1000000); }},
        {"open_flash_image", flash_code, flash_text, [&] { return open_flash_image(path, model); }},
        {"open_save_file", save_code, save_text, [&] { return open_save_file(path, profile); }},
    };
    if (what == QLatin1String("unreadable")) {
        // Without root's rights in a child process (CI runs as root): the permission refuses.
        const int failed = without_privileges(dir.path(), [&] {
            for (const Check &check : checks) {
                const InputFile in = check.run();
                const QString wanted = QString(check.text).replace(QLatin1String("{path}"), path);
                if (in.code != check.code || in.ok() || !in.problem.contains(wanted))
                    return 1 + int(&check - checks);
            }
            return 0;
        });
        QCOMPARE(failed, 0);
        QCOMPARE(entries(dir.path()), here_before);
        return;
    }
    for (const Check &check : checks) {
        const int fds_before = open_descriptors();
        InputFile in = check.run();
        const QString where =
            QStringLiteral("%1: code %2, \"%3\"").arg(QLatin1String(check.name)).arg(in.code).arg(in.problem);
        QVERIFY2(in.code == check.code, qPrintable(where));
        if (check.code == kResultSuccess) {
            QVERIFY2(in.ok() && in.file, qPrintable(where));
            QVERIFY(in.problem.isEmpty());
            QCOMPARE(in.size, size);
            QCOMPARE(std::ftell(in.file), 0L);
            // The whole file was read at check time: the stream gives all of it and holds no
            // descriptor of the file.
            QByteArray all(int(size), '\0');
            QCOMPARE(std::fread(all.data(), 1, std::size_t(all.size()), in.file), std::size_t(all.size()));
            QCOMPARE(std::fgetc(in.file), EOF);
            QCOMPARE(all.left(head.size()), head.left(all.size()));
            QVERIFY(all == contents(path));
            QCOMPARE(open_descriptors(), fds_before + testplatform::kDescriptorsOfAMemoryStream);
            in.close();
        } else {
            QVERIFY2(!in.ok() && !in.file, qPrintable(where));
            const QString wanted = QString(check.text).replace(QLatin1String("{path}"), path);
            QVERIFY2(in.problem.contains(wanted), qPrintable(where + QStringLiteral(" lacks \"") + wanted + '"'));
        }
        QCOMPARE(open_descriptors(), fds_before);
    }

    QCOMPARE(kind_of(path), kind_before);
    QCOMPARE(entries(dir.path()), here_before);
    if (regular)
        QCOMPARE(contents(path), before);
}

void TestFileSafety::sameFile_data()
{
    // "{dir}" is a folder holding a.bin, b.bin, copy.bin (a.bin's bytes), hard.bin (a hard
    // link to a.bin), soft.bin (a symbolic link to it), sub/ and subl (a link to sub).
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same path") << "{dir}/a.bin" << "{dir}/a.bin" << true;
    QTest::newRow("through ..") << "{dir}/sub/../a.bin" << "{dir}/a.bin" << true;
    QTest::newRow("a hard link") << "{dir}/hard.bin" << "{dir}/a.bin" << true;
    QTest::newRow("a symbolic link") << "{dir}/soft.bin" << "{dir}/a.bin" << true;
    QTest::newRow("two different files") << "{dir}/a.bin" << "{dir}/b.bin" << false;
    QTest::newRow("a copy with the same bytes") << "{dir}/a.bin" << "{dir}/copy.bin" << false;
    QTest::newRow("one existing, one not") << "{dir}/a.bin" << "{dir}/new.bin" << false;
    QTest::newRow("an existing file and a new name through ..") << "{dir}/a.bin" << "{dir}/sub/../new.bin" << false;
    QTest::newRow("two new names, one through ..") << "{dir}/sub/../new.bin" << "{dir}/new.bin" << true;
    QTest::newRow("two new names, one through a linked folder") << "{dir}/subl/new.bin" << "{dir}/sub/new.bin" << true;
    QTest::newRow("two different new names") << "{dir}/new.bin" << "{dir}/other.bin" << false;
    QTest::newRow("one new name in two folders") << "{dir}/new.bin" << "{dir}/sub/new.bin" << false;
    // Inode 1 on two file systems: the device tells them apart.
    QTest::newRow("/proc and /sys") << "/proc" << "/sys" << false;
    QTest::newRow("no name") << "" << "{dir}/a.bin" << false;
    QTest::newRow("no names") << "" << "" << false;
}

void TestFileSafety::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);

    QTemporaryDir tmp;
    const QString dir = tmp.path();
    QVERIFY(put(dir + QStringLiteral("/a.bin"), pattern(100, 12)));
    QVERIFY(put(dir + QStringLiteral("/b.bin"), pattern(100, 13)));
    QVERIFY(put(dir + QStringLiteral("/copy.bin"), pattern(100, 12)));
    if (!testplatform::kHasSymlinks)
        QSKIP(testplatform::kWhy);
    QVERIFY(testplatform::make_hard_link(dir + QStringLiteral("/a.bin"), dir + QStringLiteral("/hard.bin")));
    QVERIFY(make_link(dir + QStringLiteral("/a.bin"), dir + QStringLiteral("/soft.bin")));
    QVERIFY(QDir(dir).mkdir(QStringLiteral("sub")));
    QVERIFY(make_link(dir + QStringLiteral("/sub"), dir + QStringLiteral("/subl")));
    a.replace(QLatin1String("{dir}"), dir);
    b.replace(QLatin1String("{dir}"), dir);

    QCOMPARE(same_file(a, b), same);
    QCOMPARE(same_file(b, a), same);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/new.bin"))); // asking creates nothing
}

QTEST_GUILESS_MAIN(TestFileSafety)
#include "tst_file_safety.moc"
