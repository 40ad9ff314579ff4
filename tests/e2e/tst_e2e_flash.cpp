// Erase FLASH and Write FLASH through the window, for every flash model.
#include "e2e_fixture.h"
#include "flash_frames.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace e2e;

using flashframes::blocks_to_send;

namespace {

// Runs the erase and write buttons of the real window against an emulated cartridge adapter and
// checks what comes out at both ends. Each test builds a Session, puts a cartridge or a fault into
// the adapter, clicks a button, then compares the text added to the window with the frames the
// adapter logged and the bytes left in its flash. Modal windows would block the click, so an
// object that answers them has to exist before the button is pressed. Accepted runs finish in a
// worker and are awaited through wait_result(), while refusals yield no result and are checked by
// its absence. The tests share the one emulated adapter and also check that no handle to it stays
// open.
const QString kErasing = QStringLiteral("Erasing flash cartridge, please wait......");
const QString kWriting = QStringLiteral("Write flash from file:");
const QString kNoFlash = QStringLiteral("Can not fount a flash cart!");
const QString kNotSupported = QStringLiteral("Can not fount a support flash cart!");
const QString kNotEmpty = QStringLiteral("Flash cartridge is not empty,Please erase first!");
const QString kVerified = QStringLiteral("Verified: read back and compared, every byte matches.");
const QString kNoDevice = QStringLiteral(">Error opening device.");

// Both markers are negative so that they cannot collide with a row number of sim::kFlashChips,
// which starts at 0.
constexpr int kChipOtherC2 = -1; // a Macronix chip with a device code the table does not list
constexpr int kChipUnknown = -2; // a chip of no known maker

// Takes a row of sim::kFlashChips or one of the two negative markers. The row is not
// range-checked, so a value past the end of the table must not reach this function.
void insert_chip(int chip)
{
    if (chip >= 0) {
        sim::adapter().insert_flash(sim::kFlashChips[chip], 0);
    } else if (chip == kChipOtherC2) {
        // The size goes with the id: 0x800000 bytes is 8 MiB, or 64 Mbit.
        const uint8_t id[4] = {0xC2, 0xC2, 0x33, 0x33};
        sim::adapter().insert_flash_with_id(id, 0x800000, 0);
    } else {
        // This chip has 0x80000 bytes, or 4 Mbit, just enough for the images that most tests here
        // use.
        const uint8_t id[4] = {0x01, 0x01, 0x02, 0x02};
        sim::adapter().insert_flash_with_id(id, 0x80000, 0);
    }
}

// A 4 Mbit image whose second bank is all 0xFF (blocks that are never sent).
Bytes homebrew_image(uint32_t seed)
{
    Bytes image = make_rom(0x80000, seed, 0x00, 0x01, 0x02, 0x00);
    // Fills the half-open range from one bank to two banks, so the bank before it and the banks
    // after it keep their generated data.
    std::fill(image.begin() + kBank, image.begin() + 2 * kBank, uint8_t(0xFF));
    // The fill changed the contents, so the checksum has to be computed again here. Stored any
    // earlier it would no longer match the image, and the tests expect the window to report a good
    // checksum.
    set_stored_checksum(image, rom_checksum(image));
    return image;
}

// An empty buffer also gives true, because all_of holds for an empty range. The result therefore
// means something only while a flash cartridge is inserted.
bool all_erased(const Bytes &b)
{
    return std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0xFF; });
}

// The cartridge's flash array: `image` at its top, 0xFF below.
bool flash_holds(const Bytes &image)
{
    // On a 32 Mbit chip (0x400000 bytes) a 0x80000-byte image has to start at 0x380000, and
    // everything below that must still be erased.
    const Bytes flash = sim::adapter().rom_contents();
    // This has to come before the subtraction below, which would otherwise step in front of the
    // start of the array.
    if (flash.size() < image.size())
        return false;
    const auto top = flash.end() - long(image.size());
    return std::equal(image.begin(), image.end(), top) &&
           std::all_of(flash.begin(), top, [](uint8_t x) { return x == 0xFF; });
}

// Adds up both program commands, so a result of 0 proves that no block was sent in either form,
// whatever the chip.
int program_frames()
{
    const auto log = sim::adapter().frame_log();
    return count_frames(log, kCmdProgramBlock) + count_frames(log, kCmdProgramBlockAlt);
}

} // namespace

// Qt Test finds the tests through the private slots and runs a slot once for each row that the
// slot of the same name with "_data" supplies. A renamed test needs its data slot renamed with it.
class TestE2eFlash : public QObject
{
    Q_OBJECT

private slots:
    void eraseThenProgram_data();
    void eraseThenProgram();
    void eraseUnrecognisedChip_data();
    void eraseUnrecognisedChip();
    void writeRefusesNonBlankCart();
    void writeRefusesUnsupportedCart_data();
    void writeRefusesUnsupportedCart();
    void oversizeImage();
    void cancelDuringProgramming();
    void writeOpensTheChosenNameUnchanged();
    void writeDialogCancelled();
    void withoutAdapter_data();
    void withoutAdapter();
    void probeGetsNoAnswer_data();
    void probeGetsNoAnswer();
    void verificationFails();
};

// The chip column is passed to insert_chip(), and alt tells which of the two program commands must
// carry all the blocks. The values streamed into a row must match the columns in order and in
// type.
void TestE2eFlash::eraseThenProgram_data()
{
    QTest::addColumn<int>("chip");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("warned"); // erase writes the unrecognised-chip line first
    QTest::newRow("Cindra 4Mbit") << 0 << false << false;
    QTest::newRow("Pellaxa 64Mbit (alternative command)") << 1 << true << false;
    QTest::newRow("Pellaxa V3 32Mbit") << 2 << false << false;
    QTest::newRow("Pellaxa V3 Demo 32Mbit") << 3 << false << false;
    // Erase does not recognise this id and warns, yet the write that follows is expected to accept
    // the chip and to use the ordinary program command.
    QTest::newRow("C2 C2 with another device code") << int(kChipOtherC2) << false << true;
}

// Follows one cartridge through its whole life in a single session: erased, programmed, verified
// and dumped again. Each stage relies on the state the one before it left, so the stages cannot be
// reordered.
void TestE2eFlash::eraseThenProgram()
{
    QFETCH(int, chip);
    QFETCH(bool, alt);
    QFETCH(bool, warned);

    Session s;
    insert_chip(chip);
    // Without old data on the chip, the check for an erased array would pass even if the erase did
    // nothing.
    sim::adapter().load_flash(make_rom(0x80000, 40, 0x01, 0x00, 0x02, 0x00)); // an old game on it
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();

    // Erase (the question before it answered Yes).
    MessageBoxAnswerer confirm(QMessageBox::Yes);
    QTest::mouseClick(Access::erase_flash_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.busy());
    const QStringList erase_lines = warned ? QStringList{kNoFlash, kErasing} : QStringList{kErasing};
    // The worker is still running here, so only the lines written at the start may be present.
    // appended() keeps collecting, which is why the later comparison repeats these lines before
    // the result.
    QCOMPARE(s.appended(), lines(erase_lines));
    QVERIFY(s.wait_result());
    QCOMPARE(s.appended(), lines(erase_lines) + lines_then_separator({">Success!"}));
    QVERIFY(all_erased(sim::adapter().rom_contents()));
    // Erase progress ends at 100 of 100, whereas the write further down counts in bytes.
    QCOMPARE(s.log.progress.last(), qMakePair(100, 100));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);

    // Program.
    const Bytes image = homebrew_image(41);
    const QString path = dir.filePath(QStringLiteral("homebrew.ws"));
    QVERIFY(write_file(path, image));
    // The erase left frames, progress and text behind. They are dropped here so that the counts
    // and comparisons below cover the write alone.
    sim::adapter().clear_frame_log();
    s.log.progress.clear();
    s.mark();
    {
        // The inner block ends the life of this answerer before another one is created for the
        // dump. References into its list of dialogs, such as d, must stay inside the block too.
        FileDialogAnswerer answers({path});
        QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.busy());
        QCOMPARE(s.appended(), lines({kWriting, path, image_checksum_ok_line(image)}));
        // The list of results was not cleared, so the erase is the first entry and the write has
        // to be awaited as the second.
        QVERIFY(s.wait_result(2));
        QCOMPARE(answers.dialogs().size(), std::size_t(1));
        const SeenFileDialog &d = answers.dialogs()[0];
        QCOMPARE(d.caption, QStringLiteral("Open ROM ..."));
        QCOMPARE(d.name_filters, QStringList{"WSx ROM files (*.ws *.wsc)"});
        QCOMPARE(d.directory, QDir(dir.path()).absolutePath());
        QCOMPARE(d.accept_mode, QFileDialog::AcceptOpen);
        QCOMPARE(d.options, QFileDialog::Options());
        QCOMPARE(d.parent, static_cast<QWidget *>(s.gui.get()));
        QVERIFY(answers.other_popups().isEmpty());
    }
    // The report is taken from the session and put back into the expected text, which checks its
    // position in the log. What it says is checked separately below.
    const QStringList report = s.last_report();
    QCOMPARE(s.appended(), lines({kWriting, path, image_checksum_ok_line(image)}) + lines(report) +
                               lines_then_separator({">Success!"}));
    QVERIFY(report.contains(kVerified));
    QCOMPARE(reported_retries(report), -1);
    QCOMPARE(s.log.results, (QList<int>{1, 1}));
    QVERIFY(flash_holds(image));
    const auto log = sim::adapter().frame_log();
    // The second bank of the image is all 0xFF and adds nothing to the expected number, so a write
    // that sent blank blocks as well would fail here.
    QCOMPARE(count_frames(log, alt ? kCmdProgramBlockAlt : kCmdProgramBlock), blocks_to_send(image));
    QCOMPARE(count_frames(log, alt ? kCmdProgramBlock : kCmdProgramBlockAlt), 0);
    // The read-back: every bank of the image once through the ROM window, after the last block.
    QCOMPARE(count_frames(log, kCmdReadRom), 1 + 8); // the probe's tail read, then eight banks
    // The image has eight banks and sits at the top of the chip, so its banks are numbered 256 - 8
    // = 248 up to 255. Counting from the top makes the list the same for every chip size in the
    // rows.
    QVERIFY(register_writes(log, kRegRomBank0) == (std::vector<int>{0, 248, 249, 250, 251, 252, 253, 254, 255}));
    // Finds the position of the last program frame. The slice that starts there must contain eight
    // reads while the whole log has nine, which proves that the read-back did not begin before
    // programming had ended.
    int last_block = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].command == kCmdProgramBlock || log[i].command == kCmdProgramBlockAlt)
            last_block = int(i);
    QCOMPARE(count_frames(std::vector<sim::FrameRecord>(log.begin() + last_block, log.end()), kCmdReadRom), 8);
    // Both phases on one bar: programming over the first half, the read-back over the second.
    QCOMPARE(s.log.progress.first(), qMakePair(0, 2 * 0x80000));
    QVERIFY(s.log.progress.contains(qMakePair(2 * 0x80000, 2 * 0x80000)));
    QCOMPARE(s.log.progress.last(), qMakePair(2 * 0x80000, 2 * 0x80000)); // done, in bytes
    QCOMPARE(Access::last_dir(*s.gui), dir.path());
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));

    // And what a dump of the cartridge now gives back.
    s.settings()->setRomSize(1);
    const QString dump = dir.filePath(QStringLiteral("check.ws"));
    FileDialogAnswerer answers({dump});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result(3));
    QVERIFY(read_file(dump) == image);
}

// The value 99 stands for no cartridge at all. The test catches it before insert_chip() is called,
// since it is not a usable row number.
void TestE2eFlash::eraseUnrecognisedChip_data()
{
    QTest::addColumn<int>("chip");
    QTest::newRow("unknown maker") << int(kChipUnknown);
    QTest::newRow("empty slot") << 99;
}

// The warning is only a warning: the erase is sent all the same.
void TestE2eFlash::eraseUnrecognisedChip()
{
    QFETCH(int, chip);

    Session s;
    const bool has_flash = chip != 99;
    if (has_flash) {
        insert_chip(chip);
        sim::adapter().load_flash(make_rom(0x80000, 42, 0x01, 0x00, 0x02, 0x00));
    } else {
        sim::adapter().remove_cartridge();
    }

    MessageBoxAnswerer confirm(QMessageBox::Yes); // the erase question
    QTest::mouseClick(Access::erase_flash_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    // The same text is expected for an empty slot, so success here means that the adapter
    // completed the command, not that a chip was erased.
    QCOMPARE(s.appended(), lines({kNoFlash, kErasing}) + lines_then_separator({">Success!"}));
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdEraseFlash), 1);
    // With the slot empty there is no flash array to look at, so the contents are checked only
    // when a chip is present.
    if (has_flash)
        QVERIFY(all_erased(sim::adapter().rom_contents()));
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eFlash::writeRefusesNonBlankCart()
{
    Session s;
    insert_chip(2);
    const Bytes old = make_rom(0x80000, 43, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().load_flash(old);

    // The question that follows (erase the image's sectors?) answered with its refusal.
    FileDialogAnswerer answers({});
    answers.answer_questions_with(QMessageBox::No);
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(s.appended(), lines({kNotEmpty})); // one line, no separator
    QCOMPARE(answers.other_popups().size(), 1);
    QVERIFY(answers.dialogs().empty());
    QCOMPARE(program_frames(), 0);
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdEraseFlash), 0);
    QVERIFY(flash_holds(old));
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eFlash::writeRefusesUnsupportedCart_data()
{
    QTest::addColumn<int>("cart"); // 0 mask ROM, 1 empty slot, 2 unknown flash chip
    QTest::newRow("mask ROM") << 0;
    QTest::newRow("empty slot") << 1;
    QTest::newRow("unknown flash chip") << 2;
}

// All three carts must give the same message. The mask ROM holds data, so its row also shows that
// the type of the cartridge is judged before the question whether it is empty.
void TestE2eFlash::writeRefusesUnsupportedCart()
{
    QFETCH(int, cart);

    Session s;
    if (cart == 0)
        sim::adapter().insert_mask_rom(make_rom(0x80000, 44, 0, 0, 2, 0), 0);
    else if (cart == 1)
        sim::adapter().remove_cartridge();
    else
        insert_chip(kChipUnknown);

    FileDialogAnswerer answers({});
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(s.appended(), lines({kNotSupported}));
    QVERIFY(answers.dialogs().empty());
    QCOMPARE(program_frames(), 0);
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eFlash::oversizeImage()
{
    Session s;
    insert_chip(0); // 4 Mbit
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.wsc"));
    // 0x100000 bytes is 8 Mbit, twice what the inserted chip can hold.
    QVERIFY(write_file(path, make_rom(0x100000, 45, 0, 1, 3, 0)));

    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);

    // Refused before any port is opened for the run: the message, then the image's size and
    // what the 4 Mbit chip holds.
    QCOMPARE(s.appended(), lines_then_separator({">Error opening file.",
                                                 cause::image_too_large(0x100000, "Cindra (4Mbit)", 0x80000)}));
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.log.reports.isEmpty());
    QCOMPARE(program_frames(), 0);
    QVERIFY(all_erased(sim::adapter().rom_contents()));
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
}

void TestE2eFlash::cancelDuringProgramming()
{
    Session s;
    insert_chip(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ws"));
    const Bytes image = make_rom(0x80000, 46, 0, 1, 2, 0); // no all-0xFF block: every block is sent
    QVERIFY(write_file(path, image));

    // At real-time line speed the transfer takes long enough for the cancel button to be pressed
    // while blocks are still going out.
    sim::adapter().set_line_mode(sim::LineMode::RealTime);
    WriteFlashThread *worker = Access::write_flash_thread(*s.gui);
    worker->cancel_flag.store(true); // left over; the run clears it first
    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    // The click on Cancel must wait until the run has cleared the old flag, or the start of the
    // run could wipe out the new request. Waiting for three progress steps then makes sure that
    // programming is under way.
    QTRY_VERIFY_WITH_TIMEOUT(!worker->cancel_flag.load(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(s.log.progress.size() >= 3, 10000);
    QTest::mouseClick(Access::cancel_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.appended(), lines({kWriting, path, image_checksum_ok_line(image),
                                  "The flash chip is partly programmed: erase it and program it again."}) +
                               lines_then_separator({">Canceled."}));
    // Progress gives the offset of a block before that block is sent, so the block at the last
    // reported offset has gone out too. If the last offset is 3 * kBlockSize, four blocks are on
    // the chip.
    const int sent = s.log.progress.last().first + kBlockSize;
    QVERIFY2(sent < int(image.size()), "the whole image went through before the cancel");
    // The division gives the exact number of frames only because this image has no blank block
    // that would be skipped.
    QCOMPARE(program_frames(), sent / kBlockSize);
    // Builds what a half-finished write leaves behind: the image up to the last block sent, and
    // erased bytes from there on.
    Bytes expected(image.size(), 0xFF);
    std::copy(image.begin(), image.begin() + sent, expected.begin());
    QVERIFY(flash_holds(expected));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
}

// The image is opened under the name the user picked, even without ".ws" in it,
// and not under that name with ".ws" added.
void TestE2eFlash::writeOpensTheChosenNameUnchanged()
{
    Session s;
    insert_chip(2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("homebrew.bin"));
    const Bytes image = homebrew_image(47);
    QVERIFY(write_file(path, image));
    // A decoy with other contents. If the suffix were added to the chosen name, this file would
    // open without an error, and only the path, the checksum line and the flash contents would
    // give it away.
    QVERIFY(write_file(path + QStringLiteral(".ws"), make_rom(0x80000, 48, 0, 0, 2, 0)));

    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.appended_without_reports(),
             lines({kWriting, path, image_checksum_ok_line(image)}) + lines_then_separator({">Success!"}));
    QCOMPARE(Access::file_path(*s.gui), path);
    QVERIFY(flash_holds(image));
}

void TestE2eFlash::writeDialogCancelled()
{
    Session s;
    insert_chip(0);
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();

    // A null string as the answer stands for a user who dismisses the dialog. The chip is blank
    // and supported, so the write does get as far as asking for a file.
    FileDialogAnswerer answers({QString()});
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(int(answers.dialogs().size()), 1);
    // The directory set above does not survive a cancelled dialog: the remembered one becomes ".".
    QCOMPARE(Access::last_dir(*s.gui), QStringLiteral("."));
    QCOMPARE(s.appended(), QString());
    QCOMPARE(program_frames(), 0);
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

// One column picks the button, so that both operations go through the same checks. The probe test
// below uses these rows as well.
void TestE2eFlash::withoutAdapter_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("Erase FLASH") << false;
    QTest::newRow("Write FLASH") << true;
}

// Nothing answered, so nothing is claimed about the cartridge: no "Can not fount" line,
// no file dialog, no erase question, and the operation stops with the open failure and
// its cause (the device list is empty).
void TestE2eFlash::withoutAdapter()
{
    QFETCH(bool, write);

    Session s;
    sim::adapter().faults().no_adapter = true;

    // This object also notes popups that are not file dialogs, which is how an erase question
    // shown too early would be found.
    FileDialogAnswerer answers({});
    QTest::mouseClick(write ? Access::write_flash_button(*s.gui) : Access::erase_flash_button(*s.gui),
                      Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(s.appended(), lines_then_separator({kNoDevice, cause::kNoAdapter}));
    QVERIFY(answers.dialogs().empty());
    QVERIFY2(answers.other_popups().isEmpty(), qPrintable(answers.other_popups().join(QLatin1Char('|'))));
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eFlash::probeGetsNoAnswer_data() { withoutAdapter_data(); }

// The adapter opens but never answers (the acknowledgement of the probe's first frame is
// lost): the probe gives up at once instead of claiming there is no flash cart.
void TestE2eFlash::probeGetsNoAnswer()
{
    QFETCH(bool, write);

    Session s;
    insert_chip(0);
    sim::adapter().faults().drop_ack_at_frame = 1;
    // Read just before the click, so that the difference at the end covers the probe and nothing
    // else. The limit works out at 4,100,000 microseconds.
    const int64_t start = sim::adapter().now_us();

    FileDialogAnswerer answers({});
    QTest::mouseClick(write ? Access::write_flash_button(*s.gui) : Access::erase_flash_button(*s.gui),
                      Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(s.appended(), lines_then_separator({">Error sending data to device."}));
    QVERIFY(answers.dialogs().empty());
    // Neither operation may go on after a failed probe, so the log must be free of erase and
    // program frames alike.
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdEraseFlash), 0);
    QCOMPARE(program_frames(), 0);
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    // No retry after silence: one ack wait and one drain of the line, each a 2 s read timeout.
    QVERIFY(sim::adapter().now_us() - start <= 2 * 2000000 + 100000);
}

// Programming can only clear bits: a byte left at 0x00 below the (blank) tail that the probe
// looks at cannot take the image's byte, and the read-back finds it.
void TestE2eFlash::verificationFails()
{
    Session s;
    insert_chip(0); // 4 Mbit: the image fills it
    const Bytes image = homebrew_image(51);
    // Looks for a byte of the image that is not 0x00. Where the image itself has 0x00, the spoiled
    // byte would match it and the read-back would find no difference.
    int offset = 0x100;
    while (image[std::size_t(offset)] == 0x00)
        ++offset;
    // All other bytes are erased and can take the image's values, so the chosen offset is the only
    // mismatch and therefore also the first.
    Bytes old(image.size(), 0xFF);
    old[std::size_t(offset)] = 0x00;
    sim::adapter().load_flash(old);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ws"));
    QVERIFY(write_file(path, image));

    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.log.results, QList<int>{-21});
    const QStringList report = s.last_report();
    // The offset is padded to six upper-case hex digits and the byte to two: offset 0x100 appears
    // as 0x000100, and a byte of 5 as 0x05.
    const QString first_difference = QStringLiteral("First difference at file offset 0x%1: expected 0x%2, read 0x00.")
                                         .arg(QString::number(offset, 16).toUpper().rightJustified(6, '0'))
                                         .arg(QString::number(image[std::size_t(offset)], 16).toUpper().rightJustified(2, '0'));
    QVERIFY2(report.contains(first_difference), qPrintable(report.join('\n')));
    QVERIFY(!report.contains(kVerified));
    QCOMPARE(s.appended(), lines({kWriting, path, image_checksum_ok_line(image)}) + lines(report) +
                               lines_then_separator({">Verification failed: the cartridge does not hold what was "
                                                     "written."}));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
}

// Supplies main() for this test program. The include after it brings in the meta-object code,
// which a class with Q_OBJECT defined in a .cpp file needs in order to link.
QTEST_MAIN(TestE2eFlash)
#include "tst_e2e_flash.moc"
