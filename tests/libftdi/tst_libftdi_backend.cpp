// The libftdi backend with libftdi replaced through its seam by a scripted chip on a
// virtual millisecond clock (seam_chip.h): read deadlines, partial data, the receive pipe,
// purges, and what a read does after bytes were lost.
#include "seam_chip.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace d2xx_libftdi;
using namespace seamchip;

Q_DECLARE_METATYPE(std::vector<Arrival>)

class TstLibftdiBackend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void read_deadline_data();
    void read_deadline();
    void read_keeps_surplus_in_order();
    void queue_status_pumps_once();
    void transient_error_is_not_fatal();
    void purge_data();
    void purge();
    void receive_pipe_follows_handle();
    void receive_stream_data();
    void receive_stream();

private:
    int handles_before = 0;
};

void TstLibftdiBackend::init()
{
    install();
    handles_before = open_handle_count();
}

void TstLibftdiBackend::cleanup()
{
    restore_ftdi_ops();
    // Each test closes what it opened: nothing may leak a handle or a libftdi context.
    QCOMPARE(open_handle_count(), handles_before);
    QCOMPARE(chip.contexts_live, 0);
    QCOMPARE(chip.pipes_live, 0);
}

namespace {
std::vector<Arrival> trickle(int64_t from, int64_t until, int64_t every, std::size_t bytes)
{
    std::vector<Arrival> v;
    for (int64_t t = from; t < until; t += every)
        v.push_back({t, pattern(bytes, uint8_t(t)), 0});
    return v;
}
} // namespace

void TstLibftdiBackend::read_deadline_data()
{
    QTest::addColumn<std::vector<Arrival>>("arrivals");
    QTest::addColumn<uint>("timeout");
    QTest::addColumn<uint>("want");
    QTest::addColumn<uint>("min_got");
    QTest::addColumn<uint>("max_got");
    QTest::addColumn<int>("min_ms");
    QTest::addColumn<int>("max_ms");

    QTest::newRow("all there") << std::vector<Arrival>{{0, pattern(140), 0}} << 2000u << 140u << 140u << 140u
                               << 0 << 5;
    QTest::newRow("silence") << std::vector<Arrival>{} << 2000u << 140u << 0u << 0u << 2000 << 2002;
    // Data keeps coming but never enough: the whole call still ends at the deadline.
    QTest::newRow("endless trickle") << trickle(0, 60000, 2, 10) << 2000u << 65536u << 6000u << 10000u << 2000
                                     << 2003;
    QTest::newRow("in time") << std::vector<Arrival>{{1500, pattern(64), 0}} << 2000u << 64u << 64u << 64u
                             << 1500 << 1503;
    QTest::newRow("too late") << std::vector<Arrival>{{2500, pattern(64), 0}} << 2000u << 64u << 0u << 0u
                              << 2000 << 2002;
    QTest::newRow("transfer timeouts are silence")
        << std::vector<Arrival>{{0, {}, kUsbErrorTimeout}, {0, {}, kUsbErrorTimeout}, {10, pattern(32), 0}}
        << 2000u << 32u << 32u << 32u << 10 << 15;
    QTest::newRow("split over transfers")
        << std::vector<Arrival>{{0, pattern(100), 0}, {40, pattern(40), 0}} << 2000u << 140u << 140u << 140u
        << 40 << 45;
    QTest::newRow("no timeout waits for the count")
        << std::vector<Arrival>{{0, pattern(10), 0}, {10000, pattern(130), 0}} << 0u << 140u << 140u << 140u
        << 10000 << 10003;
}

void TstLibftdiBackend::read_deadline()
{
    QFETCH(std::vector<Arrival>, arrivals);
    QFETCH(uint, timeout);
    QFETCH(uint, want);
    QFETCH(uint, min_got);
    QFETCH(uint, max_got);
    QFETCH(int, min_ms);
    QFETCH(int, max_ms);

    FT_HANDLE h = open_handle(timeout);
    QVERIFY(h);
    chip.arrivals.assign(arrivals.begin(), arrivals.end());
    std::vector<uint8_t> expected;
    for (const Arrival &a : arrivals)
        expected.insert(expected.end(), a.bytes.begin(), a.bytes.end());

    const int64_t start = chip.now;
    std::vector<uint8_t> buf(want, 0xEE);
    uint32_t got = 12345;
    QCOMPARE(FT_Read(h, buf.data(), want, &got), FT_STATUS(FT_OK));
    const int64_t elapsed = chip.now - start;
    QVERIFY2(got >= min_got && got <= max_got, qPrintable(QString::number(got)));
    QVERIFY2(elapsed >= min_ms && elapsed <= max_ms, qPrintable(QString::number(elapsed)));
    QVERIFY(std::equal(buf.begin(), buf.begin() + got, expected.begin()));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::read_keeps_surplus_in_order()
{
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    const std::vector<uint8_t> data = pattern(300, 3);
    chip.arrivals.push_back({0, data, 0});
    uint8_t buf[300] = {};
    uint32_t got = 0;
    QCOMPARE(FT_Read(h, buf, 100, &got), FT_STATUS(FT_OK));
    QCOMPARE(got, 100u);
    uint32_t queued = 0;
    QCOMPARE(FT_GetQueueStatus(h, &queued), FT_STATUS(FT_OK));
    QCOMPARE(queued, 200u);
    QCOMPARE(FT_Read(h, buf + 100, 200, &got), FT_STATUS(FT_OK));
    QCOMPARE(got, 200u);
    QVERIFY(std::equal(data.begin(), data.end(), buf));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::queue_status_pumps_once()
{
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    const int64_t start = chip.now;
    uint32_t queued = 99;
    QCOMPARE(FT_GetQueueStatus(h, &queued), FT_STATUS(FT_OK));
    QCOMPARE(queued, 0u);
    QCOMPARE(chip.pumps, 1);
    QCOMPARE(chip.now - start, int64_t(2));  // blocked one latency period, no more

    chip.arrivals.push_back({0, pattern(50), 0});
    chip.arrivals.push_back({0, pattern(70), 0});
    uint32_t rx = 0, tx = 9, events = 9;
    QCOMPARE(FT_GetStatus(h, &rx, &tx, &events), FT_STATUS(FT_OK));
    // Every transfer that has completed is taken at once, so all go back into the queue.
    QCOMPARE(rx, 120u);
    QCOMPARE(tx, 0u);
    QCOMPARE(chip.pumps, 3);
    QCOMPARE(FT_GetQueueStatus(h, &queued), FT_STATUS(FT_OK));
    QCOMPARE(queued, 120u);
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

// A failed transfer is not an unplug: once the receive side is purged the handle reads
// again. Until then every read fails, so the bytes after the loss are never taken as
// following on from those before it.
void TstLibftdiBackend::transient_error_is_not_fatal()
{
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    chip.arrivals.push_back({0, {}, -9});  // a stall on the IN pipe
    chip.arrivals.push_back({0, pattern(30, 1), 0});  // after the loss: dropped by the purge
    uint8_t buf[20];
    uint32_t n = 77;
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(n, 0u);
    const int pumps = chip.pumps;
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(n, 0u);
    uint32_t rx = 77, tx = 77, ev = 77;
    QCOMPARE(FT_GetQueueStatus(h, &rx), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(rx, 0u);
    QCOMPARE(FT_GetStatus(h, &rx, &tx, &ev), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(rx, 0u);
    QCOMPARE(chip.pumps, pumps);  // nothing is taken in to be counted while the stream is broken
    // Writing still works: a recovery may need it, and it puts no received byte in doubt.
    n = 0;
    QCOMPARE(FT_Write(h, buf, 4, &n), FT_STATUS(FT_OK));
    QCOMPARE(n, 4u);
    QCOMPARE(FT_Purge(h, FT_PURGE_TX), FT_STATUS(FT_OK));
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(FT_Purge(h, FT_PURGE_RX), FT_STATUS(FT_OK));
    const std::vector<uint8_t> fresh = pattern(20, 2);
    chip.arrivals.assign(1, Arrival{chip.now, fresh, 0});
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_OK));
    QCOMPARE(n, 20u);
    QVERIFY(std::equal(fresh.begin(), fresh.end(), buf));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::purge_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<uint>("status");
    QTest::addColumn<int>("tci");
    QTest::addColumn<int>("tco");
    QTest::addColumn<uint>("left");
    QTest::newRow("receive") << 1u << uint(FT_OK) << 1 << 0 << 0u;
    QTest::newRow("transmit") << 2u << uint(FT_OK) << 0 << 1 << 100u;
    QTest::newRow("both") << 3u << uint(FT_OK) << 1 << 1 << 0u;
    QTest::newRow("none") << 0u << uint(FT_INVALID_PARAMETER) << 0 << 0 << 100u;
    QTest::newRow("unknown bit") << 4u << uint(FT_INVALID_PARAMETER) << 0 << 0 << 100u;
    QTest::newRow("known and unknown bits") << 7u << uint(FT_INVALID_PARAMETER) << 0 << 0 << 100u;
}

void TstLibftdiBackend::purge()
{
    QFETCH(uint, mask);
    QFETCH(uint, status);
    QFETCH(int, tci);
    QFETCH(int, tco);
    QFETCH(uint, left);
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    chip.arrivals.push_back({0, pattern(100), 0});
    uint32_t queued = 0;
    QCOMPARE(FT_GetQueueStatus(h, &queued), FT_STATUS(FT_OK));
    QCOMPARE(queued, 100u);
    QCOMPARE(FT_Purge(h, mask), FT_STATUS(status));
    QCOMPARE(chip.tciflushes, tci);
    QCOMPARE(chip.tcoflushes, tco);
    QCOMPARE(FT_GetQueueStatus(h, &queued), FT_STATUS(FT_OK));
    QCOMPARE(queued, left);
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

// The receive pipe is queued at open after the modes are reset, restarted around a
// receive purge (its transfers may hold bytes from before it), and stopped at close;
// a pipe that cannot start fails the open without leaking anything.
void TstLibftdiBackend::receive_pipe_follows_handle()
{
    FT_HANDLE h = nullptr;
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
    QCOMPARE(chip.pipes_live, 1);
    QCOMPARE(chip.mode_resets, 1);
    QCOMPARE(FT_Purge(h, FT_PURGE_TX), FT_STATUS(FT_OK));
    QCOMPARE(chip.pipe_starts, 1);
    QCOMPARE(FT_Purge(h, FT_PURGE_RX), FT_STATUS(FT_OK));
    QCOMPARE(chip.pipe_starts, 2);
    QCOMPARE(chip.pipes_live, 1);
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
    QCOMPARE(chip.pipes_live, 0);

    chip.rx_start_rc = kUsbErrorIo;
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_DEVICE_NOT_OPENED));
    QVERIFY(h == nullptr);
    QCOMPARE(chip.usb_closes, 2);
    chip.rx_start_rc = 0;
    chip.reset_modes_rc = -1;
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_DEVICE_NOT_OPENED));
    QCOMPARE(chip.pipes_live, 0);
}

void TstLibftdiBackend::receive_stream_data()
{
    QTest::addColumn<std::vector<Arrival>>("arrivals");
    QTest::addColumn<uint>("want");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("got");
    QTest::addColumn<uint>("next");  // what a second read of the rest then finds

    const std::vector<uint8_t> a = pattern(100, 1), b = pattern(100, 2);
    QTest::newRow("clean") << std::vector<Arrival>{{0, a, 0}, {0, b, 0}} << 200u << uint(FT_OK) << 200u << 0u;
    // A transfer that timed out carried good bytes: they are part of the stream.
    QTest::newRow("timed-out transfer with data")
        << std::vector<Arrival>{{0, a, kUsbErrorTimeout}, {0, b, 0}} << 200u << uint(FT_OK) << 200u << 0u;
    // The line-status byte says bytes were lost or damaged before that packet.
    for (const auto &bit : {std::make_pair("overrun", 0x62), std::make_pair("parity", 0x64),
                            std::make_pair("framing", 0x68), std::make_pair("break", 0x70),
                            std::make_pair("receiver FIFO error", 0xE0)}) {
        QTest::newRow(bit.first) << std::vector<Arrival>{{0, a, 0}, {0, b, 0, uint8_t(bit.second)}, {5, b, 0}}
                                 << 200u << uint(FT_IO_ERROR) << 100u << 100u;
    }
    // What a failed transfer carried is good; what it would have carried next is lost.
    QTest::newRow("IO error after data") << std::vector<Arrival>{{0, a, kUsbErrorIo}, {0, b, 0}, {5, b, 0}}
                                         << 200u << uint(FT_IO_ERROR) << 100u << 100u;
    QTest::newRow("stall") << std::vector<Arrival>{{0, a, 0}, {0, {}, kUsbErrorPipe}, {0, b, 0}, {5, b, 0}}
                           << 200u << uint(FT_IO_ERROR) << 100u << 100u;
    // A read that ends before the gap succeeds; the next one reports it.
    QTest::newRow("gap after the count") << std::vector<Arrival>{{0, a, 0}, {0, b, 0, 0x62}} << 100u
                                         << uint(FT_OK) << 100u << 0u;
}

// Bytes after a loss are never handed out as if they followed on: the read that reaches
// the gap fails with what came before it, and the stream starts clean after.
void TstLibftdiBackend::receive_stream()
{
    QFETCH(std::vector<Arrival>, arrivals);
    QFETCH(uint, want);
    QFETCH(uint, status);
    QFETCH(uint, got);
    QFETCH(uint, next);
    FT_HANDLE h = open_handle(200);
    QVERIFY(h);
    chip.arrivals.assign(arrivals.begin(), arrivals.end());
    std::vector<uint8_t> expected;
    for (const Arrival &a : arrivals)
        expected.insert(expected.end(), a.bytes.begin(), a.bytes.end());
    std::vector<uint8_t> buf(want, 0xEE);
    uint32_t n = 12345;
    QCOMPARE(FT_Read(h, buf.data(), want, &n), FT_STATUS(status));
    QCOMPARE(n, got);
    QVERIFY(std::equal(buf.begin(), buf.begin() + n, expected.begin()));
    if (status == FT_IO_ERROR) {
        // The gap reported, every read fails until the receive side is purged; then the
        // handle goes on and a later transfer is read whole.
        std::vector<uint8_t> rest(100);
        QCOMPARE(FT_Read(h, rest.data(), 100, &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, 0u);
        QCOMPARE(FT_Purge(h, FT_PURGE_RX), FT_STATUS(FT_OK));
        QCOMPARE(FT_Read(h, rest.data(), 100, &n), FT_STATUS(FT_OK));
        QCOMPARE(n, next);
        QVERIFY(std::equal(rest.begin(), rest.end(), arrivals.back().bytes.begin()));
    } else {
        uint32_t queued = 99;
        const FT_STATUS st = FT_GetQueueStatus(h, &queued);
        QVERIFY(st == FT_OK || st == FT_IO_ERROR);
        QCOMPARE(queued, next);
    }
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

QTEST_GUILESS_MAIN(TstLibftdiBackend)
#include "tst_libftdi_backend.moc"
