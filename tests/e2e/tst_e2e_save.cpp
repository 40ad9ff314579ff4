// Read RAM and Write RAM through the window, for every save size the panel offers.
#include "test_platform.h"
#include "e2e_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

const QString kReading = QStringLiteral("Reading data from RAM to file:");
const QString kWriting = QStringLiteral("Writing data to RAM from file:");

const QString kBackingUp = QStringLiteral("Backing up the save memory first to:");
const QString kVerified = QStringLiteral("Verified: read back and compared, every byte matches.");

QString size_line(int n) { return QStringLiteral("Save size: %1B").arg(n); }

// A cartridge with SRAM of `size` bytes holding `contents`, the panel set to SRAM of that size.
void set_up_cart(Session &s, int entry, int size, const Bytes &contents)
{
    sim::adapter().insert_mask_rom(make_rom(0x80000, 99, 0, 0, 2, 0), uint32_t(size));
    sim::adapter().load_sram(contents);
    s.settings()->setSaveSize(entry);
    s.settings()->setRamType(2);
}

// Read RAM into `path` (as chosen, so without a suffix rule at work); the result code.
int read_save(Session &s, const QString &path)
{
    const int before = s.log.results.size();
    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::read_ram_button(*s.gui), Qt::LeftButton);
    if (!s.wait_result(before + 1))
        return -1000;
    return s.log.results.last();
}

int write_save(Session &s, const QString &path)
{
    const int before = s.log.results.size();
    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
    if (!s.wait_result(before + 1))
        return -1000;
    return s.log.results.last();
}

} // namespace

class TestE2eSave : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void readProgress_data();
    void readProgress();
    void readSuffixRule_data();
    void readSuffixRule();
    void writeUsesTheChosenName();
    void badFileSize_data();
    void badFileSize();
    void refusedProfiles_data();
    void refusedProfiles();
    void cancelledDialogs_data();
    void cancelledDialogs();
    void cancelMidWrite();
    void eraseRamOnlyReports();
    void readBackMismatch();
    void backupNeverAgrees();
    void programsOwnFileIsNoOutput();
    void consoleEscapesNames();
    void nameTakenDuringTheRead();
};

// Another program saves a file under the chosen name while Read RAM reads: that file stays as
// it is, the save read is kept beside it, and the console says where.
void TestE2eSave::nameTakenDuringTheRead()
{
    Session s;
    const Bytes sram = random_bytes(32768, 15);
    set_up_cart(s, 2, 32768, sram);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("race.sav"));
    int reads = 0;
    sim::adapter().faults().on_frame = [&](int, uint8_t command, sim::Faults &) {
        if (command == 0x82 && ++reads == 10)
            write_file(path, Bytes{'t', 'h', 'e', 'i', 'r', 's'});
    };
    const int result = read_save(s, path);
    sim::adapter().faults().on_frame = nullptr;
    QVERIFY(result != 1);
    QVERIFY(read_file(path) == (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
    QCOMPARE(read_file(path + QStringLiteral(".new")).size(), std::size_t(32768));
    QVERIFY2(s.console().contains(QStringLiteral("race.sav appeared while the data was read and was left as it is; "
                                                 "the data read is kept as ")
                                  + path + QStringLiteral(".new")),
             qPrintable(s.console()));
}

// A file name that would reorder or drive what shows: the console gives it escaped, and the
// window's own line breaks stay.
void TestE2eSave::consoleEscapesNames()
{
    Session s;
    set_up_cart(s, 2, 32768, random_bytes(32768, 14));
    if (!testplatform::kControlCharactersInNames)
        QSKIP(testplatform::kWhy);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("evil\x1b[2J\u202Evas.sav"));
    QCOMPARE(read_save(s, path), 1);
    const QString console = s.console();
    QVERIFY2(console.contains(QLatin1String("evil\\x1b[2J\\u202evas.sav")), qPrintable(console));
    QVERIFY(!console.contains(QChar(0x1b)) && !console.contains(QChar(0x202E)));
    QVERIFY(console.contains(QLatin1String("Reading data from RAM to file:\n")));
}

// The demo's state file picked as a save's file: refused with the reason, the file as it was,
// nothing read from the cartridge.
void TestE2eSave::programsOwnFileIsNoOutput()
{
    Session s;
    set_up_cart(s, 2, 32768, random_bytes(32768, 12));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.state.sav"));
    QVERIFY(write_file(path, random_bytes(100, 13)));
    const Bytes before = read_file(path);
    s.gui->keep_from_outputs({path});
    QCOMPARE(read_save(s, path), -2); // File open failed
    QVERIFY2(s.console().contains(QLatin1String("the program itself reads and writes it")), qPrintable(s.console()));
    QVERIFY(read_file(path) == before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("demo.state.sav")});
}

void TestE2eSave::roundTrip_data()
{
    QTest::addColumn<int>("entry"); // RAM SIZE box index
    QTest::addColumn<int>("size");
    QTest::newRow("64 Kbit") << 1 << 8192;
    QTest::newRow("256 Kbit") << 2 << 32768;
    QTest::newRow("1 Mbit") << 3 << 131072;
    QTest::newRow("2 Mbit") << 4 << 262144;
    QTest::newRow("4 Mbit") << 5 << 524288;
    QTest::newRow("1 Kbit as SRAM") << 6 << 128;
    QTest::newRow("16 Kbit as SRAM") << 7 << 2048;
    QTest::newRow("8 Kbit as SRAM") << 8 << 1024;
}

// read -> write other data -> read back: each file holds exactly the save memory.
void TestE2eSave::roundTrip()
{
    QFETCH(int, entry);
    QFETCH(int, size);

    Session s;
    const Bytes original = random_bytes(std::size_t(size), uint32_t(size) + 1);
    set_up_cart(s, entry, size, original);
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();
    const QString first = dir.filePath(QStringLiteral("first.sav"));
    const QString incoming = dir.filePath(QStringLiteral("incoming.sav"));
    const QString again = dir.filePath(QStringLiteral("again.sav"));

    // Read.
    {
        FileDialogAnswerer answers({first});
        QTest::mouseClick(Access::read_ram_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.busy());
        QCOMPARE(s.appended(), lines({kReading, first}));
        QVERIFY(s.wait_result());
        QCOMPARE(answers.dialogs().size(), std::size_t(1));
        const SeenFileDialog &d = answers.dialogs()[0];
        QCOMPARE(d.caption, QStringLiteral("Write to file..."));
        QCOMPARE(d.name_filters, QStringList{"WSx Save (*.sav)"});
        QCOMPARE(d.directory, QDir(dir.path()).absolutePath());
        QCOMPARE(d.accept_mode, QFileDialog::AcceptSave);
        QCOMPARE(d.parent, static_cast<QWidget *>(s.gui.get()));
    }
    const QStringList read_report = s.last_report();
    QCOMPARE(s.appended(), lines({kReading, first}) + lines(read_report) + lines_then_separator({">Success!"}));
    QVERIFY(read_file(first) == sram_in_file_order(original));
    QVERIFY(has_lines(read_report, digest_lines(sram_in_file_order(original))));
    QCOMPARE(reported_retries(read_report), 0);
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(first));

    // Write different data.
    const Bytes fresh = random_bytes(std::size_t(size), uint32_t(size) + 2);
    QVERIFY(write_file(incoming, fresh));
    s.mark();
    s.log.progress.clear();
    QString backup;
    {
        FileDialogAnswerer answers({incoming});
        QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.busy());
        backup = backup_path_in(s.appended());
        QVERIFY2(!backup.isEmpty(), qPrintable(s.appended()));
        QCOMPARE(s.appended(), lines({kWriting, incoming, size_line(size), kBackingUp, backup}));
        QVERIFY(s.wait_result(2));
        QCOMPARE(answers.dialogs().size(), std::size_t(1));
        const SeenFileDialog &d = answers.dialogs()[0];
        QCOMPARE(d.caption, QStringLiteral("Read Save from..."));
        QCOMPARE(d.name_filters, QStringList{"WSx save files (*.sav)"});
        QCOMPARE(d.accept_mode, QFileDialog::AcceptOpen);
        QCOMPARE(d.parent, static_cast<QWidget *>(s.gui.get()));
        QVERIFY(answers.other_popups().isEmpty());
    }
    const QStringList write_report = s.last_report();
    QCOMPARE(s.appended(), lines({kWriting, incoming, size_line(size), kBackingUp, backup}) + lines(write_report) +
                               lines_then_separator({">Success!"}));
    QVERIFY(write_report.contains(kVerified));
    QCOMPARE(reported_retries(write_report), -1); // none needed
    QVERIFY(sram_in_file_order(sim::adapter().sram_contents()) == fresh);
    // The backup holds what the save memory held before, as a Read RAM would have saved it.
    QVERIFY(read_file(backup) == sram_in_file_order(original));
    QVERIFY(!file_is_open(backup));
    // Three phases on one bar: the backup (every byte read twice, so half of it), the write
    // and the read-back. The bar never goes back.
    QCOMPARE(s.log.progress.last(), qMakePair(4 * size, 4 * size));
    int before = 0;
    for (const auto &p : s.log.progress) {
        QVERIFY(p.second == 4 * size && p.first >= before && p.first <= 4 * size);
        before = p.first;
    }
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(incoming));

    // Read back.
    QCOMPARE(read_save(s, again), 1);
    QVERIFY(read_file(again) == fresh);
    QCOMPARE(s.log.results, (QList<int>{1, 1, 1}));
}

void TestE2eSave::readProgress_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("steps"); // against the save size, the final full one included
    QList<int> pieces;
    for (int offset = 0; offset < 32768; offset += 512)
        pieces << offset;
    pieces << 32768;
    QTest::newRow("256 Kbit: 512-byte pieces") << 2 << 32768 << pieces;
    QTest::newRow("1 Mbit: whole banks") << 3 << 131072 << QList<int>{65536, 131072, 131072};
}

void TestE2eSave::readProgress()
{
    QFETCH(int, entry);
    QFETCH(int, size);
    QFETCH(QList<int>, steps);

    Session s;
    set_up_cart(s, entry, size, random_bytes(std::size_t(size), 3));
    QTemporaryDir dir;
    QCOMPARE(read_save(s, dir.filePath(QStringLiteral("p.sav"))), 1);

    QList<QPair<int, int>> expected;
    for (int v : steps)
        expected << qMakePair(v, size);
    QCOMPARE(s.log.progress, expected);
}

void TestE2eSave::readSuffixRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("used");
    QTest::newRow("no suffix") << "game" << "game.sav";
    QTest::newRow("upper-case") << "GAME.SAV" << "GAME.SAV";
    QTest::newRow(".sav inside the name") << "old.save.bak" << "old.save.bak";
}

void TestE2eSave::readSuffixRule()
{
    QFETCH(QString, chosen);
    QFETCH(QString, used);

    Session s;
    const Bytes sram = random_bytes(32768, 4);
    set_up_cart(s, 2, 32768, sram);
    QTemporaryDir dir;

    QCOMPARE(read_save(s, dir.filePath(chosen)), 1);
    QCOMPARE(s.appended_without_reports(), lines({kReading, dir.filePath(used)}) + lines_then_separator({">Success!"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{used});
    QVERIFY(read_file(dir.filePath(used)) == sram);
    QCOMPARE(Access::file_path(*s.gui), dir.filePath(used));
    QCOMPARE(Access::last_dir(*s.gui), dir.path());
}

void TestE2eSave::writeUsesTheChosenName()
{
    Session s;
    set_up_cart(s, 2, 32768, random_bytes(32768, 5));
    QTemporaryDir dir;
    const Bytes wanted = random_bytes(32768, 6);
    QVERIFY(write_file(dir.filePath(QStringLiteral("backup")), wanted));
    QVERIFY(write_file(dir.filePath(QStringLiteral("backup.sav")), random_bytes(32768, 7)));

    QCOMPARE(write_save(s, dir.filePath(QStringLiteral("backup"))), 1);
    QCOMPARE(Access::file_path(*s.gui), dir.filePath(QStringLiteral("backup")));
    QVERIFY(sim::adapter().sram_contents() == wanted);
}

void TestE2eSave::badFileSize_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("file_size");
    QTest::newRow("one byte short of 32 KiB") << 2 << 32768 << 32767;
    QTest::newRow("one byte over 32 KiB") << 2 << 32768 << 32769;
    QTest::newRow("empty file for 1 Mbit") << 3 << 131072 << 0;
    QTest::newRow("a bank's worth for 8 KiB") << 1 << 8192 << 65536;
}

void TestE2eSave::badFileSize()
{
    QFETCH(int, entry);
    QFETCH(int, size);
    QFETCH(int, file_size);

    Session s;
    const Bytes sram = random_bytes(std::size_t(size), 8);
    set_up_cart(s, entry, size, sram);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wrong.sav"));
    QVERIFY(write_file(path, random_bytes(std::size_t(file_size), 9)));
    s.mark();

    {
        // Gone before the next click: a spent answerer would cancel the next dialog.
        FileDialogAnswerer answers({path});
        QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
        QTest::qWait(20);
    }

    // The message, then both sizes: the file's and the one RAM SIZE asks for.
    QCOMPARE(s.appended(), lines_then_separator({">Bad file size.", cause::bad_save_size(file_size, size)}));
    QVERIFY(s.log.results.isEmpty()); // the worker never started
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(sim::adapter().sram_contents() == sram);
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());

    // The window is fine afterwards: the same slot with a right-sized file goes through.
    const Bytes good = random_bytes(std::size_t(size), 10);
    QVERIFY(write_file(path, good));
    QCOMPARE(write_save(s, path), 1);
    QVERIFY(sram_in_file_order(sim::adapter().sram_contents()) == good);
}

void TestE2eSave::refusedProfiles_data()
{
    QTest::addColumn<int>("size_entry");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause");
    QTest::newRow("EEPROM") << 2 << 1 << "EEP not support." << cause::kEeprom;
    QTest::newRow("EEPROM 1 Kbit") << 6 << 1 << "EEP not support." << cause::kEeprom;
    QTest::newRow("no type") << 2 << 0 << "Please set RAM TYPE and RAM SIZE." << cause::kRamHint;
    QTest::newRow("no size") << 0 << 2 << "Please set RAM TYPE and RAM SIZE." << cause::kRamHint;
    QTest::newRow("neither") << 0 << 0 << "Please set RAM TYPE and RAM SIZE." << cause::kRamHint;
}

void TestE2eSave::refusedProfiles()
{
    QFETCH(int, size_entry);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, cause);

    for (bool writing : {false, true}) {
        Session s;
        sim::adapter().insert_mask_rom(make_rom(0x80000, 99, 0, 0, 2, 0), 32768);
        s.settings()->setSaveSize(size_entry);
        s.settings()->setRamType(type);

        FileDialogAnswerer answers({});
        QTest::mouseClick(writing ? Access::write_ram_button(*s.gui) : Access::read_ram_button(*s.gui),
                          Qt::LeftButton);
        QTest::qWait(20);

        QCOMPARE(s.appended(), lines({message, cause})); // the refusal and its cause, no separator
        QVERIFY(answers.dialogs().empty());
        QVERIFY(sim::adapter().frame_log().empty());
        QVERIFY(s.idle());
    }
}

void TestE2eSave::cancelledDialogs_data()
{
    QTest::addColumn<bool>("writing");
    QTest::newRow("Read RAM") << false;
    QTest::newRow("Write RAM") << true;
}

void TestE2eSave::cancelledDialogs()
{
    QFETCH(bool, writing);

    Session s;
    set_up_cart(s, 2, 32768, random_bytes(32768, 11));
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();

    FileDialogAnswerer answers({QString()});
    QTest::mouseClick(writing ? Access::write_ram_button(*s.gui) : Access::read_ram_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(int(answers.dialogs().size()), 1);
    QCOMPARE(Access::last_dir(*s.gui), QStringLiteral("."));
    QCOMPARE(s.appended(), QString());
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(s.idle());
}

// Cancel while a 4 Mbit save is written: the run stops after the block in hand, the
// blocks before it are in save memory and the rest is as it was.
void TestE2eSave::cancelMidWrite()
{
    Session s;
    const int size = 524288;
    const Bytes original = random_bytes(std::size_t(size), 12);
    set_up_cart(s, 5, size, original);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.sav"));
    const Bytes fresh = random_bytes(std::size_t(size), 13);
    QVERIFY(write_file(path, fresh));

    sim::adapter().set_line_mode(sim::LineMode::RealTime);
    WriteRamThread *worker = Access::write_ram_thread(*s.gui);
    worker->cancel_flag.store(true); // left over; the run clears it first
    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!worker->cancel_flag.load(), 10000);
    // The backup phase (the first half of the bar) comes first; a few blocks of the write are in.
    QTRY_VERIFY_WITH_TIMEOUT(!s.log.progress.isEmpty() && s.log.progress.last().first >= 2 * size + 3 * kBlockSize,
                             30000);
    QTest::mouseClick(Access::cancel_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    const QString backup = backup_path_in(s.appended());
    QVERIFY(!backup.isEmpty());
    // Where the save memory stands, and how to put the backup back.
    QCOMPARE(s.appended(), lines({kWriting, path, size_line(size), kBackingUp, backup,
                                  "The save memory is partly written. To put the previous save back, use Write RAM "
                                  "with the backup " + backup + "."}) +
                               lines_then_separator({">Canceled."}));
    QCOMPARE(s.log.results, QList<int>{15});
    QVERIFY(read_file(backup) == sram_in_file_order(original)); // complete, so it is kept
    // Progress is reported before each block counts; the last report is the block the run stopped after.
    QCOMPARE(s.log.progress.last().second, 4 * size);
    const int sent = s.log.progress.last().first - 2 * size + kBlockSize;
    QVERIFY2(sent < size, "the whole save went through before the cancel");
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdWriteRam), sent / kBlockSize);
    Bytes expected = sram_in_file_order(original);
    std::copy(fresh.begin(), fresh.begin() + sent, expected.begin());
    QVERIFY(sram_in_file_order(sim::adapter().sram_contents()) == expected);
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
}

// The slot without a button: one console entry, nothing sent, nothing else changed.
void TestE2eSave::eraseRamOnlyReports()
{
    Session s;
    const Bytes sram = random_bytes(32768, 14);
    set_up_cart(s, 2, 32768, sram);

    s.gui->erase_ram();

    QCOMPARE(s.appended(), lines({"Not supported!", "0"}));
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(sim::adapter().sram_contents() == sram);
    QVERIFY(s.idle());
}

// The read-back of a Write RAM sees a byte that is not what was written (its reply is
// corrupted on the line): -21 naming the first differing offset; the backup stays.
void TestE2eSave::readBackMismatch()
{
    Session s;
    const int size = 32768;
    const Bytes original = random_bytes(std::size_t(size), 15);
    set_up_cart(s, 2, size, original);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sav"));
    const Bytes fresh = random_bytes(std::size_t(size), 16);
    QVERIFY(write_file(path, fresh));
    // A 32 KiB save: cart_init, its bank, the backup's two reads of 64 pieces of 512 bytes,
    // the bank again, 256 blocks, the bank again, then the read-back pieces: corrupt the
    // third of those.
    const int frame = 1 + 1 + 2 * 64 + 1 + 256 + 1 + 3;
    sim::adapter().faults().corrupt_reply_at_frame = frame;

    QCOMPARE(write_save(s, path), -21);
    const auto log = sim::adapter().frame_log();
    QCOMPARE(log[std::size_t(frame - 1)].command, kCmdReadRam);
    QCOMPARE(log[std::size_t(frame - 1)].address, kSaveWindow + 2 * 512u);
    const QStringList report = s.last_report();
    const int offset = 2 * 512;
    const QString first_difference = QStringLiteral("First difference at file offset 0x%1: expected 0x%2, read 0x%3.")
                                         .arg(QString::number(offset, 16).toUpper().rightJustified(6, '0'))
                                         .arg(QString::number(fresh[offset], 16).toUpper().rightJustified(2, '0'))
                                         .arg(QString::number(fresh[offset] ^ 0xFF, 16).toUpper().rightJustified(2, '0'));
    QVERIFY2(report.contains(first_difference), qPrintable(report.join('\n')));
    QVERIFY(!report.contains(kVerified));
    const QString backup = backup_path_in(s.appended());
    QCOMPARE(s.appended(), lines({kWriting, path, size_line(size), kBackingUp, backup}) + lines(report) +
                               lines_then_separator({">Verification failed: the cartridge does not hold what was "
                                                     "written."}));
    QVERIFY(read_file(backup) == original);
    // The cartridge itself took the write; only its reply on the line was wrong.
    QVERIFY(sim::adapter().sram_contents() == fresh);
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

// A save byte that reads differently every time (a dirty contact): the backup's reads never
// agree, so the run ends with -22 before the first block, says why, and leaves no backup
// file that could pass for a good one.
void TestE2eSave::backupNeverAgrees()
{
    Session s;
    const int size = 32768;
    const Bytes original = random_bytes(std::size_t(size), 17);
    set_up_cart(s, 2, size, original);
    sim::adapter().faults().unstable_save_offset = 4321;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sav"));
    QVERIFY(write_file(path, random_bytes(std::size_t(size), 18)));

    QCOMPARE(write_save(s, path), -22);
    const QString backup = backup_path_in(s.appended());
    QVERIFY(!backup.isEmpty());
    const QStringList report = s.last_report();
    QCOMPARE(report, QStringList{QStringLiteral("Backup: the save memory never read the same twice in a row; clean "
                                                "the cartridge contacts and try again.")});
    QCOMPARE(s.appended(), lines({kWriting, path, size_line(size), kBackingUp, backup}) + lines(report) +
                               lines_then_separator({">Could not back up the save memory: nothing was written to the "
                                                     "cartridge."}));
    QVERIFY(sim::adapter().sram_contents() == original);
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdWriteRam), 0);
    QVERIFY(!QFileInfo::exists(backup));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
}

QTEST_MAIN(TestE2eSave)
#include "tst_e2e_save.moc"
