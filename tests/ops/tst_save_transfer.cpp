// Save memory read and write against the emulated adapter, for every save size the
// settings panel offers with SRAM.
#include "ops_fixture.h"
#include "save_fixture.h"
#include "result_codes.h"
#include "guarded_link.h"
#include "transfers.h"
#include "dump_digest.h"

#include <QtTest>

using namespace opstest;
using namespace savetest;

namespace {

// The values the bank register should be given, in order. A save that isn't made of whole banks
// uses bank 63 alone; otherwise the run counts up and stops at 62, so 131072 bytes give 61 and 62,
// and 524288 give 55 to 62.
std::vector<int> expected_banks(int n)
{
    if (!whole_banks(n))
        return {63};
    std::vector<int> banks;
    for (int b = first_bank(n); b <= 62; ++b)
        banks.push_back(b);
    return banks;
}

// Whole-bank saves report once per bank, starting at kBankSize, thus with the bytes done so far.
// Smaller ones report per 512-byte piece, starting at 0, thus with the offset of the piece just
// read. Both end with a closing (n, n).
Steps expected_read_steps(int n)
{
    Steps s = whole_banks(n) ? steps_from(kBankSize, kBankSize, n, n) : steps_from(0, 512, n - 1, n);
    s.append(qMakePair(n, n));
    return s;
}

// A write reports per block whatever the save size, with the offset at which the block began.
// 32768 bytes give 256 steps, 0 to 32640, and then the closing (32768, 32768).
Steps expected_write_steps(int n)
{
    Steps s = steps_from(0, kBlockSize, n - 1, n);
    s.append(qMakePair(n, n));
    return s;
}

} // namespace

// Runs read_save() and write_save() over the port of a SimSession and then looks at four things:
// the result code, the file, the emulated chip's memory and the log of frames sent. The cartridge,
// its contents and the faults are set on sim::adapter() before s.open(), so they are in place when
// the first frame goes out. Frame numbers in the fault tests count from 1, with the init as frame
// 1.
class SaveTransferTest : public QObject
{
    Q_OBJECT
private slots:
    void round_trip_data()
    {
        QTest::addColumn<int>("save_size");
        // 128 is less than one 512-byte read, the sizes up to 32768 fit in bank 63, and the last
        // three are 2, 4 and 8 whole banks.
        for (int n : {128, 1024, 2048, 8192, 32768, 131072, 262144, 524288})
            QTest::newRow(QByteArray::number(n).constData()) << n;
    }
    // read -> write -> read: the files are byte-exact and every byte lands in its bank.
    void round_trip()
    {
        QFETCH(int, save_size);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes original = random_bytes(std::size_t(n), 2);
        sim::adapter().load_sram(original);
        QVERIFY(s.open());
        QTemporaryDir dir;
        // Static because a whole bank is a lot to put on the stack.
        static uint8_t buffer[kBankSize];

        // Read what the cartridge holds.
        const QString first = dir.filePath("first.sav");
        FILE *f = open_file(first, "wb");
        Progress read1;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, read1.hooks()), int(kResultSuccess));
        // Closing flushes what stdio still holds; before that the file on disk could be short.
        std::fclose(f);
        // The file is in the adapter's bank order and the chip's memory is linear, so one has to
        // be converted before comparing. With two banks, the file starts with chip bank 1.
        QVERIFY(read_file(first) == file_view_of(n, original));
        QCOMPARE(read1.steps, expected_read_steps(n));
        auto log = sim::adapter().frame_log();
        QCOMPARE(log.front().command, uint8_t(kCmdCartInit));
        QVERIFY(register_writes(log, kRegSaveBank) == expected_banks(n));
        uint32_t next = kSaveWindow;
        for (const auto &fr : log) {
            if (fr.command != kCmdReadRam)
                continue;
            // A bank is read in a single frame, while smaller saves go in pieces of at most 512
            // bytes. For n = 128 that is one frame of 128.
            const uint32_t want = whole_banks(n) ? uint32_t(kBankSize) : uint32_t(std::min(512, n));
            QCOMPARE(fr.length, want);
            // With whole banks the address stays at the start of the window and the register
            // chooses what is seen through it. Within bank 63 the address itself moves on, by the
            // length of each earlier read.
            QCOMPARE(fr.address, whole_banks(n) ? kSaveWindow : next);
            next += fr.length;
        }

        // Write other contents from a file.
        sim::adapter().clear_frame_log();
        const Bytes incoming = random_bytes(std::size_t(n), 3);
        const QString second = dir.filePath("second.sav");
        QVERIFY(write_file(second, incoming));
        f = open_file(second, "rb");
        Progress write;
        QCOMPARE(write_save(&s.port, f, sram_profile(n), write.hooks()), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(file_view_of(n, sim::adapter().sram_contents()) == incoming);
        QCOMPARE(write.steps, expected_write_steps(n));
        log = sim::adapter().frame_log();
        QVERIFY(register_writes(log, kRegSaveBank) == expected_banks(n));
        // Rounded up, so a partial block would count as one. 128 bytes are 1 block and 131072 are
        // 1024.
        QCOMPARE(count_frames(log, kCmdWriteRam), (n + kBlockSize - 1) / kBlockSize);

        // And read it back.
        const QString third = dir.filePath("third.sav");
        f = open_file(third, "wb");
        Progress read2;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, read2.hooks()), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(read_file(third) == incoming);
    }

    void read_in_emulator_order_data()
    {
        QTest::addColumn<int>("save_size");
        // 65536 is the boundary case: a whole bank, but with only one possible order.
        for (int n : {32768, 65536, 131072, 262144, 524288})
            QTest::newRow(QByteArray::number(n).constData()) << n;
    }
    // In the emulator's order the file is the chip's memory as it lies, bank 0 first, and the
    // report's hashes are those of that file; the progress is the same as in the adapter's.
    void read_in_emulator_order()
    {
        QFETCH(int, save_size);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes chip = random_bytes(std::size_t(n), 4);
        sim::adapter().load_sram(chip);
        QVERIFY(s.open());
        QTemporaryDir dir;
        static uint8_t buffer[kBankSize];
        const QString path = dir.filePath("emulator.sav");
        FILE *f = open_file(path, "wb");
        Progress p;
        DumpDigest digest;
        TransferRecord record;
        // The record only points at the digest, so the digest has to outlive the read. It is
        // finished after read_save() returns.
        record.digest = &digest;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, p.hooks(), &record, SaveLayout::Emulator),
                 int(kResultSuccess));
        std::fclose(f);
        QVERIFY(read_file(path) == chip);
        QCOMPARE(p.steps, expected_read_steps(n));
        QString error;
        // Hashes the file after it was closed, independently of the read. If the running digest
        // had been fed in the adapter's order, the two hashes would differ for saves of several
        // banks.
        const DumpFacts on_disk = digest_file(path, DumpKind::Save, &error);
        const DumpFacts reported = digest.finish();
        QCOMPARE(reported.size, qint64(n));
        QCOMPARE(reported.sha256, on_disk.sha256);
    }

    void cancel_mid_write_keeps_earlier_blocks_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<int>("blocks");
        QTest::newRow("32 KiB after 10 blocks") << 32768 << 10;
        // 1000 blocks are 128000 bytes, which passes the first bank boundary at 65536, so the
        // cancel comes in the middle of the second bank.
        QTest::newRow("4 Mbit after 1000 blocks") << 524288 << 1000;
    }
    void cancel_mid_write_keeps_earlier_blocks()
    {
        QFETCH(int, save_size);
        QFETCH(int, blocks);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes before = random_bytes(std::size_t(n), 4);
        sim::adapter().load_sram(before);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const Bytes incoming = random_bytes(std::size_t(n), 5);
        const QString path = dir.filePath("w.sav");
        QVERIFY(write_file(path, incoming));
        FILE *f = open_file(path, "rb");
        Progress p;
        // The count is of progress steps, and a block's step comes after the block has been sent.
        // Cancelling at step 10 therefore leaves exactly 10 blocks written.
        p.cancel_after = blocks;

        QCOMPARE(write_save(&s.port, f, sram_profile(n), p.hooks()), int(kResultCanceled));
        std::fclose(f);
        QCOMPARE(p.steps.size(), blocks);
        // The last step names the start of the last block: 9 * 128 = 1152 for 10 blocks. There is
        // no closing (n, n) after a cancel.
        QCOMPARE(p.steps.last(), qMakePair((blocks - 1) * kBlockSize, n));
        // Starts from the old contents, so the comparison also proves that nothing beyond the
        // written blocks changed.
        Bytes expected = before;
        for (std::size_t i = 0; i < std::size_t(blocks * kBlockSize); ++i)
            expected[sram_offset(n, i)] = incoming[i];
        QVERIFY(sim::adapter().sram_contents() == expected);
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdWriteRam), blocks);
    }

    // A block the adapter never acknowledges may not be in save memory: the run fails.
    void lost_ack_is_retried_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<int>("frame");
        // init, register, then blocks: the third block is frame 5.
        QTest::newRow("32 KiB, third block") << 32768 << 5;
        QTest::newRow("8 KiB, third block") << 8192 << 5;
        QTest::newRow("1 Mbit, third block") << 131072 << 5;
        // Frame 2 is the bank register, so this row loses the acknowledgement of the selection and
        // not of a data block.
        QTest::newRow("32 KiB, register") << 32768 << 2;
    }
    // The block (or the bank selection) is sent again; save memory ends up exact.
    void lost_ack_is_retried()
    {
        QFETCH(int, save_size);
        QFETCH(int, frame);
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(save_size));
        sim::adapter().faults().drop_ack_at_frame = frame;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("w.sav");
        const Bytes incoming = random_bytes(std::size_t(save_size), 6);
        QVERIFY(write_file(path, incoming));
        FILE *f = open_file(path, "rb");
        Progress p;
        TransferRecord record;

        QCOMPARE(write_save(&s.port, f, sram_profile(save_size), p.hooks(), &record), int(kResultSuccess));
        std::fclose(f);
        // Exactly one retry shows both that the fault took place and that a single repeat was
        // enough.
        QCOMPARE(record.retries, 1);
        QVERIFY(file_view_of(save_size, sim::adapter().sram_contents()) == incoming);
    }

    // Power lost for a moment in the middle of a bank: the step is repeated after the bank
    // is selected again, since the register is back at 0xFF, which is another bank.
    void brownout_mid_bank_is_recovered_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("save_size");
        // The write's frame is 2 * 513 + 1 + 200 = 1227. The init and two full banks take 1027
        // frames, the third bank's register is 1028, so 1227 is its 199th block. For the read,
        // frames 2 and 3 serve the first bank, 4 and 5 the second, 6 and 7 the third.
        QTest::addColumn<int>("frame");
        // init, then per bank its register and 512 blocks: a block in the middle of the
        // third bank (57; 0xFF is bank 55 of eight).
        QTest::newRow("4 Mbit write, third bank") << true << 524288 << 2 * 513 + 1 + 200;
        // init, then register/read per bank: the third bank's read (61; 0xFF is 59 of four).
        QTest::newRow("2 Mbit read, third bank") << false << 262144 << 7;
    }
    void brownout_mid_bank_is_recovered()
    {
        QFETCH(bool, writing);
        QFETCH(int, save_size);
        QFETCH(int, frame);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes before = random_bytes(std::size_t(n), 40);
        sim::adapter().load_sram(before);
        // If the step were repeated without selecting the bank, a write meant for 57 (chip bank 1
        // of eight) would land in chip bank 7, which already holds the first bank of the file. The
        // full comparison below would show both the gap and the overwritten bytes.
        sim::adapter().faults().brownout_at_frame = frame;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("b.sav");
        const Bytes incoming = random_bytes(std::size_t(n), 41);
        static uint8_t buffer[kBankSize];
        Progress p;
        TransferRecord record;

        if (writing) {
            QVERIFY(write_file(path, incoming));
            FILE *f = open_file(path, "rb");
            QCOMPARE(write_save(&s.port, f, sram_profile(n), p.hooks(), &record), int(kResultSuccess));
            std::fclose(f);
            QVERIFY(file_view_of(n, sim::adapter().sram_contents()) == incoming);
        } else {
            FILE *f = open_file(path, "wb");
            QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, p.hooks(), &record), int(kResultSuccess));
            std::fclose(f);
            QVERIFY(read_file(path) == file_view_of(n, before));
        }
        // Selecting the bank again is part of the one repeat and isn't counted separately.
        QCOMPARE(record.retries, 1);
        const auto log = sim::adapter().frame_log();
        // The log is indexed from 0, frames from 1. This confirms that the fault hit a data frame
        // as planned and not a register write.
        QCOMPARE(log[std::size_t(frame - 1)].command, writing ? kCmdWriteRam : kCmdReadRam);
    }

    // An adapter that is gone: the retries run out and the write ends with -5.
    void adapter_gone_is_minus_5()
    {
        const int save_size = 32768;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(save_size));
        sim::adapter().faults().unplug_after_frames = 4; // after the second block
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("w.sav");
        QVERIFY(write_file(path, random_bytes(std::size_t(save_size), 6)));
        FILE *f = open_file(path, "rb");
        Progress p;
        TransferRecord record;

        QCOMPARE(write_save(&s.port, f, sram_profile(save_size), p.hooks(), &record), int(kResultDeviceTransfer));
        std::fclose(f);
        // Only the two acknowledged blocks are reported. The block that failed gives no step, and
        // neither does the end of the run.
        QCOMPARE(p.steps, (Steps{qMakePair(0, save_size), qMakePair(128, save_size)}));
        // The counter stops at the limit, so the adapter isn't tried any further than
        // kTransferRetries.
        QCOMPARE(record.retries, kTransferRetries);
    }

    void short_input_file_is_minus_3()
    {
        const int n = 32768;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        // Zeros make it visible whether anything was written to the last block.
        const Bytes before(std::size_t(n), 0x00);
        sim::adapter().load_sram(before);
        QVERIFY(s.open());
        QTemporaryDir dir;
        // 32668 bytes are 255 blocks of 128 and a rest of 28, so the file runs out inside the last
        // block.
        const Bytes incoming = random_bytes(std::size_t(n - 100), 7);
        const QString path = dir.filePath("short.sav");
        QVERIFY(write_file(path, incoming));
        FILE *f = open_file(path, "rb");
        Progress p;

        QCOMPARE(write_save(&s.port, f, sram_profile(n), p.hooks()), int(kResultFileTransfer));
        std::fclose(f);
        // 255 whole blocks went out; the partial last one did not.
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdWriteRam), 255);
        const Bytes sram = sim::adapter().sram_contents();
        // Compared without file_view_of(): a save within one bank has the same offsets in the file
        // and in the chip.
        QVERIFY(slice(sram, 0, 255 * 128) == slice(incoming, 0, 255 * 128));
        QVERIFY(slice(sram, 255 * 128, 128) == Bytes(128, 0x00));
    }

    void short_read_reply_is_retried_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<int>("frame");
        // init, register, then 512-byte reads: the fourth read is frame 6.
        QTest::newRow("32 KiB") << 32768 << 6;
        // init, then register/read per bank: the second bank's read is frame 5.
        QTest::newRow("2 Mbit") << 262144 << 5;
    }
    void short_read_reply_is_retried()
    {
        QFETCH(int, save_size);
        QFETCH(int, frame);
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(save_size));
        const Bytes sram = random_bytes(std::size_t(save_size), 8);
        sim::adapter().load_sram(sram);
        sim::adapter().faults().short_reply_at_frame = frame;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("r.sav");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;
        TransferRecord record;

        QCOMPARE(read_save(&s.port, f, sram_profile(save_size), buffer, p.hooks(), &record), int(kResultSuccess));
        std::fclose(f);
        QCOMPARE(record.retries, 1);
        // The repeated piece must be in the file once and whole. Had the short reply been written
        // too, everything after it would be shifted.
        QVERIFY(read_file(path) == file_view_of(save_size, sram));
    }

    void silent_adapter_read_is_minus_5()
    {
        const int save_size = 262144;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(save_size));
        const Bytes sram = random_bytes(std::size_t(save_size), 8);
        sim::adapter().load_sram(sram);
        // The four frames are the init, the first bank's register and read, and the second bank's
        // register.
        sim::adapter().faults().unplug_after_frames = 4; // gone after the second bank's register
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("r.sav");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;

        QCOMPARE(read_save(&s.port, f, sram_profile(save_size), buffer, p.hooks()), int(kResultDeviceTransfer));
        std::fclose(f);
        // Only the bank that arrived is in the file. The slice is taken from the file's view,
        // since the first bank read here is chip bank 3 of four.
        QVERIFY(read_file(path) == slice(file_view_of(save_size, sram), 0, kBankSize));
    }

    void cancel_during_read_keeps_pieces_read()
    {
        const int n = 32768;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes sram = random_bytes(std::size_t(n), 9);
        sim::adapter().load_sram(sram);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("r.sav");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;
        // Five steps are five pieces of 512, so 2560 bytes stay in the file after the cancel.
        p.cancel_after = 5;

        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, p.hooks()), int(kResultCanceled));
        std::fclose(f);
        QVERIFY(read_file(path) == slice(sram, 0, 5 * 512));
    }

    void unwritable_save_file_is_minus_3()
    {
        const int n = 131072;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        QVERIFY(s.open());
        // /dev/full opens like any file but fails writes with "no space left", so the error arises
        // while saving and not at the open.
        FILE *f = std::fopen("/dev/full", "wb");
        QVERIFY(f);
        static uint8_t buffer[kBankSize];
        Progress p;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, p.hooks()), int(kResultFileTransfer));
        std::fclose(f);
        // Data that never reached the file must not be reported as progress, so not even the first
        // bank gives a step.
        QVERIFY(p.steps.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SaveTransferTest)
#include "tst_save_transfer.moc"
