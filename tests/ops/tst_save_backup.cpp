// Write RAM's safety net against the emulated adapter: the backup before a save write is
// read until two reads in a row agree, and a backup that cannot be made stops the write
// before the first block.
#include "ops_fixture.h"
#include "result_codes.h"
#include "save_fixture.h"
#include "transfers.h"

#include <QtTest>

using namespace opstest;
using namespace savetest;

namespace {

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

} // namespace

class SaveBackupTest : public QObject
{
    Q_OBJECT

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

private slots:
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

};

QTEST_GUILESS_MAIN(SaveBackupTest)
#include "tst_save_backup.moc"
