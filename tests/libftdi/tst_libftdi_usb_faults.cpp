// The real libftdi 1.5 and our backend over an FT232R emulated at the USB level
// (fake_libusb.cpp), with the faults of the USB line: the adapter unplugged mid-dump,
// transfers that time out, fail or stall, a chip overrun, and every transfer body under
// every fault. Everything runs on the adapter's virtual clock.
#include "usb_suite.h"

#include "cart_profile.h"
#include "commands.h"
#include "d2xx.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "result_codes.h"
#include "transfers.h"
#include "usb_port.h"

#include <QtTest>

#include <cstdio>
#include <vector>

using namespace usbtest;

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

} // namespace

class TstLibftdiUsbFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void unplug_data();
    void unplug();
    void unplug_reads_io_error_then_no_device();
    void timed_out_transfer_keeps_its_bytes();
    void overrun_is_an_error();
    void host_stall_is_drained();
    void fault_table_data();
    void fault_table();
};

void TstLibftdiUsbFaults::init()
{
    fresh_usb_bus(kSerial);
}

void TstLibftdiUsbFaults::cleanup()
{
    end_usb_test();
}

void TstLibftdiUsbFaults::unplug_data()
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
void TstLibftdiUsbFaults::unplug()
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

// The unplug as the host controller reports it: the transfer in flight fails with an
// IO error, later calls with NO_DEVICE. The first already ends the read with an error.
void TstLibftdiUsbFaults::unplug_reads_io_error_then_no_device()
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
void TstLibftdiUsbFaults::timed_out_transfer_keeps_its_bytes()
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
void TstLibftdiUsbFaults::overrun_is_an_error()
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
void TstLibftdiUsbFaults::host_stall_is_drained()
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

void TstLibftdiUsbFaults::fault_table_data()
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
void TstLibftdiUsbFaults::fault_table()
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

QTEST_GUILESS_MAIN(TstLibftdiUsbFaults)
#include "tst_libftdi_usb_faults.moc"
