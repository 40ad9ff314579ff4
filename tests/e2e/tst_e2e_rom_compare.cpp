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

// A window on a cartridge of `size` bytes set up to be dumped into the folder `dir`, where
// game.ws (`target`) is the name the tests put something under first.
struct Redump {
    Session s;
    QTemporaryDir dir;
    Bytes rom;
    QString target;

    explicit Redump(uint32_t seed, int size = 0x80000)
        : rom(make_rom(std::size_t(size), seed, 0x01, 0x00, size == 0x80000 ? 0x02 : 0x03, 0x00)),
          target(dir.filePath(QStringLiteral("game.ws")))
    {
        sim::adapter().insert_mask_rom(rom, 0);
        s.settings()->setRomSize(size);
    }
    // Clicks Read ROM and waits for the `count`-th result; the caller's FileDialogAnswerer
    // types the name and answers the question.
    bool read_rom(int count = 1)
    {
        QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
        return s.wait_result(count);
    }
    // The window is as before the click: idle, the bar reset, the adapter closed, no file held.
    bool settled()
    {
        return s.idle() && s.bar_reset() && sim::adapter().open_handles() == 0 && !file_is_open(target);
    }
};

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
    Redump r(81);
    QVERIFY(put_old_file(r.target, r.rom));

    FileDialogAnswerer answers({r.dir.filePath(chosen)});
    answers.answer_questions_with_key(Qt::Key_Return);
    QVERIFY(r.read_rom());

    QCOMPARE(answers.dialogs().size(), std::size_t(1));
    QVERIFY(answers.dialogs()[0].options.testFlag(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(answers.questions().size(), std::size_t(1));
    const SeenQuestion &q = answers.questions()[0];
    QCOMPARE(q.title, QStringLiteral("Replace file?"));
    QCOMPARE(q.text,
             QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(r.target)));
    QCOMPARE(QSet<QString>(q.buttons.begin(), q.buttons.end()), (QSet<QString>{kCompare, "Yes", "No"}));
    QCOMPARE(q.default_button, kCompare);
    QCOMPARE(q.escape_button, QStringLiteral("No"));
    // Return compared: the file is as it was, and the dump said so.
    QCOMPARE(r.s.log.results, QList<int>{1});
    QVERIFY(read_file(r.target) == r.rom);
    QCOMPARE(mtime(r.target), kLongAgo);
    QCOMPARE(entries(r.dir), QStringList{"game.ws"});
    QCOMPARE(r.s.last_report().last(),
             QStringLiteral("The dump is identical to the existing file %1; nothing was replaced.").arg(r.target));
}

// A collector's second dump: the same bytes as the first. Nothing on disk changes, and the
// report is the first dump's with the comparison after it.
void TestE2eRomCompare::identical()
{
    Redump r(82, 0x100000);
    {
        FileDialogAnswerer first({r.target});
        QVERIFY(r.read_rom());
        QVERIFY(first.questions().empty()); // the name was free
    }
    QCOMPARE(r.s.log.results, QList<int>{1});
    const QStringList first_report = r.s.last_report();
    QFile f(r.target);
    QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
    f.close();
    r.s.mark();

    FileDialogAnswerer answers({r.target});
    answers.answer_questions_with(kCompare);
    QVERIFY(r.read_rom(2));

    QCOMPARE(r.s.log.results, (QList<int>{1, 1}));
    const QStringList report = r.s.last_report();
    const QString said =
        QStringLiteral("The dump is identical to the existing file %1; nothing was replaced.").arg(r.target);
    QCOMPARE(without_time(report), without_time(first_report) << said);
    QVERIFY(has_lines(report, digest_lines(r.rom)));
    QCOMPARE(r.s.appended(), lines({kReading, r.target}) + lines(report) + lines_then_separator({">Success!"}));
    QVERIFY(read_file(r.target) == r.rom);
    QCOMPARE(mtime(r.target), kLongAgo);
    QCOMPARE(entries(r.dir), QStringList{"game.ws"});
    // The cartridge was read whole a second time.
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdReadRom), 2 * 16);
    QVERIFY(r.settled());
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
    Redump r(83);
    Bytes old = r.rom;
    if (flipped >= 0)
        old[std::size_t(flipped)] ^= 0x40;
    if (length >= 0)
        old.resize(std::size_t(length));
    QVERIFY(put_old_file(r.target, old));
    const Bytes older_new = random_bytes(300, 84);
    if (old_new)
        QVERIFY(write_file(r.target + QStringLiteral(".new"), older_new));
    const QString kept = r.target + (old_new ? QStringLiteral(".new2") : QStringLiteral(".new"));

    FileDialogAnswerer answers({r.target});
    answers.answer_questions_with(kCompare);
    QVERIFY(r.read_rom());

    QCOMPARE(r.s.log.results, QList<int>{int(kResultDumpDiffers)});
    const QStringList report = r.s.last_report();
    const QString said = QStringLiteral("The dump differs from the existing file from offset 0x%1 (%2: %3; the dump: "
                                        "%4). %2 was left as it is; the dump is kept as %5.")
                             .arg(QString::number(at, 16), r.target, hashes_of(old), hashes_of(r.rom), kept);
    QCOMPARE(report.last(), said);
    QVERIFY(has_lines(report, digest_lines(r.rom))); // the report of the new dump, as any dump's
    QCOMPARE(r.s.appended(),
             lines({kReading, r.target}) + lines(report) + lines_then_separator({kDiffers, differs_cause(r.target)}));
    QVERIFY(read_file(r.target) == old);
    QCOMPARE(mtime(r.target), kLongAgo);
    QVERIFY(read_file(kept) == r.rom);
    if (old_new)
        QVERIFY(read_file(r.target + QStringLiteral(".new")) == older_new);
    QStringList expected{"game.ws", "game.ws.new"};
    if (old_new)
        expected << "game.ws.new2";
    QCOMPARE(entries(r.dir), expected);
    QVERIFY(r.settled());
    QVERIFY(!file_is_open(kept));
}

// Yes still replaces the file, whole, with nothing left beside it.
void TestE2eRomCompare::replace()
{
    Redump r(85);
    QVERIFY(put_old_file(r.target, random_bytes(600000, 86))); // longer than the dump: a missed truncation shows

    FileDialogAnswerer answers({r.target});
    answers.answer_questions_with(QMessageBox::Yes);
    QVERIFY(r.read_rom());

    QCOMPARE(answers.questions().size(), std::size_t(1));
    QCOMPARE(r.s.log.results, QList<int>{1});
    QVERIFY(read_file(r.target) == r.rom);
    QCOMPARE(entries(r.dir), QStringList{"game.ws"});
    const QStringList report = r.s.last_report();
    QVERIFY(!report.join('\n').contains(QLatin1String("existing file")));
    QCOMPARE(r.s.appended(), lines({kReading, r.target}) + lines(report) + lines_then_separator({">Success!"}));
    QVERIFY(r.settled());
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
    Redump r(87);
    const Bytes old = random_bytes(1000, 88);
    QVERIFY(put_old_file(r.target, old));

    FileDialogAnswerer answers({r.dir.filePath(chosen)});
    if (escape)
        answers.answer_questions_with_key(Qt::Key_Escape);
    else
        answers.answer_questions_with(QMessageBox::No);
    QTest::mouseClick(Access::read_rom_button(*r.s.gui), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(answers.questions().size(), std::size_t(1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
    QTest::qWait(20);

    QCOMPARE(r.s.appended(), QString());
    QVERIFY(read_file(r.target) == old);
    QCOMPARE(mtime(r.target), kLongAgo);
    QCOMPARE(entries(r.dir), QStringList{"game.ws"});
    QVERIFY(r.s.log.results.isEmpty());
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(r.settled());
    QCOMPARE(Access::file_path(*r.s.gui), r.target);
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
    Redump r(89);
    QString problem;
    if (large) {
        QVERIFY(filetest::make_sized_file(r.target, 0x1000001));
        problem = QStringLiteral("%1 is 16777217 bytes; no cartridge takes more than 16777216 bytes.").arg(r.target);
    } else {
        QVERIFY(put_old_file(r.target, r.rom));
        QVERIFY(QFile::setPermissions(r.target, QFileDevice::WriteOwner));
        problem = cause::file(r.target, EACCES);
    }
    const QDateTime before = mtime(r.target);
    const qint64 size_before = QFileInfo(r.target).size();

    FileDialogAnswerer answers({r.target});
    answers.answer_questions_with(kCompare);
    QVERIFY(r.read_rom());

    QCOMPARE(r.s.log.results, QList<int>{int(kResultFileRead)});
    const QStringList report = r.s.last_report();
    QCOMPARE(report.last(), QStringLiteral("%1 exists and cannot be read to compare the dump with it (%2). It was left "
                                           "as it is; the dump is kept as %1.new.")
                                .arg(r.target, problem));
    QVERIFY(has_lines(report, digest_lines(r.rom)));
    QCOMPARE(r.s.appended(),
             lines({kReading, r.target}) + lines(report) + lines_then_separator({kReadError, kNotComparable}));
    QCOMPARE(mtime(r.target), before);
    QCOMPARE(QFileInfo(r.target).size(), size_before);
    QVERIFY(read_file(r.target + QStringLiteral(".new")) == r.rom);
    QCOMPARE(entries(r.dir), (QStringList{"game.ws", "game.ws.new"}));
    QVERIFY(r.settled());
}

// A folder under the name the suffix makes: there is no file to compare with, so nothing is
// read, as a replacement of it is refused.
void TestE2eRomCompare::notAFile()
{
    Redump r(90);
    QVERIFY(QDir().mkdir(r.target));
    QVERIFY(write_file(r.target + QStringLiteral("/keep"), Bytes{1, 2, 3}));

    FileDialogAnswerer answers({r.dir.filePath(QStringLiteral("game"))});
    answers.answer_questions_with(kCompare);
    QVERIFY(r.read_rom());

    QCOMPARE(answers.questions().size(), std::size_t(1));
    QCOMPARE(r.s.log.results, QList<int>{-2});
    QCOMPARE(r.s.appended(),
             lines({kReading, r.target}) +
                 lines_then_separator({">Error opening file.",
                                       QStringLiteral("File %1: it is not a regular file (a folder, device or pipe)")
                                           .arg(r.target)}));
    QVERIFY(r.s.log.reports.isEmpty());
    QVERIFY(sim::adapter().frame_log().empty());
    QCOMPARE(filetest::entries(r.target), QStringList{"keep"});
    QCOMPARE(entries(r.dir), QStringList{"game.ws"});
    QVERIFY(r.settled());
}

QTEST_MAIN(TestE2eRomCompare)
#include "tst_e2e_rom_compare.moc"
