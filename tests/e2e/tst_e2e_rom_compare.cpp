// Read ROM onto a file that exists: the one question about it, and a second dump compared with
// the first (identical, different, the file unreadable), replaced, or left alone.
#include "e2e_fixture.h"
#include "file_fixture.h"
#include "result_codes.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

const QString kReading = QStringLiteral("Reading data from ROM to file:");
const QString kCompare = QStringLiteral("Compare with it");
const QString kDiffers =
    QStringLiteral(">Dump finished, but it differs from the existing file, which was left as it is.");
const QString kReadError = QStringLiteral(">File read error.");
const QString kNotComparable = QStringLiteral("Only a file that can be read and is no larger than a cartridge can "
                                              "be compared with. To replace it, answer Yes when Read ROM asks about "
                                              "it.");
const QDateTime kLongAgo = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);

QString differs_cause(const QString &path)
{
    return QStringLiteral("Clean the cartridge contacts and dump again to see which is right. To replace %1, answer "
                          "Yes when Read ROM asks about it.")
        .arg(path);
}

// "CRC32 …, SHA-1 …" of the bytes, as the comparison names a file.
QString hashes_of(const Bytes &bytes)
{
    return QStringLiteral("CRC32 %1, SHA-1 %2")
        .arg(crc32_of(bytes), 8, 16, QLatin1Char('0'))
        .arg(hash_hex(bytes, QCryptographicHash::Sha1));
}

// An existing file as the user left it: its bytes, dated long ago so that a write shows.
bool put_old_file(const QString &path, const Bytes &bytes)
{
    if (!write_file(path, bytes))
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(kLongAgo, QFileDevice::FileModificationTime);
}

QDateTime mtime(const QString &path) { return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC(); }

// Everything in the folder, hidden names too: a staged file left behind shows here.
QStringList entries(const QTemporaryDir &dir) { return filetest::entries(dir.path()); }

// A report without its timing, which differs from run to run.
QStringList without_time(QStringList report)
{
    for (int i = report.size() - 1; i >= 0; --i) {
        if (report[i].startsWith(QLatin1String("Time: ")))
            report.removeAt(i);
    }
    return report;
}

} // namespace

class TestE2eRomCompare : public QObject
{
    Q_OBJECT

private slots:
    void theQuestion_data();
    void theQuestion();
    void identical();
    void differs_data();
    void differs();
    void replace();
    void keep_data();
    void keep();
    void unreadableExisting_data();
    void unreadableExisting();
    void notAFile();
};

void TestE2eRomCompare::theQuestion_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("the name chosen whole") << "game.ws";
    QTest::newRow("the name the suffix makes") << "game";
}

// One question, the window's own, whether the dialog or the suffix rule named the file; Return
// takes its default, which compares.
void TestE2eRomCompare::theQuestion()
{
    QFETCH(QString, chosen);
    Session s;
    const Bytes rom = make_rom(0x80000, 81, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    QVERIFY(put_old_file(target, rom));

    FileDialogAnswerer answers({dir.filePath(chosen)});
    answers.answer_questions_with_key(Qt::Key_Return);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(answers.dialogs().size(), std::size_t(1));
    QVERIFY(answers.dialogs()[0].options.testFlag(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(answers.questions().size(), std::size_t(1));
    const SeenQuestion &q = answers.questions()[0];
    QCOMPARE(q.title, QStringLiteral("Replace file?"));
    QCOMPARE(q.text,
             QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(target)));
    QCOMPARE(QSet<QString>(q.buttons.begin(), q.buttons.end()), (QSet<QString>{kCompare, "Yes", "No"}));
    QCOMPARE(q.default_button, kCompare);
    QCOMPARE(q.escape_button, QStringLiteral("No"));
    // Return compared: the file is as it was, and the dump said so.
    QCOMPARE(s.log.results, QList<int>{1});
    QVERIFY(read_file(target) == rom);
    QCOMPARE(mtime(target), kLongAgo);
    QCOMPARE(entries(dir), QStringList{"game.ws"});
    QCOMPARE(s.last_report().last(),
             QStringLiteral("The dump is identical to the existing file %1; nothing was replaced.").arg(target));
}

// A collector's second dump: the same bytes as the first. Nothing on disk changes, and the
// report is the first dump's with the comparison after it.
void TestE2eRomCompare::identical()
{
    Session s;
    const Bytes rom = make_rom(0x100000, 82, 0x01, 0x01, 0x03, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(0x100000);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.wsc"));
    {
        FileDialogAnswerer first({target});
        QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.wait_result());
        QVERIFY(first.questions().empty()); // the name was free
    }
    QCOMPARE(s.log.results, QList<int>{1});
    const QStringList first_report = s.last_report();
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
    f.close();
    s.mark();

    FileDialogAnswerer answers({target});
    answers.answer_questions_with(kCompare);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result(2));

    QCOMPARE(s.log.results, (QList<int>{1, 1}));
    const QStringList report = s.last_report();
    const QString said =
        QStringLiteral("The dump is identical to the existing file %1; nothing was replaced.").arg(target);
    QCOMPARE(without_time(report), without_time(first_report) << said);
    QVERIFY(has_lines(report, digest_lines(rom)));
    QCOMPARE(s.appended(), lines({kReading, target}) + lines(report) + lines_then_separator({">Success!"}));
    QVERIFY(read_file(target) == rom);
    QCOMPARE(mtime(target), kLongAgo);
    QCOMPARE(entries(dir), QStringList{"game.wsc"});
    // The cartridge was read whole a second time.
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdReadRom), 2 * 16);
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(target));
}

void TestE2eRomCompare::differs_data()
{
    QTest::addColumn<int>("flipped");  // the offset of the one byte that differs; -1: none
    QTest::addColumn<int>("length");   // of the existing file; -1: the ROM's
    QTest::addColumn<bool>("old_new"); // a NAME.new from an earlier comparison is there
    QTest::addColumn<int>("at");       // the offset the comparison names
    QTest::newRow("one byte in the middle") << 0x12345 << -1 << false << 0x12345;
    QTest::newRow("the first byte") << 0 << -1 << false << 0;
    QTest::newRow("the footer's last byte") << 0x7FFFF << -1 << false << 0x7FFFF;
    QTest::newRow("the existing file is the first half") << -1 << 0x40000 << false << 0x40000;
    QTest::newRow("the existing file is empty") << -1 << 0 << false << 0;
    QTest::newRow("an older NAME.new stays") << 0x200 << -1 << true << 0x200;
}

// A second dump that differs: the first stays as it was, the second is kept beside it, and the
// console says where they part and both files' hashes. The run is a failure.
void TestE2eRomCompare::differs()
{
    QFETCH(int, flipped);
    QFETCH(int, length);
    QFETCH(bool, old_new);
    QFETCH(int, at);
    Session s;
    const Bytes rom = make_rom(0x80000, 83, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    Bytes old = rom;
    if (flipped >= 0)
        old[std::size_t(flipped)] ^= 0x40;
    if (length >= 0)
        old.resize(std::size_t(length));
    QVERIFY(put_old_file(target, old));
    const Bytes older_new = random_bytes(300, 84);
    if (old_new)
        QVERIFY(write_file(target + QStringLiteral(".new"), older_new));
    const QString kept = target + (old_new ? QStringLiteral(".new2") : QStringLiteral(".new"));

    FileDialogAnswerer answers({target});
    answers.answer_questions_with(kCompare);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.log.results, QList<int>{int(kResultDumpDiffers)});
    const QStringList report = s.last_report();
    const QString said = QStringLiteral("The dump differs from the existing file from offset 0x%1 (%2: %3; the dump: "
                                        "%4). %2 was left as it is; the dump is kept as %5.")
                             .arg(QString::number(at, 16), target, hashes_of(old), hashes_of(rom), kept);
    QCOMPARE(report.last(), said);
    QVERIFY(has_lines(report, digest_lines(rom))); // the report of the new dump, as any dump's
    QCOMPARE(s.appended(),
             lines({kReading, target}) + lines(report) + lines_then_separator({kDiffers, differs_cause(target)}));
    QVERIFY(read_file(target) == old);
    QCOMPARE(mtime(target), kLongAgo);
    QVERIFY(read_file(kept) == rom);
    if (old_new)
        QVERIFY(read_file(target + QStringLiteral(".new")) == older_new);
    QStringList expected{"game.ws", "game.ws.new"};
    if (old_new)
        expected << "game.ws.new2";
    QCOMPARE(entries(dir), expected);
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(target) && !file_is_open(kept));
}

// Yes still replaces the file, whole, with nothing left beside it.
void TestE2eRomCompare::replace()
{
    Session s;
    const Bytes rom = make_rom(0x80000, 85, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    QVERIFY(put_old_file(target, random_bytes(600000, 86))); // longer than the dump: a missed truncation shows

    FileDialogAnswerer answers({target});
    answers.answer_questions_with(QMessageBox::Yes);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(answers.questions().size(), std::size_t(1));
    QCOMPARE(s.log.results, QList<int>{1});
    QVERIFY(read_file(target) == rom);
    QCOMPARE(entries(dir), QStringList{"game.ws"});
    const QStringList report = s.last_report();
    QVERIFY(!report.join('\n').contains(QLatin1String("existing file")));
    QCOMPARE(s.appended(), lines({kReading, target}) + lines(report) + lines_then_separator({">Success!"}));
}

void TestE2eRomCompare::keep_data()
{
    QTest::addColumn<bool>("escape"); // Escape on the question, else its No
    QTest::addColumn<QString>("chosen");
    QTest::newRow("No, the name chosen whole") << false << "game.ws";
    QTest::newRow("No, the name the suffix makes") << false << "game";
    QTest::newRow("Escape") << true << "game.ws";
}

// No (or Escape) ends Read ROM there: no line, no file, and the adapter is not even opened.
void TestE2eRomCompare::keep()
{
    QFETCH(bool, escape);
    QFETCH(QString, chosen);
    Session s;
    sim::adapter().insert_mask_rom(make_rom(0x80000, 87, 0x01, 0x00, 0x02, 0x00), 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    const Bytes old = random_bytes(1000, 88);
    QVERIFY(put_old_file(target, old));

    FileDialogAnswerer answers({dir.filePath(chosen)});
    if (escape)
        answers.answer_questions_with_key(Qt::Key_Escape);
    else
        answers.answer_questions_with(QMessageBox::No);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(answers.questions().size(), std::size_t(1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
    QTest::qWait(20);

    QCOMPARE(s.appended(), QString());
    QVERIFY(read_file(target) == old);
    QCOMPARE(mtime(target), kLongAgo);
    QCOMPARE(entries(dir), QStringList{"game.ws"});
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(sim::adapter().frame_log().empty());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(s.idle());
    QCOMPARE(Access::file_path(*s.gui), target);
}

void TestE2eRomCompare::unreadableExisting_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("larger than any cartridge") << "large";
    QTest::newRow("without read permission") << "no permission";
}

// The existing file cannot be read to compare with: it is left as it is, the dump is kept
// beside it, and the console says both.
void TestE2eRomCompare::unreadableExisting()
{
    QFETCH(QString, what);
    const bool large = what == QLatin1String("large");
    if (!large && !testplatform::kHasPermissions)
        QSKIP(testplatform::kWhy);
    if (!large && testplatform::running_as_root())
        QSKIP("root reads a file without read permission; tst_dump_compare checks it as an ordinary user");
    Session s;
    const Bytes rom = make_rom(0x80000, 89, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    QString problem;
    if (large) {
        QVERIFY(filetest::make_sized_file(target, 0x1000001));
        problem = QStringLiteral("%1 is 16777217 bytes; no cartridge takes more than 16777216 bytes.").arg(target);
    } else {
        QVERIFY(put_old_file(target, rom));
        QVERIFY(QFile::setPermissions(target, QFileDevice::WriteOwner));
        problem = cause::file(target, EACCES);
    }
    const QDateTime before = mtime(target);
    const qint64 size_before = QFileInfo(target).size();

    FileDialogAnswerer answers({target});
    answers.answer_questions_with(kCompare);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.log.results, QList<int>{int(kResultFileRead)});
    const QStringList report = s.last_report();
    QCOMPARE(report.last(), QStringLiteral("%1 exists and cannot be read to compare the dump with it (%2). It was left "
                                           "as it is; the dump is kept as %1.new.")
                                .arg(target, problem));
    QVERIFY(has_lines(report, digest_lines(rom)));
    QCOMPARE(s.appended(),
             lines({kReading, target}) + lines(report) + lines_then_separator({kReadError, kNotComparable}));
    QCOMPARE(mtime(target), before);
    QCOMPARE(QFileInfo(target).size(), size_before);
    QVERIFY(read_file(target + QStringLiteral(".new")) == rom);
    QCOMPARE(entries(dir), (QStringList{"game.ws", "game.ws.new"}));
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

// A folder under the name the suffix makes: there is no file to compare with, so nothing is
// read, as a replacement of it is refused.
void TestE2eRomCompare::notAFile()
{
    Session s;
    sim::adapter().insert_mask_rom(make_rom(0x80000, 90, 0x01, 0x00, 0x02, 0x00), 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    QVERIFY(QDir().mkdir(target));
    QVERIFY(write_file(target + QStringLiteral("/keep"), Bytes{1, 2, 3}));

    FileDialogAnswerer answers({dir.filePath(QStringLiteral("game"))});
    answers.answer_questions_with(kCompare);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(answers.questions().size(), std::size_t(1));
    QCOMPARE(s.log.results, QList<int>{-2});
    QCOMPARE(s.appended(),
             lines({kReading, target}) +
                 lines_then_separator({">Error opening file.",
                                       QStringLiteral("File %1: it is not a regular file (a folder, device or pipe)")
                                           .arg(target)}));
    QVERIFY(s.log.reports.isEmpty());
    QVERIFY(sim::adapter().frame_log().empty());
    QCOMPARE(filetest::entries(target), QStringList{"keep"});
    QCOMPARE(entries(dir), QStringList{"game.ws"});
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

QTEST_MAIN(TestE2eRomCompare)
#include "tst_e2e_rom_compare.moc"
