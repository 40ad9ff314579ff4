// The real libftdi 1.5 and our backend over an FT232R emulated at the USB level
// (fake_libusb.cpp), driven through the port, the command set and the transfer bodies:
// the adapter's commands, Cart Info's sequence, a dump, an erase and program, and what
// an acknowledgement costs. Everything runs on the adapter's virtual clock.
#include "usb_suite.h"

#include "guarded_link.h"

#include "cart_header.h"
#include "cart_profile.h"
#include "commands.h"
#include "emulated_adapter.h"
#include "flash_probe.h"
#include "result_codes.h"
#include "transfers.h"
#include "usb_port.h"

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace usbtest;

class TstLibftdiUsbCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void device_link_commands();
    void cart_info_sequence();
    void rom_dump_equals_cartridge();
    void flash_erase_and_program();
    void acks_cost_no_idle_period();
};

void TstLibftdiUsbCommands::init()
{
    fresh_usb_bus(kSerial);
}

void TstLibftdiUsbCommands::cleanup()
{
    end_usb_test();
}

void TstLibftdiUsbCommands::device_link_commands()
{
    sim::adapter().set_firmware_version(0x02, 0x17);
    sim::adapter().insert_mask_rom(rom_with_header(0x20000, 0x02, 1), 0x8000);
    Port port;
    DeviceInfo info;
    QCOMPARE(cmd_device_info(&port, &info), 1);
    QCOMPARE(int(info.version[0]), 0);
    QCOMPARE(int(info.version[1]), 2);
    QCOMPARE(int(info.version[2]), 1);
    QCOMPARE(int(info.version[3]), 7);
    QVERIFY(!port.is_open());

    QVERIFY(port.open());
    QCOMPARE(cmd_cart_init(&port), 1);
    QCOMPARE(cmd_write_register(&port, kRegRomBank0, 0xFE), 1);
    QCOMPARE(int(sim::adapter().bank_register(2)), 0xFE);
    uint8_t block[128];
    QCOMPARE(cmd_read_rom(&port, kRomWindow0 + 0x100, block, 128), 128);
    const Bytes rom = sim::adapter().rom_contents();
    QVERIFY(std::memcmp(block, rom.data() + 0x100, 128) == 0);  // bank 0xFE is the first of two
    const uint8_t saved[4] = {1, 2, 3, 4};
    uint8_t ram[4] = {};
    QCOMPARE(cmd_write_register(&port, kRegSaveBank, 0), 1);
    QCOMPARE(cmd_write_ram(&port, kSaveWindow, saved, 4), 1);
    QCOMPARE(cmd_read_ram(&port, kSaveWindow, ram, 4), 4);
    QVERIFY(std::memcmp(ram, saved, 4) == 0);
    QVERIFY(std::memcmp(sim::adapter().sram_contents().data(), saved, 4) == 0);
    QVERIFY(port.close());
    QCOMPARE(sim::adapter().refused_frames(), 0);
}

void TstLibftdiUsbCommands::cart_info_sequence()
{
    sim::adapter().insert_flash(sim::kFlashChips[2], 0);
    const Bytes image = rom_with_header(0x100000, 0x03, 2);
    sim::adapter().load_flash(image);

    Port info_port;
    DeviceInfo info;
    QCOMPARE(cmd_device_info(&info_port, &info), 1);

    Port port;
    const FlashProbe probe = probe_flash(&port, true);
    const uint8_t *id = sim::kFlashChips[2].id;
    QCOMPARE(probe.flash_id(), uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24);
    QVERIFY(std::memcmp(probe.tail, image.data() + image.size() - 16, 16) == 0);

    uint8_t header[16] = {};
    QVERIFY(port.open());
    QCOMPARE(cmd_cart_init(&port), 1);
    QCOMPARE(cmd_read_rom(&port, kHeaderAddress, header, 16), 16);
    QVERIFY(port.close());
    QVERIFY(std::memcmp(header, image.data() + image.size() - 16, 16) == 0);
    QCOMPARE(decode_cart_header(header).rom_size, 0x100000);
}

void TstLibftdiUsbCommands::rom_dump_equals_cartridge()
{
    const Bytes rom = rom_with_header(0x80000, 0x02, 3);
    sim::adapter().insert_mask_rom(rom, 0);
    Port port;
    QVERIFY(port.open());
    FILE *file = std::tmpfile();
    QVERIFY(file);
    CartProfile profile;
    profile.rom_size = int32_t(rom.size());
    std::vector<uint8_t> buffer(kBankSize);
    const int64_t start = sim::adapter().now_us();
    const int idle_before = fakeusb::state().idle_in;
    QCOMPARE(dump_rom(&port, file, profile, buffer.data(), TransferHooks()), int(kResultSuccess));
    const int64_t elapsed_us = sim::adapter().now_us() - start;
    QVERIFY(port.close());
    QVERIFY(file_contents(file) == rom);
    std::fclose(file);
    // At 10 us a byte the line needs 5.2 s for 512 KiB; idle answers come one latency
    // period apart, so the dump costs little more than the line time.
    QVERIFY2(elapsed_us >= int64_t(rom.size()) * 10 && elapsed_us < int64_t(rom.size()) * 12,
             qPrintable(QString::number(elapsed_us)));
    QVERIFY(fakeusb::state().idle_in - idle_before < 200);
}

void TstLibftdiUsbCommands::flash_erase_and_program()
{
    sim::adapter().insert_flash(sim::kFlashChips[0], 0);
    sim::adapter().load_flash(random_bytes(0x20000, 4));
    Port port;
    QVERIFY(port.open());
    // The erase runs for seconds; each 2 s acknowledgement read idles on latency-paced transfers.
    QCOMPARE(erase_flash_chip(&port, TransferHooks()), int(kResultSuccess));
    Bytes erased = sim::adapter().rom_contents();
    QVERIFY(std::all_of(erased.begin(), erased.end(), [](uint8_t b) { return b == 0xFF; }));

    Bytes image = random_bytes(0x20000, 5);
    std::fill(image.begin() + 0x1000, image.begin() + 0x3000, uint8_t(0xFF));
    FILE *file = std::tmpfile();
    QVERIFY(file);
    QCOMPARE(std::fwrite(image.data(), 1, image.size(), file), image.size());
    QCOMPARE(program_flash(&port, file, int32_t(sim::kFlashChips[0].capacity), false, TransferHooks()),
             int(kResultSuccess));
    std::fclose(file);
    QVERIFY(port.close());
    // The blocks went through masked with the key from the USB serial: the adapter unmasked them.
    const Bytes flash = sim::adapter().rom_contents();
    QVERIFY(std::equal(image.begin(), image.end(), flash.end() - std::ptrdiff_t(image.size())));
    QCOMPARE(sim::adapter().refused_frames(), 0);
}

// A 1-byte acknowledgement is read as soon as the chip's latency timer sends it: a
// program block costs the line's time and no further idle period (virtual clock).
void TstLibftdiUsbCommands::acks_cost_no_idle_period()
{
    sim::adapter().insert_flash(sim::kFlashChips[0], 0);
    Port port;
    QVERIFY(port.open());
    const Bytes data = random_bytes(16 * 128, 11);
    const int64_t start = sim::adapter().now_us();
    for (int i = 0; i < 16; ++i)
        QCOMPARE(cmd_program_block(&port, uint32_t(i * 128), data.data() + i * 128, 128), 1);
    const int64_t per_block = (sim::adapter().now_us() - start) / 16;
    // 140 request bytes, 128 programmed bytes, the ack byte, then the 2 ms latency timer.
    const int64_t line_minimum = 140 * 10 + 128 * 10 + 10 + 2000;
    QVERIFY2(per_block >= line_minimum && per_block <= line_minimum * 102 / 100,
             qPrintable(QString::number(per_block)));

    // The same through the transfers' guarded link, whose look for stray bytes before
    // every command must not cost a latency period of its own.
    GuardedLink link(&port);
    const int64_t guarded_start = sim::adapter().now_us();
    for (int i = 0; i < 16; ++i)
        QVERIFY(link.write(kCmdProgramBlock, uint32_t(0x800 + i * 128), data.data() + i * 128, 128));
    const int64_t guarded_per_block = (sim::adapter().now_us() - guarded_start) / 16;
    QVERIFY2(guarded_per_block >= line_minimum && guarded_per_block <= line_minimum * 102 / 100,
             qPrintable(QString::number(guarded_per_block)));
    QCOMPARE(link.retries(), 0);
    QVERIFY(port.close());
}

QTEST_GUILESS_MAIN(TstLibftdiUsbCommands)
#include "tst_libftdi_usb_commands.moc"
