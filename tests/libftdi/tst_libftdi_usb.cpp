// The real libftdi 1.5 and our backend, driven through the port and the command set,
// against an FT232R emulated at the USB level (fake_libusb.cpp) in front of the
// emulated adapter. Everything runs on the adapter's virtual clock.
#include "fake_libusb.h"

#include "cart_header.h"
#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "flash_probe.h"
#include "port_clock.h"
#include "result_codes.h"
#include "transfers.h"
#include "usb_port.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const char kSerial[] = "QF7T2K9A";

int64_t adapter_ms()
{
    return sim::adapter().now_us() / 1000;
}

Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = uint8_t(gen() >> 24);
    return out;
}

// A ROM image whose last 16 bytes are a header for the given size code.
Bytes rom_with_header(std::size_t size, uint8_t size_code, uint32_t seed)
{
    Bytes rom = random_bytes(size, seed);
    uint8_t *h = rom.data() + size - 16;
    std::memset(h, 0, 16);
    h[0] = 0xEA;   // jump opcode, as cartridges carry it
    h[6] = 0x01;   // publisher
    h[7] = 0x01;   // color
    h[10] = size_code;
    h[11] = 0x00;  // no save
    return rom;
}

Bytes file_contents(FILE *f)
{
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    Bytes out(std::size_t(std::max(n, 0L)));
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    return out;
}

bool has_control(uint8_t request, uint16_t value, uint16_t index)
{
    for (const fakeusb::ControlRequest &c : fakeusb::state().controls) {
        if (c.request == request && c.value == value && c.index == index)
            return true;
    }
    return false;
}

// A port that is closed however the test ends, so one failure does not leak into the next test.
class Port : public USBPortWin
{
public:
    ~Port() override { close(); }
};

} // namespace

class TstLibftdiUsb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void divisor_of_one_megabaud();
    void enumeration_and_open();
    void device_link_commands();
    void cart_info_sequence();
    void rom_dump_equals_cartridge();
    void flash_erase_and_program();
    void unplug_data();
    void unplug();

private:
    QElapsedTimer wall;
};

void TstLibftdiUsb::init()
{
    sim::adapter().reset();
    sim::adapter().set_serial(kSerial);
    fakeusb::reset(kSerial);
    reset_device_key_for_tests();
    set_port_clock(&sim::virtual_seconds);
    // The backend's read deadline on the adapter's clock, like everything else here.
    d2xx_libftdi::ftdi_ops().now_ms = adapter_ms;
    wall.start();
}

void TstLibftdiUsb::cleanup()
{
    d2xx_libftdi::restore_ftdi_ops();
    set_port_clock(nullptr);
    const fakeusb::State &s = fakeusb::state();
    QCOMPARE(d2xx_libftdi::open_handle_count(), 0);
    QCOMPARE(s.opens, s.closes);
    QCOMPARE(s.claims, s.releases);
    QCOMPARE(s.inits, s.exits);
    QCOMPARE(s.config_gets, s.config_frees);
    QCOMPARE(s.lists, s.list_frees);
    QCOMPARE(s.device_refs, 0);
    QVERIFY2(wall.elapsed() < 20000, qPrintable(QString::number(wall.elapsed())));
}

// The decoder agrees with the FTDI divisor rules on known requests.
void TstLibftdiUsb::divisor_of_one_megabaud()
{
    QCOMPARE(fakeusb::decode_baud(3, 0), 1000000u);
    QCOMPARE(fakeusb::decode_baud(0x4138, 0), 9600u);  // 312.5: 9600 baud as FTDI documents it
    QCOMPARE(fakeusb::decode_baud(0, 0), 3000000u);
    QCOMPARE(fakeusb::decode_baud(1, 0), 2000000u);
    QCOMPARE(fakeusb::decode_baud(0x001A, 0), 115385u);  // 26: 115200 within 0.2 %
}

void TstLibftdiUsb::enumeration_and_open()
{
    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 1u);
    FT_DEVICE_LIST_INFO_NODE node{};
    QCOMPARE(FT_GetDeviceInfoList(&node, &count), FT_STATUS(FT_OK));
    QCOMPARE(node.ID, 0x04036001u);
    QCOMPARE(node.Type, 5u);
    QCOMPARE(node.Flags, 0u);
    QCOMPARE(QByteArray(node.SerialNumber), QByteArray(kSerial));
    QCOMPARE(QByteArray(node.Description), QByteArray("FT232R USB UART"));

    // Something stale waiting in the chip before the port opens gets purged.
    const uint8_t junk[3] = {0x55, 0x04, 0x00};
    sim::adapter().host_write(junk, sizeof junk);

    Port port;
    fakeusb::state().controls.clear();
    QVERIFY(port.open());
    const fakeusb::State &s = fakeusb::state();
    // libftdi resets the chip on open and sets 9600 baud; the port's settings follow.
    // (wIndex 1 is the chip's single port, A; the baud divisor uses it for its own bits.)
    QVERIFY(has_control(0x00, 0, 1));
    QVERIFY(has_control(0x03, 3, 0));       // divisor 3 of the 3 MHz clock
    QVERIFY(has_control(0x04, 0x0008, 1));  // 8 data bits, no parity, 1 stop bit
    QVERIFY(has_control(0x09, 2, 1));       // latency timer 2 ms
    QCOMPARE(s.baud, 1000000u);
    QCOMPARE(s.bits, uint8_t(8));
    QCOMPARE(s.stop, uint8_t(0));
    QCOMPARE(s.parity, uint8_t(0));
    QCOMPARE(s.latency_ms, uint8_t(2));
    // ftdi_sio, were it bound, comes back when the interface is released.
    QVERIFY(s.auto_detach);
    QCOMPARE(s.detaches, 0);
    QCOMPARE(s.claims, 1);
    QVERIFY(device_key() == derive_device_key(kSerial, 16));

    // While open, the list shows the device as ours.
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(FT_GetDeviceInfoList(&node, &count), FT_STATUS(FT_OK));
    QCOMPARE(node.Flags, 1u);
    QCOMPARE(QByteArray(node.SerialNumber), QByteArray(kSerial));

    QVERIFY(port.close());
    QCOMPARE(s.releases, 1);
}

void TstLibftdiUsb::device_link_commands()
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

void TstLibftdiUsb::cart_info_sequence()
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

void TstLibftdiUsb::rom_dump_equals_cartridge()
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

void TstLibftdiUsb::flash_erase_and_program()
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

void TstLibftdiUsb::unplug_data()
{
    QTest::addColumn<int>("after_bytes");
    QTest::addColumn<int>("after_frames");
    QTest::newRow("mid-bank") << 30000 << -1;
    QTest::newRow("after a whole bank") << 65536 + 1 << -1;
    QTest::newRow("after the bank request") << -1 << 3;
}

// The adapter disappears during a dump: the dump fails with a device-transfer error
// at once instead of hanging, every later call fails without touching the USB, and
// closing still releases everything.
void TstLibftdiUsb::unplug()
{
    QFETCH(int, after_bytes);
    QFETCH(int, after_frames);
    sim::adapter().insert_mask_rom(rom_with_header(0x40000, 0x02, 6), 0);
    Port port;
    QVERIFY(port.open());
    sim::adapter().faults().unplug_after_bytes = after_bytes;
    sim::adapter().faults().unplug_after_frames = after_frames;

    FILE *file = std::tmpfile();
    QVERIFY(file);
    CartProfile profile;
    profile.rom_size = 0x40000;
    std::vector<uint8_t> buffer(kBankSize);
    const int64_t start = sim::adapter().now_us();
    QCOMPARE(dump_rom(&port, file, profile, buffer.data(), TransferHooks()), int(kResultDeviceTransfer));
    std::fclose(file);
    QVERIFY(sim::adapter().unplugged());
    QVERIFY(fakeusb::state().no_device_errors > 0);
    // No read waited out its timeout after the unplug was seen.
    QVERIFY2(sim::adapter().now_us() - start < 4000000, qPrintable(QString::number(sim::adapter().now_us() - start)));

    const int bulk = fakeusb::state().bulk_in + fakeusb::state().bulk_out;
    const int64_t now = sim::adapter().now_us();
    uint8_t b[16];
    QCOMPARE(port.read_data(b, 16), 0);
    QCOMPARE(cmd_cart_init(&port), 0);
    QCOMPARE(fakeusb::state().bulk_in + fakeusb::state().bulk_out, bulk);
    QCOMPARE(sim::adapter().now_us(), now);
    QVERIFY(port.close());

    uint32_t count = 9;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 0u);
    QVERIFY(!port.open());
}

QTEST_GUILESS_MAIN(TstLibftdiUsb)
#include "tst_libftdi_usb.moc"
