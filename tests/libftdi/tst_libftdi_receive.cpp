// The libftdi backend's receive side at the D2XX level, over the USB-level fake with the
// receive thread on (as shipped) and, run again by ctest, off: a submission that fails
// while opening, cancels the host controller never calls back followed by a purge, a purge
// while the adapter streams, and line errors reported by packets without data.
#include "fake_libusb.h"
#include "usb_fixture.h"

#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_pipe.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "guarded_link.h"
#include "port_clock.h"

#include <QtTest>

#include <vector>

using namespace usbtest;

namespace {

// A handle set up as the port sets it.
struct Line {
    FT_HANDLE h = nullptr;
    Line()
    {
        if (FT_Open(0, &h) != FT_OK) {
            h = nullptr;
            return;
        }
        if (FT_SetBaudRate(h, kPortBaud) != FT_OK || FT_SetLatencyTimer(h, kPortLatencyMs) != FT_OK
            || FT_SetTimeouts(h, kPortReadTimeoutMs, 0) != FT_OK)
            close();
    }
    ~Line() { close(); }
    bool close()
    {
        const bool ok = h && FT_Close(h) == FT_OK;
        h = nullptr;
        return ok;
    }
};

Bytes read_exactly(FT_HANDLE h, uint32_t n, FT_STATUS *status)
{
    Bytes out(n);
    uint32_t got = 0;
    *status = FT_Read(h, out.data(), n, &got);
    out.resize(got);
    return out;
}

} // namespace

class TstLibftdiReceive : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void failed_submission_at_open_data();
    void failed_submission_at_open();
    void stuck_cancels_then_purge();
    void purge_while_streaming();
    void line_errors_without_data_fail_nothing();
};

void TstLibftdiReceive::init()
{
    fresh_usb_bus(kSerial);
}

void TstLibftdiReceive::cleanup()
{
    d2xx_libftdi::restore_ftdi_ops();
    set_port_clock(nullptr);
    const fakeusb::State &s = fakeusb::state();
    QCOMPARE(d2xx_libftdi::open_handle_count(), 0);
    QCOMPARE(d2xx_libftdi::pipe_orphans(), 0);
    QCOMPARE(s.opens, s.closes);
    QCOMPARE(s.claims, s.releases);
    QCOMPARE(s.inits, s.exits);
    QCOMPARE(s.transfers_live, 0);
    QCOMPARE(s.abandoned_transfers, 0);
}

void TstLibftdiReceive::failed_submission_at_open_data()
{
    QTest::addColumn<int>("failing");
    QTest::newRow("first transfer") << 1;
    QTest::newRow("last transfer") << d2xx_libftdi::kRxTransfers;
}

// The open fails cleanly: the transfers already queued are cancelled and come back before
// the open returns (nothing waits for a thread that is not running yet), nothing is left
// behind, and the next open works.
void TstLibftdiReceive::failed_submission_at_open()
{
    QFETCH(int, failing);
    fakeusb::state().faults.submit_fails_at = failing;
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x77));
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_DEVICE_NOT_OPENED));
    QVERIFY(h == nullptr);
    QCOMPARE(fakeusb::state().transfers_live, 0);
    QCOMPARE(fakeusb::state().abandoned_transfers, 0);
    QCOMPARE(fakeusb::state().opens, fakeusb::state().closes);

    Line line;
    QVERIFY(line.h);
    QVERIFY(line.close());
}

// The host controller does not call the cancelled transfers back while the purge waits for
// them; they come once the purge has queued fresh ones. Their memory is still there for them
// (then freed), and the handle goes on working.
void TstLibftdiReceive::stuck_cancels_then_purge()
{
    const Bytes rom = rom_with_header(0x10000, 0x00, 31);
    sim::adapter().insert_mask_rom(rom, 0);
    Line line;
    QVERIFY(line.h);
    fakeusb::state().faults.stuck_cancels = true;
    QCOMPARE(FT_Purge(line.h, FT_PURGE_RX), FT_STATUS(FT_OK));
    fakeusb::state().faults.stuck_cancels = false;
    QCOMPARE(fakeusb::state().stuck_cancels, d2xx_libftdi::kRxTransfers);

    QVERIFY(request_rom(line.h, kRomWindow0 + 0x200, 256));
    FT_STATUS status = FT_OTHER_ERROR;
    const Bytes got = read_exactly(line.h, 256, &status);
    QCOMPARE(status, FT_STATUS(FT_OK));
    QVERIFY(std::equal(got.begin(), got.end(), rom.begin() + 0x200) && got.size() == 256);
    QCOMPARE(fakeusb::state().late_cancels, d2xx_libftdi::kRxTransfers);
    QCOMPARE(d2xx_libftdi::pipe_orphans(), 0);  // the late callbacks freed what they needed
    QVERIFY(line.close());
}

// A purge while a bank streams in: what follows it is the rest of the stream, unbroken,
// nothing from before it, and the next request is answered exactly.
void TstLibftdiReceive::purge_while_streaming()
{
    const Bytes rom = rom_with_header(0x10000, 0x00, 32);
    sim::adapter().insert_mask_rom(rom, 0);
    Line line;
    QVERIFY(line.h);
    QVERIFY(request_rom(line.h, kRomWindow0, 0x10000));
    FT_STATUS status = FT_OTHER_ERROR;
    const Bytes head = read_exactly(line.h, 10000, &status);
    QCOMPARE(status, FT_STATUS(FT_OK));
    QVERIFY(std::equal(head.begin(), head.end(), rom.begin()));
    QCOMPARE(FT_Purge(line.h, FT_PURGE_RX | FT_PURGE_TX), FT_STATUS(FT_OK));

    const Bytes tail = read_exactly(line.h, 0x10000, &status);  // ends by the read timeout
    QCOMPARE(status, FT_STATUS(FT_OK));
    QVERIFY2(!tail.empty() && tail.size() < 0x10000 - head.size(), qPrintable(QString::number(tail.size())));
    QVERIFY(std::equal(tail.begin(), tail.end(), rom.end() - std::ptrdiff_t(tail.size())));

    QVERIFY(request_rom(line.h, kRomWindow0 + 0x80, 128));
    const Bytes again = read_exactly(line.h, 128, &status);
    QCOMPARE(status, FT_STATUS(FT_OK));
    QVERIFY(again.size() == 128 && std::equal(again.begin(), again.end(), rom.begin() + 0x80));
    QVERIFY(line.close());
}

// The idle chip's status-only packets report break and framing errors (a glitch on the
// line): no byte is missing, so program blocks are acknowledged and read without a retry.
void TstLibftdiReceive::line_errors_without_data_fail_nothing()
{
    sim::adapter().insert_flash(sim::kFlashChips[0], 0);
    USBPortWin port;
    QVERIFY(port.open());
    fakeusb::state().faults.idle_line_errors = 100000;
    GuardedLink link(&port);
    const Bytes data = random_bytes(8 * 128, 33);
    for (int i = 0; i < 8; ++i)
        QVERIFY(link.write(kCmdProgramBlock, uint32_t(i * 128), data.data() + i * 128, 128));
    QCOMPARE(link.retries(), 0);
    QVERIFY(fakeusb::state().faults.idle_line_errors < 100000);  // the chip did report them
    QCOMPARE(port.pending(), 0);
    QVERIFY(port.close());
    QCOMPARE(sim::adapter().refused_frames(), 0);
}

QTEST_GUILESS_MAIN(TstLibftdiReceive)
#include "tst_libftdi_receive.moc"
