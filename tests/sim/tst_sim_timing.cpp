// The emulated adapter's clock and line timing: reads that time out on the virtual
// clock, queue polling, the modelled time of replies by length, and the real-time line
// mode, whose waits sleep without the model's lock.
#include "sim_fixture.h"

#include "commands.h"
#include "usb_port.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace simtest;

namespace {

constexpr int64_t kRequestUs = 1400;  // 140 bytes at 10 us
constexpr int64_t kLatencyUs = 2000;

double wall_ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

class TstSimTiming : public QObject
{
    Q_OBJECT

private slots:
    // A silent 2-second read costs 2 s of adapter time and no wall time.
    void virtual_read_timeout()
    {
        Session s;
        Line line;
        QVERIFY(line.open());
        const int64_t before = sim::adapter().now_us();
        QCOMPARE(line.read(1).size(), std::size_t(0));
        QCOMPARE(sim::adapter().now_us() - before, int64_t(2000000));
        FT_Close(line.h);
        line.h = nullptr;

        // The port's whole-second wait runs on the same clock.
        set_port_clock(&sim::virtual_seconds);
        USBPortWin port;
        QVERIFY(port.open());
        const int64_t start = sim::adapter().now_us();
        QCOMPARE(port.read_status(), -1);
        const int64_t waited = sim::adapter().now_us() - start;
        QVERIFY2(waited > 2000000 && waited <= 3000000, qPrintable(QString::number(waited)));
        port.close();
    }

    void read_timeout_is_zero_until_set()
    {
        Session s;
        Line line;
        QVERIFY(line.open(false));
        FT_SetBaudRate(line.h, 1000000);  // configured, timeouts left alone
        line.write(request(kCmdCartInit));
        const int64_t before = sim::adapter().now_us();
        QCOMPARE(line.read(1).size(), std::size_t(0));  // not there yet: back at once
        QCOMPARE(sim::adapter().now_us(), before);
        // The latency timer is still at its 16 ms after open: the byte waits in the chip.
        sim::adapter().advance_clock_us(1400 + 10 + 15000);
        QCOMPARE(line.read(1).size(), std::size_t(0));
        sim::adapter().advance_clock_us(1000);
        QCOMPARE(line.read(1).size(), std::size_t(1));
    }

    void queue_polling_advances_the_virtual_clock()
    {
        Session s;
        Line line;
        QVERIFY(line.open());
        const int64_t t0 = sim::adapter().now_us();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(line.pending(), 0u);
        QCOMPARE(sim::adapter().now_us() - t0, int64_t(5000));
        line.write(request(kCmdCartInit));
        while (line.pending() == 0) {
        }
        const int64_t t1 = sim::adapter().now_us();
        QCOMPARE(line.pending(), 1u);
        QCOMPARE(sim::adapter().now_us(), t1);  // something waiting: time stands
    }

    // The line model: 10 us per byte each way, 62-byte USB packets at once, a trailing
    // partial packet after the 2 ms latency timer.
    void line_timing_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("due_us");
        QTest::newRow("ack-sized: 1 byte + latency") << 1 << qint64(kRequestUs + 10 + kLatencyUs);
        QTest::newRow("one full packet") << 62 << qint64(kRequestUs + 620);
        QTest::newRow("63 bytes: second packet partial") << 63 << qint64(kRequestUs + 630 + kLatencyUs);
        QTest::newRow("64 KiB") << 65536 << qint64(kRequestUs + 655360 + kLatencyUs);
        QTest::newRow("1057 full packets") << 65534 << qint64(kRequestUs + 655340);
    }
    void line_timing()
    {
        QFETCH(int, length);
        QFETCH(qint64, due_us);
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 4), 0);
        Line line;
        QVERIFY(line.open());
        const int64_t t0 = sim::adapter().now_us();
        line.write(request(kCmdReadRom, 0x20000, uint32_t(length)));
        QCOMPARE(line.read(uint32_t(length)).size(), std::size_t(length));
        QCOMPARE(sim::adapter().now_us() - t0, int64_t(due_us));
    }

    void realtime_64k_read_takes_the_modelled_time()
    {
        Session s;
        set_port_clock(nullptr);
        sim::adapter().set_line_mode(sim::LineMode::RealTime);
        sim::adapter().insert_mask_rom(random_bytes(0x80000, 5), 0);
        USBPortWin port;
        QVERIFY(port.open());
        std::vector<uint8_t> buf(0x10000);
        const auto t0 = std::chrono::steady_clock::now();
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 0x10000), 0x10000);
        const double ms = wall_ms_since(t0);
        port.close();
        sim::adapter().set_line_mode(sim::LineMode::Virtual);
        // Modelled: 1.4 + 655.36 + 2 ms. A sleep never ends early, so the modelled time is a
        // floor whatever the machine's load; how far above it a loaded machine lands is not
        // this test's business (the benchmark shows the speed).
        QVERIFY2(ms >= 650.0, qPrintable(QString::number(ms)));
        const auto rom = sim::adapter().rom_contents();
        QVERIFY(std::equal(buf.begin(), buf.end(), rom.end() - 0x10000));
    }

    // A RealTime read sleeps without the model's lock: others get through meanwhile.
    void realtime_wait_does_not_hold_the_lock()
    {
        Session s;
        sim::adapter().set_line_mode(sim::LineMode::RealTime);
        Line line;
        QVERIFY(line.open());
        FT_SetTimeouts(line.h, 2000, 0);
        std::atomic<bool> done{false};
        std::thread reader([&] {
            line.read(1);
            done = true;
        });
        // Wait (by condition, not by time) until the reader is inside its sleep.
        while (sim::adapter().sleeping_waiters() == 0 && !done.load())
            std::this_thread::yield();
        // Had the reader kept the lock while sleeping, this call would block until its
        // 2-second read is over and the reader would be done by the time it returns.
        const int handles = sim::adapter().open_handles();
        const bool finished_early = done.load();
        reader.join();
        sim::adapter().set_line_mode(sim::LineMode::Virtual);
        QCOMPARE(handles, 1);
        QVERIFY(!finished_early);
    }
};

QTEST_GUILESS_MAIN(TstSimTiming)
#include "tst_sim_timing.moc"
