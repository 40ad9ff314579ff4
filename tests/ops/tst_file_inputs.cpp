// An input is refused before anything reads it unless it is a readable regular file of a
// size the operation takes: each check's code and sentence, for missing files, folders,
// FIFOs, devices, links, unreadable files and sizes around every limit.
#include "file_fixture.h"
#include "flash_probe.h"
#include "input_file.h"
#include "operation_checks.h"
#include "result_codes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace filetest;

class TestFileInputs : public QObject
{
    Q_OBJECT

private slots:
    void inputChecks_data();
    void inputChecks();
};

void TestFileInputs::inputChecks_data()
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
void TestFileInputs::inputChecks()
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

QTEST_GUILESS_MAIN(TestFileInputs)
#include "tst_file_inputs.moc"
