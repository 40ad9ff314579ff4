// The receive pipe with its event thread, over a thread-safe libusb stand-in
// (threaded_usb.cpp): transfers are queued again while nobody reads, what they carried is
// kept in order in the bounded ring, a full ring holds the transfers back until a read
// makes room, and stopping cancels, joins and frees everything. Outcomes are checked by
// condition, never by time. Run under ThreadSanitizer by tools/sanitize.sh tsan.
#include "threaded_usb.h"

#include "d2xx_libftdi_pipe.h"
#include "d2xx_libftdi_seam.h"

#include <QtTest>

#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace d2xx_libftdi;
using Bytes = std::vector<uint8_t>;

namespace {

libusb_context *const kUsb = reinterpret_cast<libusb_context *>(uintptr_t(0x1000));
libusb_device_handle *const kDev = reinterpret_cast<libusb_device_handle *>(uintptr_t(0x2000));
constexpr unsigned char kInEp = 0x81;

Bytes chunk(int i, std::size_t n = 1000)
{
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k)
        b[k] = uint8_t(i * 31 + int(k) * 7);
    return b;
}

// One kept transfer as a RxStream makes it: its data bytes, status bytes stripped.
struct Taken {
    int rc = 0;
    int status = 0;
    Bytes data;
};

Taken take(RxPipe *p, int wait_ms)
{
    std::vector<unsigned char> buf(kRxTransferSize);
    int len = 0;
    Taken t;
    t.rc = pipe_next(p, buf.data(), &len, &t.status, wait_ms);
    RxStream stream;
    stream.absorb(buf.data(), len);
    t.data.resize(stream.buffered());
    stream.take(t.data.data(), uint32_t(t.data.size()));
    return t;
}

// Times the calling thread has blocked (voluntary context switches): each is a sleep or a
// wake-up of its own.
long thread_blocks()
{
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_nvcsw;
}

} // namespace

class TstLibftdiPipe : public QObject
{
    Q_OBJECT
private slots:
    void init() { threadedusb::reset(); }
    void cleanup() { QCOMPARE(threadedusb::counts().live, 0); }

    void queued_again_while_nobody_reads();
    void full_ring_waits_for_the_reader();
    void reader_wakes_when_data_comes();
    void idle_transfers_are_not_kept();
    void status_only_packets_make_no_hole_data();
    void status_only_packets_make_no_hole();
    void zero_wait_does_not_sleep();
    void idle_transfers_do_not_wake_the_reader();
    void unasked_cancel_is_a_failure();
    void failed_submission_at_start_data();
    void failed_submission_at_start();
    void stuck_cancel_keeps_the_memory();
    void stall_is_cleared_by_the_reader();
    void unplug_ends_the_pipe();
    void stop_cancels_and_joins();
    void stream_while_reading();
};

// The reader is away: the event thread alone queues each transfer again as it completes,
// so 30 of them pass through the 4 in flight, and the reader then finds them all in order.
void TstLibftdiPipe::queued_again_while_nobody_reads()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    QCOMPARE(threadedusb::counts().queued, kRxTransfers);
    for (int i = 0; i < 30; ++i)
        QVERIFY2(threadedusb::complete(chunk(i)), qPrintable(QString::number(i)));
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.delivered == 30 && c.queued == kRxTransfers; }));
    for (int i = 0; i < 30; ++i) {
        const Taken t = take(p, 0);
        QCOMPARE(t.rc, 1);
        QCOMPARE(t.status, 0);
        QVERIFY(t.data == chunk(i));
    }
    QCOMPARE(take(p, 0).rc, 0);
    pipe_stop(p);
}

// With every buffer of the ring filled, completed transfers wait unqueued (the chip would
// now overrun and say so); the first read queues one again, and nothing is lost or reordered.
void TstLibftdiPipe::full_ring_waits_for_the_reader()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    const int capacity = kRingRecords + kRxTransfers;
    for (int i = 0; i < capacity; ++i)
        QVERIFY2(threadedusb::complete(chunk(i)), qPrintable(QString::number(i)));
    QVERIFY(threadedusb::wait_until([capacity](const threadedusb::Counts &c) { return c.delivered == capacity; }));
    QCOMPARE(threadedusb::counts().queued, 0);
    QCOMPARE(threadedusb::counts().submits, kRingRecords + kRxTransfers);

    Taken t = take(p, 0);
    QCOMPARE(t.rc, 1);
    QVERIFY(t.data == chunk(0));
    QCOMPARE(threadedusb::counts().queued, 1);
    QVERIFY(threadedusb::complete(chunk(capacity)));
    for (int i = 1; i <= capacity; ++i) {
        t = take(p, 30000);
        QCOMPARE(t.rc, 1);
        QVERIFY2(t.data == chunk(i), qPrintable(QString::number(i)));
    }
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.queued == kRxTransfers; }));
    pipe_stop(p);
}

// A reader waiting for a transfer is woken by it, not by its wait running out (which here
// is longer than the test may take).
void TstLibftdiPipe::reader_wakes_when_data_comes()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    std::thread chip([] { threadedusb::complete(chunk(7, 140)); });
    const Taken t = take(p, 600000);
    chip.join();
    QCOMPARE(t.rc, 1);
    QVERIFY(t.data == chunk(7, 140));
    pipe_stop(p);
}

// An idle chip answers every latency period with its status bytes alone: such transfers
// are queued again but take no room in the ring.
void TstLibftdiPipe::idle_transfers_are_not_kept()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    for (int i = 0; i < 3 * (kRingRecords + kRxTransfers); ++i)
        QVERIFY(threadedusb::complete(Bytes()));
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.queued == kRxTransfers && c.delivered == 3 * (kRingRecords + kRxTransfers); }));
    QCOMPARE(take(p, 0).rc, 0);
    // Nor one whose status bytes report a line error: no data came, so none is missing.
    QVERIFY(threadedusb::complete(Bytes(), LIBUSB_TRANSFER_COMPLETED, 0x62));
    QVERIFY(threadedusb::complete(chunk(3, 100)));
    const Taken t = take(p, 10000);
    QCOMPARE(t.rc, 1);
    QVERIFY(t.data == chunk(3, 100));
    pipe_stop(p);
}

void TstLibftdiPipe::status_only_packets_make_no_hole_data()
{
    QTest::addColumn<int>("line_status");
    QTest::addColumn<int>("data_bytes");  // in the packet with that status
    QTest::addColumn<bool>("hole");
    QTest::newRow("overrun, no data") << 0x62 << 0 << false;
    QTest::newRow("break and framing, no data") << 0x78 << 0 << false;
    QTest::newRow("FIFO error, no data") << 0xE0 << 0 << false;
    QTest::newRow("overrun with data") << 0x62 << 5 << true;
    QTest::newRow("framing with data") << 0x68 << 1 << true;
    QTest::newRow("clean with data") << 0x60 << 5 << false;
}

// The stream as the kernel's driver keeps it: line errors count only where data came.
void TstLibftdiPipe::status_only_packets_make_no_hole()
{
    QFETCH(int, line_status);
    QFETCH(int, data_bytes);
    QFETCH(bool, hole);
    RxStream rx;
    const unsigned char before[4] = {0x01, 0x60, 'a', 'b'};
    rx.absorb(before, sizeof before);
    std::vector<unsigned char> packet = {0x01, uint8_t(line_status)};
    packet.insert(packet.end(), std::size_t(data_bytes), uint8_t('x'));
    rx.absorb(packet.data(), int(packet.size()));
    const unsigned char after[3] = {0x01, 0x60, 'c'};
    rx.absorb(after, sizeof after);
    uint8_t out[16] = {};
    const uint32_t n = rx.take(out, sizeof out);
    QCOMPARE(rx.at_hole(), hole);
    if (hole) {
        QCOMPARE(n, 2u);
    } else {
        QCOMPARE(n, uint32_t(3 + data_bytes));
        QCOMPARE(char(out[n - 1]), 'c');
    }
}

// Looking at the queue without waiting never sleeps, with the event thread on.
void TstLibftdiPipe::zero_wait_does_not_sleep()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    const long before = thread_blocks();
    for (int i = 0; i < 2000; ++i)
        QCOMPARE(take(p, 0).rc, 0);
    const long blocks = thread_blocks() - before;
    QVERIFY2(blocks < 100, qPrintable(QString::number(blocks)));
    pipe_stop(p);
}

// A reader waiting on an idle chip sleeps through its status-only transfers: it wakes for
// the data, not for each of the 200 transfers before it.
void TstLibftdiPipe::idle_transfers_do_not_wake_the_reader()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    std::thread chip([] {
        for (int i = 0; i < 200; ++i) {
            threadedusb::complete(Bytes());
            threadedusb::wait_until([i](const threadedusb::Counts &c) { return c.delivered > i; });
        }
        threadedusb::complete(chunk(9, 10));
    });
    const long before = thread_blocks();
    const Taken t = take(p, 600000);
    const long blocks = thread_blocks() - before;
    chip.join();
    QCOMPARE(t.rc, 1);
    QVERIFY(t.data == chunk(9, 10));
    QVERIFY2(blocks <= 20, qPrintable(QString::number(blocks)));
    pipe_stop(p);
}

// A transfer cancelled by someone else while the pipe runs: its bytes are kept, the failure
// is reported after them, and the slot is queued again.
void TstLibftdiPipe::unasked_cancel_is_a_failure()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    QVERIFY(threadedusb::complete(chunk(4, 70), LIBUSB_TRANSFER_CANCELLED));
    const Taken t = take(p, 10000);
    QCOMPARE(t.rc, 1);
    QCOMPARE(t.status, int(LIBUSB_ERROR_INTERRUPTED));
    QVERIFY(t.data == chunk(4, 70));
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.queued == kRxTransfers; }));
    pipe_stop(p);
}

void TstLibftdiPipe::failed_submission_at_start_data()
{
    QTest::addColumn<bool>("event_thread");
    QTest::addColumn<int>("failing");
    QTest::newRow("thread on, first") << true << 1;
    QTest::newRow("thread on, third") << true << 3;
    QTest::newRow("thread off, last") << false << kRxTransfers;
}

// A submission that fails while starting: the ones already queued are cancelled and come
// back (no thread of the pipe handles events yet, so stopping does), nothing is kept.
void TstLibftdiPipe::failed_submission_at_start()
{
    QFETCH(bool, event_thread);
    QFETCH(int, failing);
    threadedusb::fail_submit(failing);
    RxPipe *p = reinterpret_cast<RxPipe *>(uintptr_t(1));
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, event_thread, &p), int(LIBUSB_ERROR_IO));
    QVERIFY(p == nullptr);
    const threadedusb::Counts c = threadedusb::counts();
    QCOMPARE(c.cancels, failing - 1);
    QCOMPARE(c.delivered, failing - 1);
    QCOMPARE(c.queued, 0);
    QCOMPARE(c.live, 0);
    QCOMPARE(pipe_orphans(), 0);
}

// Cancels that are never called back while stopping waits: the pipe's memory stays until
// they come (here from the thread of the pipe a purge starts) or the context ends.
void TstLibftdiPipe::stuck_cancel_keeps_the_memory()
{
    threadedusb::stick_cancels(true);
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    pipe_stop(p);  // gives up after its bounded wait
    QCOMPARE(threadedusb::counts().stuck, kRxTransfers);
    QCOMPARE(pipe_orphans(), 1);
    QCOMPARE(threadedusb::counts().live, kRxTransfers);
    threadedusb::stick_cancels(false);

    RxPipe *q = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &q), 0);
    threadedusb::release_stuck(2);  // called back late, by q's thread
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.delivered == 2; }));
    QVERIFY(threadedusb::complete(chunk(5, 40)));
    const Taken t = take(q, 10000);
    QCOMPARE(t.rc, 1);
    QVERIFY(t.data == chunk(5, 40));
    QCOMPARE(pipe_orphans(), 1);
    pipe_stop(q);
    QCOMPARE(threadedusb::counts().live, kRxTransfers);  // the orphan's own

    // The rest never comes: the context's end gives the memory back.
    pipe_context_ended(reinterpret_cast<libusb_context *>(uintptr_t(0x1001)));
    QCOMPARE(pipe_orphans(), 1);
    pipe_context_ended(kUsb);
    QCOMPARE(pipe_orphans(), 0);
    QCOMPARE(threadedusb::counts().live, 0);
}

// A stalled endpoint needs a control request, which the event thread may not make inside a
// callback: the reader clears the halt and queues the transfer again.
void TstLibftdiPipe::stall_is_cleared_by_the_reader()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    QVERIFY(threadedusb::complete(Bytes(), LIBUSB_TRANSFER_STALL));
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.delivered == 1; }));
    QCOMPARE(threadedusb::counts().queued, kRxTransfers - 1);
    QCOMPARE(threadedusb::counts().clear_halts, 0);
    const Taken t = take(p, 0);
    QCOMPARE(t.rc, 1);
    QCOMPARE(t.status, kUsbErrorPipe);
    QCOMPARE(threadedusb::counts().clear_halts, 1);
    QCOMPARE(threadedusb::counts().queued, kRxTransfers);
    pipe_stop(p);
}

// The device gone: what came before it is handed over, then every read says so at once.
void TstLibftdiPipe::unplug_ends_the_pipe()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    QVERIFY(threadedusb::complete(chunk(1)));
    QVERIFY(threadedusb::complete(Bytes(), LIBUSB_TRANSFER_NO_DEVICE));
    QVERIFY(threadedusb::wait_until([](const threadedusb::Counts &c) { return c.delivered == 2; }));
    const int submits = threadedusb::counts().submits;
    Taken t = take(p, 0);
    QCOMPARE(t.rc, 1);
    QVERIFY(t.data == chunk(1));
    t = take(p, 0);
    QCOMPARE(t.rc, 1);
    QCOMPARE(t.status, kUsbErrorNoDevice);
    QCOMPARE(take(p, 600000).rc, kUsbErrorNoDevice);
    QCOMPARE(threadedusb::counts().submits, submits);  // nothing more queued on a gone device
    pipe_stop(p);
}

// Stopping cancels what is queued, waits for the callbacks, ends the thread and frees
// every transfer, also with the chip still completing transfers meanwhile.
void TstLibftdiPipe::stop_cancels_and_joins()
{
    for (int round = 0; round < 20; ++round) {
        threadedusb::reset();
        RxPipe *p = nullptr;
        QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
        std::atomic<bool> stop{false};
        std::thread chip([&stop, round] {
            for (int i = 0; !stop.load() && i < round * 3; ++i)
                threadedusb::complete(chunk(i), LIBUSB_TRANSFER_COMPLETED, 0x60, 50);
        });
        if (round % 2 == 0)
            threadedusb::wait_until([round](const threadedusb::Counts &c) { return c.delivered >= round; }, 2000);
        pipe_stop(p);
        stop.store(true);
        chip.join();
        const threadedusb::Counts c = threadedusb::counts();
        QCOMPARE(c.queued, 0);
        QCOMPARE(c.live, 0);
        QCOMPARE(c.waiting, 0);  // the event thread has left libusb for good
        QVERIFY(c.interrupts >= 1);
    }
}

// The chip streams while the reader reads: every byte arrives once, in order.
void TstLibftdiPipe::stream_while_reading()
{
    RxPipe *p = nullptr;
    QCOMPARE(pipe_start(kUsb, kDev, kInEp, true, &p), 0);
    constexpr int kChunks = 2000;
    std::atomic<int> fed{0};
    std::thread chip([&fed] {
        for (int i = 0; i < kChunks; ++i) {
            if (!threadedusb::complete(chunk(i, std::size_t(62 + i % 900))))
                return;
            fed.store(i + 1);
        }
    });
    int got = 0;
    bool in_order = true;
    while (got < kChunks) {
        const Taken t = take(p, 30000);
        if (t.rc != 1)
            break;
        in_order = in_order && t.data == chunk(got, std::size_t(62 + got % 900));
        ++got;
    }
    chip.join();
    QCOMPARE(fed.load(), kChunks);
    QCOMPARE(got, kChunks);
    QVERIFY(in_order);
    pipe_stop(p);
}

QTEST_GUILESS_MAIN(TstLibftdiPipe)
#include "tst_libftdi_pipe.moc"
