// Flash erase and programming against the emulated adapter, for every flash model.
#include "flash_probe.h"
#include "ops_fixture.h"
#include "result_codes.h"
#include "transfers.h"

#include <QtTest>

using namespace opstest;


namespace {

constexpr int kImage = 0x80000; // 4 Mbit: fits every model

uint32_t id_of(const sim::FlashChipModel &chip)
{
    return uint32_t(chip.id[0]) | uint32_t(chip.id[1]) << 8 | uint32_t(chip.id[2]) << 16
           | uint32_t(chip.id[3]) << 24;
}

const sim::FlashChipModel &chip_with_id(uint32_t id)
{
    for (int i = 0; i < sim::kFlashChipCount; ++i) {
        if (id_of(sim::kFlashChips[i]) == id)
            return sim::kFlashChips[i];
    }
    qFatal("no emulated chip with id %08x", id);
}

// Random data with a run of erased blocks in each bank, which programming skips.
Bytes image_with_erased_blocks(std::size_t size, uint32_t seed)
{
    Bytes img = random_bytes(size, seed);
    for (std::size_t bank = 0; bank < size / kBankSize; ++bank)
        std::fill_n(img.begin() + long(bank * kBankSize + 1024), 10 * kBlockSize, uint8_t(0xFF));
    return img;
}

int non_erased_blocks(const Bytes &img)
{
    int n = 0;
    for (std::size_t at = 0; at < img.size(); at += kBlockSize)
        n += std::all_of(img.begin() + long(at), img.begin() + long(at + kBlockSize),
                         [](uint8_t b) { return b == 0xFF; })
                 ? 0
                 : 1;
    return n;
}

Bytes dump(USBPortWin &port, int size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.ws");
    FILE *f = open_file(path, "wb");
    static uint8_t buffer[kBankSize];
    CartProfile profile;
    profile.rom_size = size;
    Progress p;
    if (dump_rom(&port, f, profile, buffer, p.hooks()) != kResultSuccess) {
        std::fclose(f);
        return {};
    }
    std::fclose(f);
    return read_file(path);
}

Bytes top_of_flash(std::size_t size)
{
    const Bytes all = sim::adapter().rom_contents();
    return slice(all, all.size() - size, size);
}

} // namespace

class FlashProgramTest : public QObject
{
    Q_OBJECT

    // A program run on an opened session, from an image written to a temporary file.
    int program(SimSession &s, const Bytes &image, int32_t capacity, bool alt, Progress &p)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("image.ws");
        if (!write_file(path, image))
            return -100;
        FILE *f = open_file(path, "rb");
        const int code = program_flash(&s.port, f, capacity, alt, p.hooks());
        std::fclose(f);
        return code;
    }

private slots:
    void erase_then_program_every_model_data()
    {
        QTest::addColumn<quint32>("flash_id");
        for (int i = 0; i < kFlashModelCount; ++i) {
            const FlashModel &m = kFlashModels[i];
            if (m.capacity == 0)
                continue;
            // The manufacturer-only row is represented by a Macronix chip with another device code.
            const uint32_t id = m.id_mask == 0xFFFFFFFFu ? m.flash_id : 0x0000C2C2u;
            QTest::newRow(QByteArray::number(i).constData()) << quint32(id);
        }
    }
    // A dump after programming equals the image: masking, the model's block command and
    // bank placement all have to be right for that.
    void erase_then_program_every_model()
    {
        QFETCH(quint32, flash_id);
        SimSession s;
        const FlashModel &model = find_flash_model(flash_id);
        if (model.id_mask != 0xFFFFFFFFu) {
            // No emulated chip reports this id; build one with the row's capacity.
            const uint8_t id[4] = {0xC2, 0xC2, 0x12, 0x12};
            sim::adapter().insert_flash_with_id(id, uint32_t(model.capacity), 0);
        } else {
            sim::adapter().insert_flash(chip_with_id(flash_id), 0);
        }
        sim::adapter().load_flash(random_bytes(kImage, 20)); // something to erase
        QVERIFY(s.open());

        Progress erase;
        QCOMPARE(erase_flash_chip(&s.port, erase.hooks()), int(kResultSuccess));
        QCOMPARE(erase.steps.last(), qMakePair(100, 100));
        QVERIFY(top_of_flash(kImage) == Bytes(kImage, 0xFF));

        sim::adapter().clear_frame_log();
        const Bytes image = image_with_erased_blocks(kImage, 21);
        Progress p;
        QCOMPARE(program(s, image, model.capacity, model.command == ProgramCommand::Alt, p), int(kResultSuccess));
        const auto log = sim::adapter().frame_log();
        QVERIFY(register_writes(log, kRegRomBank1) == (std::vector<int>{248, 249, 250, 251, 252, 253, 254, 255}));
        const uint8_t used = model.command == ProgramCommand::Alt ? kCmdProgramBlockAlt : kCmdProgramBlock;
        const uint8_t other = model.command == ProgramCommand::Alt ? kCmdProgramBlock : kCmdProgramBlockAlt;
        QCOMPARE(count_frames(log, used), non_erased_blocks(image));
        QCOMPARE(count_frames(log, other), 0);
        Steps expected = steps_from(0, kBlockSize, kImage - kBlockSize, kImage);
        expected.append(qMakePair(kImage, kImage)); // done, in bytes as every report
        QCOMPARE(p.steps, expected);

        QVERIFY(dump(s.port, kImage) == image);
    }

    void only_non_erased_blocks_are_sent()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x0C0C0404u), 0);
        QVERIFY(s.open());
        Bytes image(kBankSize, 0xFF);
        image[kBankSize - 3] = 0x42;
        Progress p;
        QCOMPARE(program(s, image, 0x80000, false, p), int(kResultSuccess));
        const auto log = sim::adapter().frame_log();
        QCOMPARE(count_frames(log, kCmdProgramBlock), 1);
        QCOMPARE(log.back().address, kRomWindow1 + uint32_t(kBankSize - kBlockSize));
        QVERIFY(register_writes(log, kRegRomBank1) == std::vector<int>{255});
        QCOMPARE(p.steps.size(), 512 + 1); // skipped blocks still report
        QVERIFY(top_of_flash(kBankSize) == image);
    }

    void image_larger_than_chip_is_minus_2()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x0C0C0404u), 0);
        QVERIFY(s.open());
        Progress p;
        QCOMPARE(program(s, random_bytes(0x100000, 22), 0x80000, false, p), int(kResultFileOpen));
        const auto log = sim::adapter().frame_log();
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(log.front().command, uint8_t(kCmdCartInit));
        QVERIFY(p.steps.isEmpty());
    }

    void ragged_image_is_minus_9_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("one bank and a byte") << 65537;
        QTest::newRow("less than a bank") << 1000;
        QTest::newRow("one byte short") << 0x80000 - 1;
    }
    // Nothing goes to the chip: no bank selected, no block sent.
    void ragged_image_is_minus_9()
    {
        QFETCH(int, size);
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x0C0C0404u), 0);
        QVERIFY(s.open());
        Progress p;
        QCOMPARE(program(s, random_bytes(std::size_t(size), 23), 0x80000, false, p), int(kResultBadFileSize));
        const auto log = sim::adapter().frame_log();
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(log.front().command, uint8_t(kCmdCartInit));
        QVERIFY(p.steps.isEmpty());
        QVERIFY(top_of_flash(0x80000) == Bytes(0x80000, 0xFF));
    }

    void empty_image_succeeds_with_nothing_sent()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x0C0C0404u), 0);
        QVERIFY(s.open());
        Progress p;
        QCOMPARE(program(s, Bytes(), 0x80000, false, p), int(kResultSuccess));
        QCOMPARE(p.steps, (Steps{qMakePair(0, 0)})); // done, and nothing to move
        QCOMPARE(sim::adapter().frame_log().size(), std::size_t(1));
    }

    void cancel_during_programming()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x56562020u), 0);
        QVERIFY(s.open());
        const Bytes image = random_bytes(kImage, 24);
        Progress p;
        p.cancel_after = 700; // in the second bank
        QCOMPARE(program(s, image, 0x400000, false, p), int(kResultCanceled));
        QCOMPARE(p.steps.size(), 700);
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdProgramBlock), 700);
        const Bytes flash = top_of_flash(kImage);
        QVERIFY(slice(flash, 0, 700 * 128) == slice(image, 0, 700 * 128));
        QVERIFY(slice(flash, 700 * 128, kImage - 700 * 128) == Bytes(kImage - 700 * 128, 0xFF));
    }

    // Programming a block again with the same data is harmless on NOR flash.
    void lost_program_ack_is_retried()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0xFDFD2020u), 0);
        // init, register, then blocks: the third block is frame 5.
        sim::adapter().faults().drop_ack_at_frame = 5;
        QVERIFY(s.open());
        Progress p;
        const Bytes image = random_bytes(kBankSize, 25);
        QCOMPARE(program(s, image, 0x800000, true, p), int(kResultSuccess));
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdProgramBlockAlt), kBankSize / 128 + 1);
        QVERIFY(top_of_flash(kBankSize) == image);
    }

    void brownout_mid_bank_is_recovered_data()
    {
        QTest::addColumn<int>("frame");
        // init, register 254, then its 512 blocks from frame 3: bank 254's first block and
        // one in its middle. 0xFF, where the register falls back to, is the next bank.
        QTest::newRow("first block of the bank") << 3;
        QTest::newRow("block in the middle of the bank") << 3 + 300;
    }
    // Power lost for a moment while programming a bank: the block is sent again after the
    // bank is selected again, and the rest of the bank follows it there.
    void brownout_mid_bank_is_recovered()
    {
        QFETCH(int, frame);
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x56562020u), 0);
        sim::adapter().faults().brownout_at_frame = frame;
        QVERIFY(s.open());
        const Bytes image = random_bytes(2 * kBankSize, 27);
        QTemporaryDir dir;
        const QString path = dir.filePath("b.ws");
        QVERIFY(write_file(path, image));
        FILE *f = open_file(path, "rb");
        Progress p;
        TransferRecord record;
        QCOMPARE(program_flash(&s.port, f, 0x400000, false, p.hooks(), &record, true), int(kResultSuccess));
        std::fclose(f);
        QCOMPARE(record.retries, 1);
        QVERIFY(record.verified);
        QVERIFY(top_of_flash(2 * kBankSize) == image);
        QCOMPARE(sim::adapter().frame_log()[std::size_t(frame - 1)].command, uint8_t(kCmdProgramBlock));
    }

    void adapter_gone_while_programming_is_minus_5()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0xFDFD2020u), 0);
        sim::adapter().faults().unplug_after_frames = 4; // after the second block
        QVERIFY(s.open());
        Progress p;
        QCOMPARE(program(s, random_bytes(kBankSize, 25), 0x800000, true, p), int(kResultDeviceTransfer));
        QCOMPARE(p.steps, (Steps{qMakePair(0, kBankSize), qMakePair(128, kBankSize)}));
    }

    // The only non-0xFF byte of a block at its first, a middle and its last offset: the
    // block is programmed, and the read-back proves it (a block-skip test that ignored an
    // edge byte would leave 0xFF there and fail verification).
    void lone_byte_blocks_are_programmed_and_verified_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("offset 0") << 0;
        QTest::newRow("offset 64") << 64;
        QTest::newRow("offset 127") << 127;
    }
    void lone_byte_blocks_are_programmed_and_verified()
    {
        QFETCH(int, offset);
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x56562020u), 0);
        QVERIFY(s.open());
        Bytes image(std::size_t(kBankSize), 0xFF);
        image[std::size_t(3 * 128 + offset)] = 0x5A;
        QTemporaryDir dir;
        const QString path = dir.filePath("lone.ws");
        QVERIFY(write_file(path, image));
        FILE *f = open_file(path, "rb");
        Progress p;
        TransferRecord record;
        QCOMPARE(program_flash(&s.port, f, 0x400000, false, p.hooks(), &record, true), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(record.verified);
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdProgramBlock), 1);
        QVERIFY(top_of_flash(kBankSize) == image);
    }

    void verification_names_the_first_difference_data()
    {
        QTest::addColumn<int>("offset"); // of the cell that cannot be programmed, in the image
        QTest::newRow("second bank, first half") << kBankSize + 200;
        QTest::newRow("second bank, second half") << kBankSize + 0x9000;
        QTest::newRow("first bank, its last byte") << kBankSize - 1;
        QTest::newRow("second bank, its last byte") << 2 * kBankSize - 1;
    }
    // A chip that does not hold what was sent (here: a cell already programmed, since
    // programming can only clear bits) is caught by the read-back, at its first byte,
    // wherever in the bank it lies.
    void verification_names_the_first_difference()
    {
        QFETCH(int, offset);
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x56562020u), 0);
        Bytes old_content(std::size_t(2 * kBankSize), 0xFF);
        old_content[std::size_t(offset)] = 0x00; // a cell that cannot go back to 1
        sim::adapter().load_flash(old_content);
        QVERIFY(s.open());
        Bytes image(std::size_t(2 * kBankSize), 0xFF);
        image[std::size_t(offset - 70)] = 0x12; // programmed as it should be, before the bad cell
        image[std::size_t(offset)] = 0x34;
        QTemporaryDir dir;
        const QString path = dir.filePath("v.ws");
        QVERIFY(write_file(path, image));
        FILE *f = open_file(path, "rb");
        Progress p;
        TransferRecord record;
        QCOMPARE(program_flash(&s.port, f, 0x400000, false, p.hooks(), &record, true), int(kResultVerifyFailed));
        std::fclose(f);
        QVERIFY(!record.verified);
        QVERIFY(record.mismatch.found);
        QCOMPARE(record.mismatch.offset, int64_t(offset));
        QCOMPARE(int(record.mismatch.expected), 0x34);
        QCOMPARE(int(record.mismatch.actual), 0x00);
        // Progress ran over both phases against twice the image size. Its last report is the
        // bank before the bad one read back, or for the first bank the last block programmed.
        const int bank_start = offset / kBankSize * kBankSize;
        const int last = bank_start > 0 ? 2 * kBankSize + bank_start : 2 * kBankSize - kBlockSize;
        QCOMPARE(p.steps.first(), qMakePair(0, 4 * kBankSize));
        QCOMPARE(p.steps.last(), qMakePair(last, 4 * kBankSize));
    }

    // Two points per unanswered read of the completion byte, in virtual time.
    void erase_progress_is_a_clock()
    {
        SimSession s;
        sim::FlashChipModel slow = chip_with_id(0x0C0C0404u);
        slow.erase_time_us = 121000000; // done inside the 61st two-second read
        sim::adapter().insert_flash(slow, 0);
        QVERIFY(s.open());
        Progress p;
        QCOMPARE(erase_flash_chip(&s.port, p.hooks()), int(kResultSuccess));
        Steps expected = steps_from(0, 2, 118, 100);
        expected.append(qMakePair(100, 100));
        QCOMPARE(p.steps, expected);
    }

    void endless_erase_times_out()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x0C0C0404u), 0);
        sim::adapter().faults().endless_erase = true;
        QVERIFY(s.open());
        Progress p;
        QCOMPARE(erase_flash_chip(&s.port, p.hooks()), int(kResultTimeout));
        QCOMPARE(p.steps, steps_from(0, 2, 598, 100));
    }

    void erase_ignores_cancel()
    {
        SimSession s;
        sim::adapter().insert_flash(chip_with_id(0x0C0C0404u), 0);
        sim::adapter().load_flash(random_bytes(kImage, 26));
        QVERIFY(s.open());
        Progress p;
        p.cancel.store(true);
        QCOMPARE(erase_flash_chip(&s.port, p.hooks()), int(kResultSuccess));
        QCOMPARE(p.steps.last(), qMakePair(100, 100));
        QVERIFY(top_of_flash(kImage) == Bytes(kImage, 0xFF));
    }
};

QTEST_GUILESS_MAIN(FlashProgramTest)
#include "tst_flash_program.moc"
