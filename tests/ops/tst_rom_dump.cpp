// ROM dump against the emulated adapter: file contents, bank order, progress,
// cancel and the two failure codes.
#include "frame.h"
#include "ops_fixture.h"
#include "result_codes.h"
#include "guarded_link.h"
#include "transfers.h"

#include <QtTest>

using namespace opstest;

class RomDumpTest : public QObject
{
    Q_OBJECT
private slots:
    void dump_equals_cartridge_data()
    {
        QTest::addColumn<int>("rom_size");
        QTest::addColumn<int>("first_bank");
        QTest::newRow("4 Mbit") << 0x80000 << 248;
        QTest::newRow("128 Mbit") << 0x1000000 << 0;
    }
    void dump_equals_cartridge()
    {
        QFETCH(int, rom_size);
        QFETCH(int, first_bank);
        SimSession s;
        const Bytes rom = random_bytes(std::size_t(rom_size), 7);
        sim::adapter().insert_mask_rom(rom, 0);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("game.ws");
        FILE *f = open_file(path, "wb");
        QVERIFY(f);
        static uint8_t buffer[kBankSize];
        Progress p;
        CartProfile profile;
        profile.rom_size = rom_size;

        QCOMPARE(dump_rom(&s.port, f, profile, buffer, p.hooks()), int(kResultSuccess));
        std::fclose(f);

        QVERIFY(read_file(path) == rom);
        const auto log = sim::adapter().frame_log();
        QCOMPARE(log.front().command, uint8_t(kCmdCartInit));
        std::vector<int> expected_banks;
        for (int b = first_bank; b <= 255; ++b)
            expected_banks.push_back(b);
        QVERIFY(register_writes(log, kRegRomBank0) == expected_banks);
        for (const auto &fr : log) {
            if (fr.command == kCmdReadRom) {
                QCOMPARE(fr.address, kRomWindow0);
                QCOMPARE(fr.length, uint32_t(kBankSize));
            }
        }
        Steps expected = steps_from(kBankSize, kBankSize, rom_size, rom_size);
        expected.append(qMakePair(rom_size, rom_size));
        QCOMPARE(p.steps, expected);
    }

    // Cancel is looked at after the bank is written, so the first bank is kept whole.
    void cancel_in_first_bank_keeps_that_bank()
    {
        SimSession s;
        const Bytes rom = random_bytes(0x80000, 11);
        sim::adapter().insert_mask_rom(rom, 0);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("c.ws");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;
        p.cancel.store(true); // pressed while the first bank was on its way
        CartProfile profile;
        profile.rom_size = 0x80000;

        QCOMPARE(dump_rom(&s.port, f, profile, buffer, p.hooks()), int(kResultCanceled));
        std::fclose(f);
        QVERIFY(read_file(path) == slice(rom, 0, kBankSize));
        QCOMPARE(p.steps, (Steps{qMakePair(65536, 0x80000)}));
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdReadRom), 1);
    }

    // One bad reply is recovered: the bank is selected and read again, the file is exact.
    void single_fault_is_retried_data()
    {
        QTest::addColumn<int>("kind");  // 0 short reply, 1 dropped ack, 2 late ack, 3 brownout
        QTest::addColumn<int>("frame"); // init is 1, then register/read per bank
        QTest::newRow("short reply of the third bank") << 0 << 7;
        QTest::newRow("dropped ack of cart init") << 1 << 1;
        QTest::newRow("late ack of cart init") << 2 << 1;
        QTest::newRow("late ack of a middle register write") << 2 << 8;
        QTest::newRow("late ack of the last register write") << 2 << 16;
        // The bank register is back at 0xFF (bank 255): only a fresh selection reads bank 250.
        QTest::newRow("brownout at the third bank's read") << 3 << 7;
    }
    void single_fault_is_retried()
    {
        QFETCH(int, kind);
        QFETCH(int, frame);
        SimSession s;
        const Bytes rom = random_bytes(0x80000, 12);
        sim::adapter().insert_mask_rom(rom, 0);
        sim::Faults &faults = sim::adapter().faults();
        int *const armed[] = {&faults.short_reply_at_frame, &faults.drop_ack_at_frame, &faults.late_byte_at_frame,
                              &faults.brownout_at_frame};
        *armed[kind] = frame;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ws");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;
        CartProfile profile;
        profile.rom_size = 0x80000;
        TransferRecord record;

        QCOMPARE(dump_rom(&s.port, f, profile, buffer, p.hooks(), &record), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(read_file(path) == rom);
        QCOMPARE(record.retries, 1);
        QCOMPARE(p.steps.size(), 9);
    }

    // An adapter that stays silent: three retries, then -5 with the complete banks kept.
    void adapter_gone_keeps_complete_banks()
    {
        SimSession s;
        const Bytes rom = random_bytes(0x80000, 12);
        sim::adapter().insert_mask_rom(rom, 0);
        // Frames: init, then register/read per bank; gone after the third bank's register.
        sim::adapter().faults().unplug_after_frames = 6;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ws");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;
        CartProfile profile;
        profile.rom_size = 0x80000;
        TransferRecord record;

        QCOMPARE(dump_rom(&s.port, f, profile, buffer, p.hooks(), &record), int(kResultDeviceTransfer));
        std::fclose(f);
        QVERIFY(read_file(path) == slice(rom, 0, 2 * kBankSize));
        QCOMPARE(p.steps.size(), 2);
        QCOMPARE(record.retries, kTransferRetries);
    }

    // A byte left over from an earlier reply must not be taken for the start of a bank.
    void stray_byte_is_never_taken_for_bank_contents()
    {
        SimSession s;
        const Bytes rom = random_bytes(0x80000, 14);
        sim::adapter().insert_mask_rom(rom, 0);
        QVERIFY(s.open());
        // A register write whose ack nobody reads leaves one byte waiting.
        Frame stray;
        stray.set_command(kCmdWriteRegister);
        stray.set_address(kRegRomBank0);
        QCOMPARE(s.port.write_frame(stray), int(kFrameSize));
        sim::adapter().advance_clock_us(10000);
        QCOMPARE(s.port.pending(), 1);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ws");
        FILE *f = open_file(path, "wb");
        static uint8_t buffer[kBankSize];
        Progress p;
        CartProfile profile;
        profile.rom_size = 0x80000;
        TransferRecord record;
        QCOMPARE(dump_rom(&s.port, f, profile, buffer, p.hooks(), &record), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(read_file(path) == rom);
        // The waiting byte was cleared by a recovery before the first command went out.
        QCOMPARE(record.retries, 1);
    }

    void unwritable_file_is_minus_3()
    {
        SimSession s;
        sim::adapter().insert_mask_rom(random_bytes(0x80000, 13), 0);
        QVERIFY(s.open());
        FILE *f = std::fopen("/dev/full", "wb");
        QVERIFY(f);
        static uint8_t buffer[kBankSize];
        Progress p;
        CartProfile profile;
        profile.rom_size = 0x80000;

        QCOMPARE(dump_rom(&s.port, f, profile, buffer, p.hooks()), int(kResultFileTransfer));
        std::fclose(f);
        QVERIFY(p.steps.isEmpty());
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdReadRom), 1);
    }
};

QTEST_GUILESS_MAIN(RomDumpTest)
#include "tst_rom_dump.moc"
