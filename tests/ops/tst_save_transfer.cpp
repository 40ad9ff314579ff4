// Save memory read and write against the emulated adapter, for every save size the
// settings panel offers with SRAM.
#include "ops_fixture.h"
#include "result_codes.h"
#include "guarded_link.h"
#include "transfers.h"

#include <QtTest>

using namespace opstest;

namespace {

constexpr int kRom = 0x80000;

bool whole_banks(int n) { return n >= kBankSize; }
int first_bank(int n) { return 63 - n / kBankSize; }

// Where file byte `pos` lives in save memory: the bank register selects a bank
// modulo the number of banks the chip has; smaller chips sit at the window's start.
std::size_t sram_offset(int n, std::size_t pos)
{
    if (!whole_banks(n))
        return pos;
    const int chip_banks = n / kBankSize;
    const int bank = (first_bank(n) + int(pos / kBankSize)) % chip_banks;
    return std::size_t(bank) * kBankSize + pos % kBankSize;
}

Bytes file_view_of(int n, const Bytes &sram)
{
    Bytes file(std::size_t(n), 0);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = sram[sram_offset(n, i)];
    return file;
}

std::vector<int> expected_banks(int n)
{
    if (!whole_banks(n))
        return {63};
    std::vector<int> banks;
    for (int b = first_bank(n); b <= 62; ++b)
        banks.push_back(b);
    return banks;
}

Steps expected_read_steps(int n)
{
    Steps s = whole_banks(n) ? steps_from(kBankSize, kBankSize, n, n) : steps_from(0, 512, n - 1, n);
    s.append(qMakePair(n, n));
    return s;
}

Steps expected_write_steps(int n)
{
    Steps s = steps_from(0, kBlockSize, n - 1, n);
    s.append(qMakePair(n, n));
    return s;
}

// Save reads (pieces or banks) sent before the first block of the write.
int reads_before_write(const std::vector<sim::FrameRecord> &log)
{
    int n = 0;
    for (const auto &f : log) {
        if (f.command == kCmdWriteRam)
            break;
        n += f.command == kCmdReadRam ? 1 : 0;
    }
    return n;
}

// Reads of one pass over the whole save memory.
int reads_per_pass(int n) { return whole_banks(n) ? n / kBankSize : (n + 511) / 512; }

// The bar of a checked write never goes back, is measured against one total throughout,
// and stays within it.
bool steady(const Steps &steps, int whole)
{
    int last = 0;
    for (const auto &s : steps) {
        if (s.second != whole || s.first < last || s.first > whole)
            return false;
        last = s.first;
    }
    return true;
}

CartProfile sram_profile(int n)
{
    CartProfile p;
    p.rom_size = kRom;
    p.save_size = n;
    p.save_type = kSaveSram;
    return p;
}

} // namespace

class SaveTransferTest : public QObject
{
    Q_OBJECT
private slots:
    void round_trip_data()
    {
        QTest::addColumn<int>("save_size");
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
        static uint8_t buffer[kBankSize];

        // Read what the cartridge holds.
        const QString first = dir.filePath("first.sav");
        FILE *f = open_file(first, "wb");
        Progress read1;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, read1.hooks()), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(read_file(first) == file_view_of(n, original));
        QCOMPARE(read1.steps, expected_read_steps(n));
        auto log = sim::adapter().frame_log();
        QCOMPARE(log.front().command, uint8_t(kCmdCartInit));
        QVERIFY(register_writes(log, kRegSaveBank) == expected_banks(n));
        uint32_t next = kSaveWindow;
        for (const auto &fr : log) {
            if (fr.command != kCmdReadRam)
                continue;
            const uint32_t want = whole_banks(n) ? uint32_t(kBankSize) : uint32_t(std::min(512, n));
            QCOMPARE(fr.length, want);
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
        QCOMPARE(count_frames(log, kCmdWriteRam), (n + kBlockSize - 1) / kBlockSize);

        // And read it back.
        const QString third = dir.filePath("third.sav");
        f = open_file(third, "wb");
        Progress read2;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, read2.hooks()), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(read_file(third) == incoming);
    }

    void cancel_mid_write_keeps_earlier_blocks_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<int>("blocks");
        QTest::newRow("32 KiB after 10 blocks") << 32768 << 10;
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
        p.cancel_after = blocks;

        QCOMPARE(write_save(&s.port, f, sram_profile(n), p.hooks()), int(kResultCanceled));
        std::fclose(f);
        QCOMPARE(p.steps.size(), blocks);
        QCOMPARE(p.steps.last(), qMakePair((blocks - 1) * kBlockSize, n));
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
        QCOMPARE(record.retries, 1);
        QVERIFY(file_view_of(save_size, sim::adapter().sram_contents()) == incoming);
    }

    // Power lost for a moment in the middle of a bank: the step is repeated after the bank
    // is selected again, since the register is back at 0xFF, which is another bank.
    void brownout_mid_bank_is_recovered_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("save_size");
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
        QCOMPARE(record.retries, 1);
        const auto log = sim::adapter().frame_log();
        QCOMPARE(log[std::size_t(frame - 1)].command, writing ? kCmdWriteRam : kCmdReadRam);
    }

    // A save write with its backup on the emulated cartridge holding `before`; the file
    // holds `incoming`. The backup goes to `backup` (opened by the caller).
    static int checked_write(SimSession &s, int n, const Bytes &incoming, FILE *backup, Progress &p,
                             TransferRecord *record)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.sav");
        if (!write_file(path, incoming))
            return -100;
        FILE *f = open_file(path, "rb");
        static uint8_t buffer[kBankSize];
        const int code = write_save_checked(&s.port, f, backup, sram_profile(n), buffer, p.hooks(), record);
        std::fclose(f);
        return code;
    }

    void backup_reads_again_until_two_agree_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<int>("frame");   // the read whose first byte comes back flipped
        QTest::addColumn<int>("rereads"); // reads beyond two before two in a row agreed
        // 32 KiB: init, the bank, then two passes of 64 pieces from frame 3 and 67.
        // A flip in the first pass: the third read agrees with the second.
        QTest::newRow("32 KiB, first read") << 32768 << 3 + 2 << 1;
        // A flip in the second pass: the third read disagrees with it, the fourth agrees.
        QTest::newRow("32 KiB, second read") << 32768 << 67 + 2 << 2;
        // 2 Mbit: init, then per bank its register and two reads; the second bank's second read.
        QTest::newRow("2 Mbit, second bank's second read") << 262144 << 7 << 2;
    }
    // Save memory has no checksum: a byte spoiled on the line in one backup read shows only
    // as a disagreement with the other read. The part is read again, the backup holds the
    // save memory as it was, and the write goes ahead.
    void backup_reads_again_until_two_agree()
    {
        QFETCH(int, save_size);
        QFETCH(int, frame);
        QFETCH(int, rereads);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes before = random_bytes(std::size_t(n), 50);
        sim::adapter().load_sram(before);
        sim::adapter().faults().corrupt_reply_at_frame = frame;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString backup_path = dir.filePath("backup.sav");
        FILE *backup = open_file(backup_path, "wb");
        const Bytes incoming = random_bytes(std::size_t(n), 51);
        Progress p;
        TransferRecord record;

        QCOMPARE(checked_write(s, n, incoming, backup, p, &record), int(kResultSuccess));
        std::fclose(backup);
        const auto log = sim::adapter().frame_log();
        QCOMPARE(log[std::size_t(frame - 1)].command, kCmdReadRam);
        QVERIFY(read_file(backup_path) == file_view_of(n, before));
        QVERIFY(file_view_of(n, sim::adapter().sram_contents()) == incoming);
        QCOMPARE(record.backup_rereads, rereads);
        QVERIFY(!record.backup_unsettled);
        QVERIFY(record.backup_complete);
        QVERIFY(record.verified);
        QCOMPARE(record.retries, 0); // the link saw nothing wrong
        const int per_part = whole_banks(n) ? 1 : reads_per_pass(n);
        QCOMPARE(reads_before_write(log), 2 * reads_per_pass(n) + rereads * per_part);
        QVERIFY(steady(p.steps, 4 * n));
        QCOMPARE(p.steps.last(), qMakePair(4 * n, 4 * n));
    }

    void backup_that_never_agrees_is_minus_22_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<int>("position"); // of the unstable byte in the file
        QTest::addColumn<int>("reads");    // save reads before the run gave up
        // Two reads and three more of the only part.
        QTest::newRow("32 KiB") << 32768 << 1000 << 5 * 64;
        // The first bank agrees (two reads), the second never does (five).
        QTest::newRow("2 Mbit, second bank") << 262144 << kBankSize + 77 << 2 + 5;
    }
    // A byte that reads differently every time: after the extra reads the run gives up with
    // -22 and not one byte of save memory has been touched.
    void backup_that_never_agrees_is_minus_22()
    {
        QFETCH(int, save_size);
        QFETCH(int, position);
        QFETCH(int, reads);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes before = random_bytes(std::size_t(n), 52);
        sim::adapter().load_sram(before);
        sim::adapter().faults().unstable_save_offset = int64_t(sram_offset(n, std::size_t(position)));
        QVERIFY(s.open());
        QTemporaryDir dir;
        FILE *backup = open_file(dir.filePath("backup.sav"), "wb");
        Progress p;
        TransferRecord record;

        QCOMPARE(checked_write(s, n, random_bytes(std::size_t(n), 53), backup, p, &record), int(kResultBackupFailed));
        std::fclose(backup);
        QVERIFY(sim::adapter().sram_contents() == before);
        const auto log = sim::adapter().frame_log();
        QCOMPARE(count_frames(log, kCmdWriteRam), 0);
        QCOMPARE(count_frames(log, kCmdReadRam), reads);
        QVERIFY(record.backup_unsettled);
        QVERIFY(!record.backup_complete);
        QVERIFY(steady(p.steps, 4 * n));
    }

    void unwritable_backup_is_minus_22_data()
    {
        QTest::addColumn<int>("save_size");
        QTest::addColumn<bool>("device_full"); // /dev/full, else a real file opened read-only
        // Smaller than stdio's buffer: the failure shows only when the backup is flushed.
        QTest::newRow("1 Kbit into /dev/full") << 128 << true;
        QTest::newRow("1 Mbit into /dev/full") << 131072 << true;
        QTest::newRow("32 KiB into a read-only stream") << 32768 << false;
    }
    // A backup that cannot be written: exactly -22, and save memory as it was.
    void unwritable_backup_is_minus_22()
    {
        QFETCH(int, save_size);
        QFETCH(bool, device_full);
        const int n = save_size;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes before = random_bytes(std::size_t(n), 54);
        sim::adapter().load_sram(before);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString readonly_path = dir.filePath("existing.sav");
        QVERIFY(write_file(readonly_path, Bytes(16, 0x11)));
        FILE *backup = device_full ? std::fopen("/dev/full", "wb") : open_file(readonly_path, "rb");
        QVERIFY(backup);
        Progress p;
        TransferRecord record;

        QCOMPARE(checked_write(s, n, random_bytes(std::size_t(n), 55), backup, p, &record), int(kResultBackupFailed));
        std::fclose(backup);
        QVERIFY(sim::adapter().sram_contents() == before);
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdWriteRam), 0);
        QVERIFY(!record.backup_complete);
        QVERIFY(!record.backup_unsettled);
        if (!device_full)
            QVERIFY(read_file(readonly_path) == Bytes(16, 0x11));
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
        QCOMPARE(p.steps, (Steps{qMakePair(0, save_size), qMakePair(128, save_size)}));
        QCOMPARE(record.retries, kTransferRetries);
    }

    void short_input_file_is_minus_3()
    {
        const int n = 32768;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(n));
        const Bytes before(std::size_t(n), 0x00);
        sim::adapter().load_sram(before);
        QVERIFY(s.open());
        QTemporaryDir dir;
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
        QVERIFY(read_file(path) == file_view_of(save_size, sram));
    }

    void silent_adapter_read_is_minus_5()
    {
        const int save_size = 262144;
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(kRom, 1), uint32_t(save_size));
        const Bytes sram = random_bytes(std::size_t(save_size), 8);
        sim::adapter().load_sram(sram);
        sim::adapter().faults().unplug_after_frames = 4; // gone after the second bank's register
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("r.sav");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;

        QCOMPARE(read_save(&s.port, f, sram_profile(save_size), buffer, p.hooks()), int(kResultDeviceTransfer));
        std::fclose(f);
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
        FILE *f = std::fopen("/dev/full", "wb");
        QVERIFY(f);
        static uint8_t buffer[kBankSize];
        Progress p;
        QCOMPARE(read_save(&s.port, f, sram_profile(n), buffer, p.hooks()), int(kResultFileTransfer));
        std::fclose(f);
        QVERIFY(p.steps.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SaveTransferTest)
#include "tst_save_transfer.moc"
