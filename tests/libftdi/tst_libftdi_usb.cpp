// The real libftdi 1.5 and our backend, driven through the port and the command set,
// against an FT232R emulated at the USB level (fake_libusb.cpp) in front of the
// emulated adapter. Everything runs on the adapter's virtual clock.
#include "fake_libusb.h"
#include "guarded_link.h"
#include "usb_fixture.h"

#include "cart_header.h"
#include "cart_profile.h"
#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "flash_probe.h"
#include "frame.h"
#include "port_clock.h"
#include "result_codes.h"
#include "transfers.h"
#include "usb_port.h"

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(std::vector<fakeusb::DeviceSetup>)

using namespace usbtest;

namespace {

bool has_control(uint8_t request, uint16_t value, uint16_t index)
{
    for (const fakeusb::ControlRequest &c : fakeusb::state().controls) {
        if (c.request == request && c.value == value && c.index == index)
            return true;
    }
    return false;
}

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
    void unplug_reads_io_error_then_no_device();

    void timed_out_transfer_keeps_its_bytes();
    void overrun_is_an_error();
    void host_stall_is_drained();
    void acks_cost_no_idle_period();
    void fault_table_data();
    void fault_table();
    void device_choice_data();
    void device_choice();
    void list_honours_capacity();
    void open_failures_data();
    void open_failures();
    void kernel_driver_not_rebound_per_operation();
    void settings_left_by_another_program();
};

void TstLibftdiUsb::init()
{
    fresh_usb_bus(kSerial);
}

void TstLibftdiUsb::cleanup()
{
    set_chosen_adapter(QByteArray());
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
    QCOMPARE(s.transfers_live, 0);
    QCOMPARE(s.abandoned_transfers, 0);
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

namespace {

// The D2XX functions straight, set up as the port sets them, to see their status codes.
FT_HANDLE open_line_handle()
{
    FT_HANDLE h = nullptr;
    if (FT_Open(0, &h) != FT_OK)
        return nullptr;
    if (FT_SetBaudRate(h, kPortBaud) != FT_OK || FT_SetLatencyTimer(h, kPortLatencyMs) != FT_OK
        || FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) != FT_OK
        || FT_SetTimeouts(h, kPortReadTimeoutMs, 0) != FT_OK) {
        FT_Close(h);
        return nullptr;
    }
    return h;
}

// Closed however the test ends.
struct Line {
    FT_HANDLE h = open_line_handle();
    ~Line()
    {
        if (h)
            FT_Close(h);
    }
    bool close()
    {
        const bool ok = FT_Close(h) == FT_OK;
        h = nullptr;
        return ok;
    }
};

bool request_rom(FT_HANDLE h, uint32_t address, uint32_t length)
{
    Frame f;
    f.set_command(kCmdReadRom);
    f.set_address(address);
    f.set_length(length);
    f.seal();
    uint32_t written = 0;
    return FT_Write(h, f.bytes, kFrameSize, &written) == FT_OK && written == kFrameSize;
}

enum class Op { Dump, SaveWrite, Program };

struct OpCase {
    Op op;
    const char *name;
    int fault_bytes;  // data an IN transfer carries before an armed fault hits it
};
const OpCase kOps[] = {
    {Op::Dump, "dump", 620},
    {Op::SaveWrite, "save write", 0},
    {Op::Program, "flash program", 0},
};

enum class Fault { None, InTimeout, InIo, InPipe, HostStall, Overrun, Unplug };

struct FaultCase {
    Fault fault;
    const char *name;
    bool must_succeed;  // nothing is lost: the backend has no excuse to fail
};
const FaultCase kFaults[] = {
    {Fault::None, "no fault", true},
    {Fault::InTimeout, "IN timeout with data", true},
    {Fault::InIo, "IN IO error", false},
    {Fault::InPipe, "IN pipe stall", false},
    {Fault::HostStall, "host stalls 20 ms", true},
    {Fault::Overrun, "chip overrun", false},
    {Fault::Unplug, "unplug", false},
};

void arm(Fault fault, Op op, int fault_bytes)
{
    fakeusb::Faults &f = fakeusb::state().faults;
    f.in_fault_bytes = fault_bytes;
    switch (fault) {
    case Fault::None: break;
    case Fault::InTimeout: f.in_timeout_at = 6; break;
    case Fault::InIo: f.in_io_error_at = 6; break;
    case Fault::InPipe: f.in_pipe_at = 6; break;
    case Fault::HostStall:
        f.stall_after_out = 3;
        f.stall_us = 20000;
        break;
    case Fault::Overrun: f.overrun_at_byte = op == Op::Dump ? 5000 : 9; break;
    case Fault::Unplug:
        if (op == Op::Dump)
            sim::adapter().faults().unplug_after_bytes = 40000;
        else
            sim::adapter().faults().unplug_after_frames = 20;
        break;
    }
}

// Runs one transfer body over the libftdi backend; true when the result is what the
// cartridge now holds (or the file now holds) byte for byte.
int run_op(Op op, bool *exact)
{
    *exact = false;
    Port port;
    if (!port.open())
        return kResultDeviceOpen;
    FILE *file = std::tmpfile();
    if (!file)
        return kResultFileOpen;
    int rc = kResultFailure;
    std::vector<uint8_t> buffer(kBankSize);
    CartProfile profile;
    Bytes expected;
    switch (op) {
    case Op::Dump:
        profile.rom_size = 0x20000;
        rc = dump_rom(&port, file, profile, buffer.data(), TransferHooks());
        *exact = file_contents(file) == sim::adapter().rom_contents();
        break;
    case Op::SaveWrite:
        expected = random_bytes(0x8000, 21);
        std::fwrite(expected.data(), 1, expected.size(), file);
        std::fflush(file);
        std::rewind(file);
        profile.save_size = int32_t(expected.size());
        profile.save_type = kSaveSram;
        rc = write_save(&port, file, profile, TransferHooks());
        *exact = sim::adapter().sram_contents() == expected;
        break;
    case Op::Program: {
        expected = random_bytes(0x10000, 22);
        std::fwrite(expected.data(), 1, expected.size(), file);
        std::fflush(file);
        std::rewind(file);
        rc = program_flash(&port, file, int32_t(sim::kFlashChips[0].capacity), false, TransferHooks());
        const Bytes flash = sim::adapter().rom_contents();
        *exact = std::equal(expected.begin(), expected.end(), flash.end() - std::ptrdiff_t(expected.size()));
        break;
    }
    }
    std::fclose(file);
    port.close();
    return rc;
}

void load_cartridge(Op op)
{
    switch (op) {
    case Op::Dump: sim::adapter().insert_mask_rom(rom_with_header(0x20000, 0x01, 20), 0); break;
    case Op::SaveWrite: sim::adapter().insert_mask_rom(Bytes(0x10000, 0x00), 0x8000); break;
    case Op::Program: sim::adapter().insert_flash(sim::kFlashChips[0], 0); break;
    }
}

} // namespace

// The unplug as the host controller reports it: the transfer in flight fails with an
// IO error, later calls with NO_DEVICE. The first already ends the read with an error.
void TstLibftdiUsb::unplug_reads_io_error_then_no_device()
{
    sim::adapter().insert_mask_rom(rom_with_header(0x10000, 0x00, 7), 0);
    Line line;
    FT_HANDLE h = line.h;
    QVERIFY(h);
    sim::adapter().faults().unplug_after_bytes = 20000;
    QVERIFY(request_rom(h, kRomWindow0, 0x10000));
    std::vector<uint8_t> buf(0x10000);
    uint32_t got = 0;
    QCOMPARE(FT_Read(h, buf.data(), uint32_t(buf.size()), &got), FT_STATUS(FT_IO_ERROR));
    QVERIFY(got < 20000u);
    QVERIFY(fakeusb::state().io_errors > 0);
    uint32_t rx = 0;
    QCOMPARE(FT_GetQueueStatus(h, &rx), FT_STATUS(FT_IO_ERROR));
    QVERIFY(line.close());
}

// A transfer that times out after carrying data: the data is part of the stream.
void TstLibftdiUsb::timed_out_transfer_keeps_its_bytes()
{
    const Bytes rom = rom_with_header(0x10000, 0x00, 8);
    sim::adapter().insert_mask_rom(rom, 0);
    Line line;
    FT_HANDLE h = line.h;
    QVERIFY(h);
    fakeusb::state().faults.in_timeout_at = 2;
    fakeusb::state().faults.in_fault_bytes = 12 * 62;
    QVERIFY(request_rom(h, kRomWindow0, 0x10000));
    std::vector<uint8_t> buf(0x10000);
    uint32_t got = 0;
    QCOMPARE(FT_Read(h, buf.data(), uint32_t(buf.size()), &got), FT_STATUS(FT_OK));
    QCOMPARE(got, uint32_t(buf.size()));
    QVERIFY(fakeusb::state().faults.in_timeout_at < 0);  // the fault did hit
    QVERIFY(buf == rom);
    QVERIFY(line.close());
}

// A byte the chip dropped (overrun bit in the status) fails the read that spans it,
// at once, and never passes as FT_OK.
void TstLibftdiUsb::overrun_is_an_error()
{
    sim::adapter().insert_mask_rom(rom_with_header(0x10000, 0x00, 9), 0);
    Line line;
    FT_HANDLE h = line.h;
    QVERIFY(h);
    fakeusb::state().faults.overrun_at_byte = 3000;
    QVERIFY(request_rom(h, kRomWindow0, 0x10000));
    std::vector<uint8_t> buf(0x10000);
    uint32_t got = 0;
    const int64_t start = sim::adapter().now_us();
    QCOMPARE(FT_Read(h, buf.data(), uint32_t(buf.size()), &got), FT_STATUS(FT_IO_ERROR));
    QVERIFY(got < uint32_t(buf.size()));
    QCOMPARE(fakeusb::state().overruns, 1);
    // Reported when the status bytes say so, not after the read timeout.
    QVERIFY(sim::adapter().now_us() - start < 1000000);
    QVERIFY(line.close());
}

// The host is held off right after sending a bank request (a loaded desktop): the
// transfers the backend keeps queued drain the chip, so nothing overflows.
void TstLibftdiUsb::host_stall_is_drained()
{
    const Bytes rom = rom_with_header(0x10000, 0x00, 10);
    sim::adapter().insert_mask_rom(rom, 0);
    Line line;
    FT_HANDLE h = line.h;
    QVERIFY(h);
    fakeusb::state().faults.stall_after_out = 1;
    fakeusb::state().faults.stall_us = 50000;  // 5000 bytes' worth: twenty chip buffers
    QVERIFY(request_rom(h, kRomWindow0, 0x10000));
    std::vector<uint8_t> buf(0x10000);
    uint32_t got = 0;
    QCOMPARE(FT_Read(h, buf.data(), uint32_t(buf.size()), &got), FT_STATUS(FT_OK));
    QCOMPARE(got, uint32_t(buf.size()));
    QCOMPARE(fakeusb::state().overruns, 0);
    QVERIFY(buf == rom);
    QVERIFY(line.close());
}

// A 1-byte acknowledgement is read as soon as the chip's latency timer sends it: a
// program block costs the line's time and no further idle period (virtual clock).
void TstLibftdiUsb::acks_cost_no_idle_period()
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

void TstLibftdiUsb::fault_table_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("fault");
    for (const OpCase &o : kOps) {
        for (const FaultCase &f : kFaults)
            QTest::newRow(qPrintable(QString("%1, %2").arg(o.name, f.name))) << int(&o - kOps) << int(&f - kFaults);
    }
}

// Every transfer under every fault ends byte-exact with success, or with an error code:
// never a wrong file or cartridge with success.
void TstLibftdiUsb::fault_table()
{
    QFETCH(int, op);
    QFETCH(int, fault);
    const OpCase &o = kOps[op];
    const FaultCase &f = kFaults[fault];
    load_cartridge(o.op);
    arm(f.fault, o.op, o.fault_bytes);
    bool exact = false;
    const int rc = run_op(o.op, &exact);
    if (rc == kResultSuccess)
        QVERIFY2(exact, "success with wrong data");
    if (f.must_succeed)
        QCOMPARE(rc, int(kResultSuccess));
    else
        QVERIFY(rc != kResultSuccess || exact);
    QVERIFY(rc == kResultSuccess || rc < 0 || rc == kResultFailure);
}

void TstLibftdiUsb::device_choice_data()
{
    QTest::addColumn<std::vector<fakeusb::DeviceSetup>>("bus");
    QTest::addColumn<int>("adapter_index");
    QTest::addColumn<QByteArray>("key_serial");  // empty: no key may be taken as derived
    QTest::addColumn<QByteArray>("chosen");      // the serial the user chose; empty: none

    fakeusb::DeviceSetup busy = chip(0x6001, 3, "QZ000002", false);
    busy.permitted = false;
    QTest::newRow("FT2232 first on the bus")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6010, 2, "FT2232AB", false), chip(0x6001, 7, kSerial, true)}
        << 1 << QByteArray(kSerial) << QByteArray();
    QTest::newRow("another FT232R that we may not open, after ours")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6001, 7, kSerial, true), busy} << 0 << QByteArray(kSerial)
        << QByteArray(kSerial);
    QTest::newRow("second FT232R after ours")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6001, 7, kSerial, true), chip(0x6001, 9, "QZ000002", false)}
        << 0 << QByteArray(kSerial) << QByteArray(kSerial);
    QTest::newRow("second FT232R before ours")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6001, 2, "QZ000002", false), chip(0x6001, 7, kSerial, true)}
        << 1 << QByteArray(kSerial) << QByteArray(kSerial);
    QTest::newRow("adapter without a serial")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6010, 2, "FT2232AB", false), chip(0x6001, 7, "", true)}
        << 1 << QByteArray() << QByteArray();
}

// With several FTDI devices on the bus the port opens the FT232R that is the adapter (the
// only one, or the one chosen), its frames reach that device only, and the key comes from
// that device's own serial.
void TstLibftdiUsb::device_choice()
{
    QFETCH(std::vector<fakeusb::DeviceSetup>, bus);
    QFETCH(int, adapter_index);
    QFETCH(QByteArray, key_serial);
    QFETCH(QByteArray, chosen);
    fakeusb::reset(bus);
    sim::adapter().set_serial(bus[std::size_t(adapter_index)].serial);
    sim::adapter().insert_flash(sim::kFlashChips[0], 0);
    set_chosen_adapter(chosen);

    Port port;
    QVERIFY(port.open());
    // The console can say which one it is, also without a serial.
    const fakeusb::DeviceSetup &mine = bus[std::size_t(adapter_index)];
    const QString expected = QStringLiteral("FT232R USB UART, %1, location %2")
                                 .arg(mine.serial.empty() ? QStringLiteral("no serial")
                                                          : QStringLiteral("serial %1").arg(mine.serial.c_str()))
                                 .arg(uint(mine.bus) << 8 | mine.address, 4, 16, QLatin1Char('0'));
    QCOMPARE(port.opened_device(), expected);
    QCOMPARE(device_key_derived(), !key_serial.isEmpty());
    if (!key_serial.isEmpty())
        QVERIFY(device_key() == derive_device_key(key_serial.constData(), 16));
    QVERIFY(port.close());
    // Masked program blocks land unmasked: right device, right key.
    bool exact = false;
    QCOMPARE(run_op(Op::Program, &exact), int(kResultSuccess));
    QVERIFY(exact);
    for (std::size_t i = 0; i < bus.size(); ++i) {
        if (int(i) != adapter_index)
            QCOMPARE(fakeusb::bytes_written_to(int(i)), int64_t(0));
    }
}

void TstLibftdiUsb::list_honours_capacity()
{
    fakeusb::reset({chip(0x6001, 3, "QZ000001", false), chip(0x6001, 7, kSerial, true),
                    chip(0x6010, 8, "FT2232AB", false), chip(0x6001, 9, "QZ000003", false)});
    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 3u);  // the FT232Rs only: the devices FT_Open can open, in the same order
    FT_DEVICE_LIST_INFO_NODE nodes[3];
    std::memset(nodes, 0xA5, sizeof nodes);
    uint32_t room = 1;
    QCOMPARE(FT_GetDeviceInfoList(nodes, &room), FT_STATUS(FT_INSUFFICIENT_RESOURCES));
    QCOMPARE(room, 1u);
    QCOMPARE(QByteArray(nodes[0].SerialNumber), QByteArray("QZ000001"));
    for (std::size_t i = 1; i < 3; ++i) {
        const auto *raw = reinterpret_cast<const uint8_t *>(&nodes[i]);
        QVERIFY(std::all_of(raw, raw + sizeof nodes[i], [](uint8_t b) { return b == 0xA5; }));
    }
    room = 3;
    QCOMPARE(FT_GetDeviceInfoList(nodes, &room), FT_STATUS(FT_OK));
    QCOMPARE(room, 3u);
    QCOMPARE(QByteArray(nodes[2].SerialNumber), QByteArray("QZ000003"));
    QCOMPARE(nodes[1].ID, 0x04036001u);
}

void TstLibftdiUsb::open_failures_data()
{
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<bool>("config_fails");
    QTest::addColumn<uint>("status");
    QTest::newRow("no permission") << false << false << uint(FT_DEVICE_NOT_OPENED);
    QTest::newRow("set configuration fails (-3)") << true << true << uint(FT_DEVICE_NOT_OPENED);
}

// A device that is there but cannot be opened is never "not found".
void TstLibftdiUsb::open_failures()
{
    QFETCH(bool, permitted);
    QFETCH(bool, config_fails);
    QFETCH(uint, status);
    fakeusb::DeviceSetup d = chip(0x6001, 7, kSerial, true);
    d.permitted = permitted;
    fakeusb::reset(std::vector<fakeusb::DeviceSetup>{d});
    fakeusb::state().faults.set_configuration_fails = config_fails;
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x77));
    QCOMPARE(FT_Open(0, &h), FT_STATUS(status));
    QVERIFY(h == nullptr);
    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 1u);
}

// ftdi_sio is detached once and stays away between operations, so no tty appears for
// ModemManager or a terminal to write into; it comes back when the program lets go.
void TstLibftdiUsb::kernel_driver_not_rebound_per_operation()
{
    fakeusb::DeviceSetup d = chip(0x6001, 7, kSerial, true);
    d.kernel_driver = true;
    fakeusb::reset(std::vector<fakeusb::DeviceSetup>{d});
    for (int i = 0; i < 3; ++i) {
        Port port;
        QVERIFY(port.open());
        QVERIFY(!fakeusb::kernel_driver_bound(0));
        DeviceInfo info;
        QCOMPARE(cmd_device_info(&port, &info), 1);
        QVERIFY(port.close());
        QVERIFY(!fakeusb::kernel_driver_bound(0));
    }
    QCOMPARE(fakeusb::state().detaches, 1);
    QCOMPARE(fakeusb::state().reattaches, 0);
    d2xx_libftdi::reattach_kernel_drivers();
    QVERIFY(fakeusb::kernel_driver_bound(0));
    QCOMPARE(fakeusb::state().reattaches, 1);
}

// Flow control and bit-bang mode another program left set are cleared at open.
void TstLibftdiUsb::settings_left_by_another_program()
{
    fakeusb::state().flow_control = 0x0100;  // RTS/CTS: the adapter never raises CTS
    fakeusb::state().bitmode = 0x01;         // asynchronous bit-bang
    Port port;
    DeviceInfo info;
    QCOMPARE(cmd_device_info(&port, &info), 1);
    QCOMPARE(fakeusb::state().flow_control, uint16_t(0));
    QCOMPARE(fakeusb::state().bitmode, uint8_t(0));
}

QTEST_GUILESS_MAIN(TstLibftdiUsb)
#include "tst_libftdi_usb.moc"
