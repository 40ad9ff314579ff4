// The emulated cartridge through the real port and command functions: the address map,
// save memory, the empty slot, mask ROMs and every flash chip with its command set.

#include "sim_fixture.h"

#include "commands.h"
#include "usb_port.h"

#include <QtTest>

using namespace simtest;

namespace {

// Drives the emulated cartridge through the real port and command functions, then compares what
// they return with the emulator's own view of ROM, flash and save memory. A test usually inserts a
// cartridge, starts a Rig, sets a bank register and reads or writes through the window that
// register moves. Bank numbers wrap at the size of the memory, which is why high numbers such as
// 248 or 255 recur. Many tests end by asking for zero refused frames, so that a correct result is
// not reached by way of a malformed request. Time is virtual, so long erases cost no real waiting.
constexpr uint32_t kBank = 0x10000;

// An opened port on a fresh adapter, with command 128 already sent.
struct Rig {
    // Declared before the port, so it is destroyed after it: the port still closes under the
    // virtual clock.
    Session session;
    USBPortWin port;

    bool start()
    {
        return port.open() && cmd_cart_init(&port) == 1;
    }
    ~Rig() { port.close(); }

    // The result is cut to the bytes really received, and a negative return gives an empty vector.
    // A failed or short read thus differs in length from the expected data and cannot match on its
    // zero padding.
    Bytes read_rom(uint32_t address, int n)
    {
        Bytes out(std::size_t(n), 0);
        const int got = cmd_read_rom(&port, address, out.data(), n);
        out.resize(std::size_t(got < 0 ? 0 : got));
        return out;
    }
    Bytes read_ram(uint32_t address, int n)
    {
        Bytes out(std::size_t(n), 0);
        const int got = cmd_read_ram(&port, address, out.data(), n);
        out.resize(std::size_t(got < 0 ? 0 : got));
        return out;
    }
    // Flash commands travel as one-byte RAM writes into the ROM window. The return value is the
    // acknowledgement, not proof that the chip reacted.
    int flash_write(uint32_t address, uint8_t value) { return cmd_write_ram(&port, address, &value, 1); }
    // The two unlock cycles of the common flash command set. The offsets 0xAAA and 0x554 in window
    // 0 are twice the word addresses 0x555 and 0x2AA. Whichever command follows must come right
    // after them.
    void unlock()
    {
        flash_write(0x20AAA, 0xAA);
        flash_write(0x20554, 0x55);
    }
};

// The range is not checked: at + n must not exceed the size of all.
Bytes slice(const Bytes &all, std::size_t at, std::size_t n)
{
    return Bytes(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + n));
}

} // namespace

class TstSimCart : public QObject
{
    Q_OBJECT

private slots:
    void address_map_data()
    {
        QTest::addColumn<int>("rom_banks");
        QTest::addColumn<int>("reg");       // bank register index, -1 for power-on values
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("file_offset");  // -1: nothing answers, 0xFF

        // C0 powers up as 0xFF and its low four bits become address bits 20 to 23. 0xFFFF0 thus
        // turns into 0xFFFFF0, which wraps in a 4 MiB ROM to 0x3FFFF0.
        QTest::newRow("power-on header") << 64 << -1 << 0 << 0xFFFF0 << 0x3FFFF0;
        QTest::newRow("window 0, first bank of the ROM") << 64 << 2 << 192 << 0x21234 << 0x1234;
        QTest::newRow("window 0, bank 0 mirrors the first bank") << 64 << 2 << 0 << 0x20010 << 0x10;
        QTest::newRow("window 0, bank 65 mirrors bank 1") << 64 << 2 << 65 << 0x20010 << 0x10010;
        QTest::newRow("window 1, last bank") << 64 << 3 << 255 << 0x3FFF0 << 0x3FFFF0;
        // 200 modulo 64 banks is 8, so offset 0x8000 in the window is file offset 0x88000.
        QTest::newRow("window 1, bank 200") << 64 << 3 << 200 << 0x38000 << 0x88000;
        QTest::newRow("linear, power-on C0") << 64 << -1 << 0 << 0x45678 << 0x345678;
        // 0xE45678 modulo 0x400000 is 0x245678. Bits of C0 that reach past the ROM's size drop
        // out.
        QTest::newRow("linear, C0 = 0x0E") << 64 << 0 << 0x0E << 0x45678 << 0x245678;
        QTest::newRow("linear, C0 = 0x01") << 64 << 0 << 0x01 << 0xC0000 << 0x1C0000;
        QTest::newRow("4 Mbit ROM, header") << 8 << -1 << 0 << 0xFFFF0 << 0x7FFF0;
        // With 8 banks, 250 modulo 8 is 2, hence file offset 0x20100.
        QTest::newRow("4 Mbit ROM, bank 250") << 8 << 2 << 250 << 0x20100 << 0x20100;
        QTest::newRow("4 Mbit ROM, linear 0x80000") << 8 << -1 << 0 << 0x80000 << 0;
        QTest::newRow("console space") << 64 << -1 << 0 << 0x01230 << -1;
        QTest::newRow("save window, no save memory") << 64 << 1 << 0 << 0x10000 << -1;
    }
    void address_map()
    {
        QFETCH(int, rom_banks);
        QFETCH(int, reg);
        QFETCH(int, value);
        QFETCH(int, address);
        QFETCH(int, file_offset);
        Rig rig;
        const Bytes rom = random_bytes(std::size_t(rom_banks) * kBank, 11);
        sim::adapter().insert_mask_rom(rom, 0);
        QVERIFY(rig.start());
        // A negative index leaves all registers at their power-on values, which is what those rows
        // examine.
        if (reg >= 0)
            QCOMPARE(cmd_write_register(&rig.port, 0xC0000 + uint32_t(reg), uint8_t(value)), 1);
        const Bytes expected = file_offset < 0 ? Bytes(16, 0xFF) : slice(rom, std::size_t(file_offset), 16);
        // The ROM command, the RAM command and a direct bus read must agree, since all of them go
        // through one address map.
        QVERIFY(rig.read_rom(uint32_t(address), 16) == expected);
        QVERIFY(rig.read_ram(uint32_t(address), 16) == expected);
        QCOMPARE(sim::adapter().read_bus(uint32_t(address)), expected[0]);
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    // An acknowledgement does not mean that a register changed. Decoding just the low two address
    // bits would send 0xC0004 to register 0 and 0x00003 to register 3, so exactly those two are
    // checked afterwards.
    void register_write_needs_a_register_address()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(cmd_write_register(&rig.port, 0xC0003, 0x12), 1);
        QCOMPARE(cmd_write_register(&rig.port, 0xC0004, 0x34), 1);  // acknowledged, no register
        QCOMPARE(cmd_write_register(&rig.port, 0x00003, 0x56), 1);
        QCOMPARE(sim::adapter().bank_register(3), uint8_t(0x12));
        QCOMPARE(sim::adapter().bank_register(0), uint8_t(0xFF));
    }

    void save_memory_mirrors_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("at");
        QTest::newRow("8 KiB, inside one bank") << 0x2000 << 63 << 0x2005 << 5;
        QTest::newRow("32 KiB, start") << 0x8000 << 63 << 0x0000 << 0;
        QTest::newRow("32 KiB, second half mirrors") << 0x8000 << 63 << 0x8001 << 1;
        QTest::newRow("32 KiB, other bank same memory") << 0x8000 << 0 << 0x7FFC << 0x7FFC;
        // 128 KiB spans two banks, so odd bank numbers select the upper one: 61 modulo 2 is 1,
        // giving 0x10000 + 0x10.
        QTest::newRow("128 KiB, bank 61") << 0x20000 << 61 << 0x10 << 0x10010;
        QTest::newRow("128 KiB, bank 62") << 0x20000 << 62 << 0x10 << 0x10;
        QTest::newRow("512 KiB, bank 55") << 0x80000 << 55 << 0x100 << 0x70100;
        // 62 modulo 8 is 6, giving 0x60000 + 0xFFFC. The four marker bytes end exactly at the end
        // of that bank, so no row has to cross a bank border.
        QTest::newRow("512 KiB, bank 62") << 0x80000 << 62 << 0xFFFC << 0x6FFFC;
    }
    void save_memory_mirrors()
    {
        QFETCH(int, size);
        QFETCH(int, bank);
        QFETCH(int, offset);
        QFETCH(int, at);
        Rig rig;
        sim::adapter().insert_mask_rom(random_bytes(0x80000, 12), uint32_t(size));
        const Bytes before = random_bytes(std::size_t(size), 13);
        sim::adapter().load_sram(before);
        QVERIFY(rig.start());
        QCOMPARE(cmd_write_register(&rig.port, kRegSaveBank, uint8_t(bank)), 1);
        const Bytes marker = {0xDE, 0xAD, 0xBE, 0xEF};
        QCOMPARE(cmd_write_ram(&rig.port, 0x10000 + uint32_t(offset), marker.data(), 4), 1);

        // The whole save memory is compared, not just the marker, so a write that also landed at a
        // mirrored place would show.
        Bytes expected = before;
        std::copy(marker.begin(), marker.end(), expected.begin() + at);
        QVERIFY(sim::adapter().sram_contents() == expected);
        QVERIFY(rig.read_ram(0x10000 + uint32_t(offset), 4) == marker);
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void empty_slot_reads_ff()
    {
        Rig rig;
        sim::adapter().remove_cartridge();
        QVERIFY(rig.start());
        cmd_write_register(&rig.port, kRegRomBank0, 0);
        QVERIFY(rig.read_rom(0xFFFF0, 16) == Bytes(16, 0xFF));
        QVERIFY(rig.read_rom(0x20000, 512) == Bytes(512, 0xFF));
        QVERIFY(rig.read_ram(0x10000, 512) == Bytes(512, 0xFF));
        // The probe sequence finds nothing either.
        rig.unlock();
        rig.flash_write(0x20AAA, 0x90);
        QVERIFY(rig.read_ram(0x20000, 8) == Bytes(8, 0xFF));
        // Erase: nothing to wait for.
        QCOMPARE(cmd_erase_flash(&rig.port), int(kFrameSize));
        QCOMPARE(read_ack(&rig.port), 1);
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void mask_rom_ignores_writes()
    {
        Rig rig;
        const Bytes rom = random_bytes(0x80000, 14);
        sim::adapter().insert_mask_rom(rom, 0x8000);
        QVERIFY(rig.start());
        // 248 modulo 8 banks is 0, so window 0 shows the start of the ROM, where the unlock and
        // the later writes are aimed.
        cmd_write_register(&rig.port, kRegRomBank0, 248);
        rig.unlock();
        QCOMPARE(rig.flash_write(0x20AAA, 0x90), 1);
        QVERIFY(rig.read_ram(0x20000, 8) == slice(rom, 0, 8));  // no autoselect
        // Zeros would clear every bit of a writable chip, so any write that got through would be
        // visible.
        const Bytes zeros(128, 0);
        cmd_write_ram(&rig.port, 0x20000, zeros.data(), 128);
        cmd_write_register(&rig.port, kRegRomBank1, 248);
        // The block is acknowledged although nothing is stored. Success of this command says
        // nothing about the memory behind it.
        QCOMPARE(cmd_program_block(&rig.port, 0x30000, zeros.data(), 128), 1);
        QVERIFY(sim::adapter().rom_contents() == rom);
    }

    void autoselect_shows_the_id_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("capacity");
        for (int i = 0; i < sim::kFlashChipCount; ++i) {
            const sim::FlashChipModel &c = sim::kFlashChips[i];
            QTest::newRow(c.name) << QByteArray(reinterpret_cast<const char *>(c.id), 4) << int(c.capacity);
        }
        // This row and the next use ids given by hand along with a capacity, to cover chips that
        // the lookup may not find. The explicit length keeps the array at four bytes.
        QTest::newRow("C2 C2, other device code, 64 Mbit") << QByteArray("\xC2\xC2\x11\x11", 4) << 0x800000;
        QTest::newRow("unknown chip, 8 Mbit") << QByteArray("\x12\x34\x56\x78", 4) << 0x100000;
    }
    void autoselect_shows_the_id()
    {
        QFETCH(QByteArray, id);
        QFETCH(int, capacity);
        Rig rig;
        const uint8_t *raw = reinterpret_cast<const uint8_t *>(id.constData());
        // A known id brings its whole model. For an unknown one the lookup gives null, and the
        // flash is built from the raw id and the capacity column.
        if (const sim::FlashChipModel *known = sim::find_flash_chip(raw))
            sim::adapter().insert_flash(*known, 0);
        else
            sim::adapter().insert_flash_with_id(raw, uint32_t(capacity), 0);
        const Bytes image = random_bytes(std::size_t(capacity), 15);
        sim::adapter().load_flash(image);
        QVERIFY(rig.start());
        cmd_write_register(&rig.port, kRegRomBank0, 0);

        // Puts the chip in read mode first, so the unlock starts from a defined state.
        rig.flash_write(0x20000, 0xF0);
        rig.unlock();
        rig.flash_write(0x20AAA, 0x90);
        // Only bytes 0 and 2 of the id show up, each twice, followed by zeros: 12 34 56 78 reads
        // as 12 12 56 56 00 00 00 00.
        const Bytes expected = {raw[0], raw[0], raw[2], raw[2], 0, 0, 0, 0};
        QVERIFY(rig.read_ram(0x20000, 8) == expected);
        // Until this reset the window keeps answering with the id. Afterwards the same read must
        // return the image again.
        rig.flash_write(0x20000, 0xF0);
        QVERIFY(rig.read_ram(0x20000, 8) == slice(image, 0, 8));
        QVERIFY(rig.read_rom(0xFFFF0, 16) == slice(image, image.size() - 16, 16));
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void incomplete_unlock_stays_in_read_mode_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("0x90 alone") << 0;
        QTest::newRow("second cycle at 0x555") << 1;
        QTest::newRow("first cycle wrong data") << 2;
    }
    void incomplete_unlock_stays_in_read_mode()
    {
        QFETCH(int, variant);
        Rig rig;
        sim::adapter().insert_flash(chip(0x20, 0x20, 0x56, 0x56), 0);
        const Bytes image = random_bytes(0x400000, 16);
        sim::adapter().load_flash(image);
        QVERIFY(rig.start());
        cmd_write_register(&rig.port, kRegRomBank0, 0);
        // Variant 0 sends no unlock at all. The other two each spoil one cycle, by an address one
        // too high or by a wrong data byte. All three then send 0x90, which must be ignored.
        if (variant == 1) {
            rig.flash_write(0x20AAA, 0xAA);
            rig.flash_write(0x20555, 0x55);
        } else if (variant == 2) {
            rig.flash_write(0x20AAA, 0xA5);
            rig.flash_write(0x20554, 0x55);
        }
        rig.flash_write(0x20AAA, 0x90);
        QVERIFY(rig.read_ram(0x20000, 8) == slice(image, 0, 8));
    }

    void programming_only_clears_bits()
    {
        Rig rig;
        sim::adapter().insert_flash(chip(0x04, 0x04, 0x0C, 0x0C), 0);
        Bytes image(0x80000, 0xFF);
        image[0x100] = 0xF0;
        image[0x101] = 0x5A;
        image[0x110] = 0xA5;
        sim::adapter().load_flash(image);
        QVERIFY(rig.start());
        cmd_write_register(&rig.port, kRegRomBank0, 248);

        // One 0xA0 command programs a single byte, so the unlock is repeated for the second one.
        // 0xF0 & 0x0F gives 0x00, and 0x5A & 0xFF leaves 0x5A.
        rig.unlock();
        rig.flash_write(0x20AAA, 0xA0);
        rig.flash_write(0x20100, 0x0F);
        rig.unlock();
        rig.flash_write(0x20AAA, 0xA0);
        rig.flash_write(0x20101, 0xFF);
        QVERIFY(rig.read_rom(0x20100, 2) == Bytes({0x00, 0x5A}));

        // The adapter's block command likewise ANDs into what is there.
        cmd_write_register(&rig.port, kRegRomBank1, 248);
        // 0xFF clears no bits, so the filler leaves its 127 bytes unchanged and only offset 0x110
        // can differ: 0xA5 & 0x3C = 0x24.
        Bytes block(128, 0xFF);
        block[0x10] = 0x3C;
        QCOMPARE(cmd_program_block(&rig.port, 0x30100, block.data(), 128), 1);
        const Bytes rom = sim::adapter().rom_contents();
        QCOMPARE(rom[0x100], uint8_t(0x00));
        QCOMPARE(rom[0x101], uint8_t(0x5A));
        QCOMPARE(rom[0x110], uint8_t(0xA5 & 0x3C));
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void chip_erase_by_command_sequence()
    {
        Rig rig;
        const sim::FlashChipModel &c = chip(0x04, 0x04, 0x0C, 0x0C);
        sim::adapter().insert_flash(c, 0);
        sim::adapter().load_flash(random_bytes(0x80000, 17));
        QVERIFY(rig.start());
        cmd_write_register(&rig.port, kRegRomBank0, 0);
        const int64_t t0 = sim::adapter().now_us();
        // Chip erase takes two unlocks, one before 0x80 and one before the confirming 0x10.
        rig.unlock();
        rig.flash_write(0x20AAA, 0x80);
        rig.unlock();
        rig.flash_write(0x20AAA, 0x10);
        // Busy: DQ6 toggles from read to read.
        const Bytes status = rig.read_rom(0x20000, 2);
        QCOMPARE(status.size(), std::size_t(2));
        // The XOR must be exactly 0x40: between the two reads DQ6 flips and no other bit does.
        QCOMPARE(uint8_t(status[0] ^ status[1]), uint8_t(0x40));
        // DQ7 stays 0 during an erase and would read 1 once the cells hold 0xFF.
        QCOMPARE(status[0] & 0x80, 0);
        // Makes sure the status was read before the erase could have ended, otherwise the toggle
        // check would mean nothing.
        QVERIFY(sim::adapter().now_us() - t0 < c.erase_time_us);
        // Counted from now rather than from the start of the erase, so the clock is certain to
        // pass its end.
        sim::adapter().advance_clock_us(c.erase_time_us);
        QVERIFY(rig.read_rom(0x20000, 16) == Bytes(16, 0xFF));
        QVERIFY(sim::adapter().rom_contents() == Bytes(0x80000, 0xFF));
    }

    void erase_takes_the_chip_time_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < sim::kFlashChipCount; ++i)
            QTest::newRow(sim::kFlashChips[i].name) << i;
    }
    void erase_takes_the_chip_time()
    {
        QFETCH(int, index);
        const sim::FlashChipModel &c = sim::kFlashChips[index];
        Rig rig;
        sim::adapter().insert_flash(c, 0);
        // Only the first 64 KiB get random data, whatever the capacity. The final comparison still
        // covers the whole chip.
        sim::adapter().load_flash(random_bytes(0x10000, 18));
        QVERIFY(rig.start());
        const int64_t t0 = sim::adapter().now_us();
        QCOMPARE(cmd_erase_flash(&rig.port), int(kFrameSize));
        int silent = 0;
        // Zero from read_ack means that a read timed out with no answer. The limit of 1000 keeps
        // the test from hanging if no acknowledgement ever comes.
        while (read_ack(&rig.port) == 0 && silent < 1000)
            ++silent;
        const int64_t took = sim::adapter().now_us() - t0;
        // The 10000 us on top leave room for the transfer of the frames.
        QVERIFY2(took >= c.erase_time_us && took < c.erase_time_us + 10000, qPrintable(QString::number(took)));
        // Each silent read uses up the 2 s timeout, so their number is the erase time divided by
        // 2000000, rounded down: 5000000 us would give 2, with the third read receiving the
        // answer.
        QCOMPARE(int64_t(silent), c.erase_time_us / 2000000);
        QVERIFY(sim::adapter().rom_contents() == Bytes(c.capacity, 0xFF));
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void program_command_per_chip_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("programs");
        for (int i = 0; i < sim::kFlashChipCount; ++i) {
            const sim::FlashChipModel &c = sim::kFlashChips[i];
            const QByteArray name(c.name);
            // Every chip gets two rows with opposite expectations, because it accepts exactly one
            // of the two program commands.
            QTest::newRow((name + ", 136").constData()) << i << false << !c.alt_program_only;
            QTest::newRow((name + ", 138").constData()) << i << true << c.alt_program_only;
        }
    }
    void program_command_per_chip()
    {
        QFETCH(int, index);
        QFETCH(bool, alt);
        QFETCH(bool, programs);
        const sim::FlashChipModel &c = sim::kFlashChips[index];
        Rig rig;
        sim::adapter().insert_flash(c, 0);
        QVERIFY(rig.start());
        // The chip's first bank, so a wrong bank mapping shows too.
        const uint8_t first_bank = uint8_t(256 - c.capacity / kBank);
        // The window gets 256 minus the number of banks, e.g. 256 - 8 = 248 for 512 KiB and 256 -
        // 64 = 192 for 4 MiB. Address 0x30080 is then offset 0x80 of the chip.
        QCOMPARE(cmd_write_register(&rig.port, kRegRomBank1, first_bank), 1);
        const Bytes block = random_bytes(128, 19);
        const int acked = alt ? cmd_program_block_alt(&rig.port, 0x30080, block.data(), 128)
                              : cmd_program_block(&rig.port, 0x30080, block.data(), 128);
        // Expected even where the chip ignores the command. The memory contents, not the
        // acknowledgement, tell whether programming worked.
        QCOMPARE(acked, 1);
        const Bytes got = slice(sim::adapter().rom_contents(), 0x80, 128);
        // A newly inserted flash is blank, so a command it does not understand leaves 0xFF.
        QVERIFY(got == (programs ? block : Bytes(128, 0xFF)));
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    // The host masks with the key from the device list, the firmware unmasks with the key
    // from its own serial: a block arrives intact only when both agree.
    void masking_round_trip_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("masked_index");
        // The low three bits of byte 0 select a key byte, and the block byte one place further on
        // is masked with it: 0xF8 & 7 = 0 selects key byte 0 and block byte 1. Byte 0 itself
        // travels unmasked, so the receiver can find the same position.
        QTest::newRow("first byte 0x05: block byte 6") << 0x05 << 6;
        QTest::newRow("first byte 0xF8: block byte 1") << 0xF8 << 1;
        QTest::newRow("first byte 0x07: block byte 8") << 0x07 << 8;
    }
    void masking_round_trip()
    {
        QFETCH(int, first);
        QFETCH(int, masked_index);
        Rig rig;
        // The serial has to be set before start(), because the host's key is compared after the
        // port has been opened.
        sim::adapter().set_serial("QW12ER34");
        const DeviceKey key = derive_device_key("QW12ER34", 8);
        sim::adapter().insert_flash(chip(0x20, 0x20, 0x56, 0x56), 0);
        QVERIFY(rig.start());
        QCOMPARE(device_key(), key);
        // Bank 255 is the last one, so address 0x30000 lands at 0x400000 - 0x10000 = 0x3F0000 in
        // the chip.
        cmd_write_register(&rig.port, kRegRomBank1, 255);
        Bytes block = random_bytes(128, 20);
        block[0] = uint8_t(first);
        // Drops the frames from start() and the register write, so that the log holds just the
        // program command.
        sim::adapter().clear_frame_log();
        QCOMPARE(cmd_program_block(&rig.port, 0x30000, block.data(), 128), 1);

        const auto log = sim::adapter().frame_log();
        QCOMPARE(log.size(), std::size_t(1));
        for (int i = 0; i < 128; ++i) {
            const uint8_t sent = log[0].data[std::size_t(i)];
            const uint8_t want = i == masked_index ? uint8_t(block[std::size_t(i)] ^ key[std::size_t(first & 7)])
                                                   : block[std::size_t(i)];
            QCOMPARE(sent, want);
        }
        const std::size_t top = 0x400000 - kBank;
        QVERIFY(slice(sim::adapter().rom_contents(), top, 128) == block);

        // A host key that disagrees leaves exactly the masked byte wrong.
        DeviceKey other = key;
        // The receiver undoes the mask with the old key byte k, so b ^ k ^ 0x21 ^ k leaves b ^
        // 0x21 in the chip.
        other[std::size_t(first & 7)] ^= 0x21;
        set_device_key(other);
        // Goes to the next 128 bytes, which are still blank. Programming over the first block
        // could only clear bits and would blur the comparison.
        QCOMPARE(cmd_program_block(&rig.port, 0x30080, block.data(), 128), 1);
        Bytes wrong = block;
        wrong[std::size_t(masked_index)] ^= 0x21;
        QVERIFY(slice(sim::adapter().rom_contents(), top + 0x80, 128) == wrong);
    }
};

QTEST_GUILESS_MAIN(TstSimCart)
#include "tst_sim_cart.moc"
