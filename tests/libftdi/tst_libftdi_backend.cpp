// The libftdi backend with libftdi replaced through its seam by a scripted chip on a
// virtual millisecond clock: read deadlines, partial data, writes, purges, the device
// list, error mapping and the unplug.
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "usb_port.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

using namespace d2xx_libftdi;

namespace {

// Bytes the chip has for the host from a moment on; rc != 0 makes that transfer fail instead.
struct Arrival {
    int64_t at_ms;
    std::vector<uint8_t> bytes;
    int rc;
};

// How one bulk OUT transfer ends: bytes taken, libusb result. A timeout uses up the transfer's timeout.
struct WriteStep {
    int accept;
    int rc;
};

struct FakeChip {
    int64_t now = 0;
    int latency = 16;
    std::deque<Arrival> arrivals;
    std::deque<WriteStep> write_steps;
    std::vector<uint8_t> written;
    std::vector<int> write_sizes;
    std::vector<unsigned int> write_timeouts;
    std::vector<ListedDevice> devices;
    int open_rc = 0;
    int enumerate_rc = 0;
    int baud_rc = 0;
    int contexts_live = 0;
    int calls = 0;  // every library call made with an open context
    int pumps = 0;
    int usb_closes = 0;
    int tciflushes = 0;
    int tcoflushes = 0;
    int timeout_sets = 0;
    int usb_read_timeout = 0;
    int baud = 0;
    int bits = -1, stop = -1, parity = -1;
};

FakeChip chip;

ftdi_context *fake_context()
{
    return reinterpret_cast<ftdi_context *>(&chip);
}

ListedDevice listed(uint16_t product, uint16_t bcd, uint8_t address, const char *serial, const char *desc)
{
    ListedDevice d;
    d.vendor = 0x0403;
    d.product = product;
    d.bcd_device = bcd;
    d.bus = 1;
    d.address = address;
    d.strings_read = true;
    std::strncpy(d.serial, serial, sizeof d.serial - 1);
    std::strncpy(d.description, desc, sizeof d.description - 1);
    return d;
}

ftdi_context *f_context_new()
{
    ++chip.contexts_live;
    return fake_context();
}
void f_context_free(ftdi_context *)
{
    --chip.contexts_live;
}
int f_enumerate(ftdi_context *, std::vector<ListedDevice> *out)
{
    if (chip.enumerate_rc < 0)
        return chip.enumerate_rc;
    *out = chip.devices;
    return int(out->size());
}
int f_open_nth(ftdi_context *, int index, ListedDevice *opened)
{
    if (chip.open_rc != 0)
        return chip.open_rc;
    if (index >= int(chip.devices.size()))
        return kOpenNotFound;
    *opened = chip.devices[std::size_t(index)];
    return 0;
}
int f_usb_close(ftdi_context *)
{
    ++chip.usb_closes;
    return 0;
}
void f_set_usb_read_timeout(ftdi_context *, int ms)
{
    ++chip.calls;
    ++chip.timeout_sets;
    chip.usb_read_timeout = ms;
}
int f_set_baudrate(ftdi_context *, int baud)
{
    ++chip.calls;
    if (chip.baud_rc != 0)
        return chip.baud_rc;
    chip.baud = baud;
    return 0;
}
int f_set_line_property(ftdi_context *, int bits, int stop, int parity)
{
    ++chip.calls;
    chip.bits = bits;
    chip.stop = stop;
    chip.parity = parity;
    return 0;
}
int f_set_latency_timer(ftdi_context *, unsigned char ms)
{
    ++chip.calls;
    chip.latency = ms;
    return 0;
}
int f_tciflush(ftdi_context *)
{
    ++chip.calls;
    ++chip.tciflushes;
    return 0;
}
int f_tcoflush(ftdi_context *)
{
    ++chip.calls;
    ++chip.tcoflushes;
    return 0;
}
int f_read_data(ftdi_context *, unsigned char *buf, int size)
{
    ++chip.calls;
    ++chip.pumps;
    if (!chip.arrivals.empty() && chip.arrivals.front().at_ms <= chip.now) {
        Arrival &a = chip.arrivals.front();
        chip.now += 1;  // one transfer's worth of line time
        if (a.rc != 0) {
            const int rc = a.rc;
            chip.arrivals.pop_front();
            return rc;
        }
        const int n = std::min(size, int(a.bytes.size()));
        std::memcpy(buf, a.bytes.data(), std::size_t(n));
        a.bytes.erase(a.bytes.begin(), a.bytes.begin() + n);
        if (a.bytes.empty())
            chip.arrivals.pop_front();
        return n;
    }
    // Idle: the chip answers with its status bytes only when the latency timer fires.
    chip.now += chip.latency;
    return 0;
}
int f_bulk_write(ftdi_context *, const unsigned char *buf, int size, int *transferred, unsigned int timeout_ms)
{
    ++chip.calls;
    chip.write_sizes.push_back(size);
    chip.write_timeouts.push_back(timeout_ms);
    WriteStep step{size, 0};
    if (!chip.write_steps.empty()) {
        step = chip.write_steps.front();
        chip.write_steps.pop_front();
    }
    const int n = std::min(step.accept, size);
    chip.written.insert(chip.written.end(), buf, buf + n);
    *transferred = n;
    chip.now += step.rc == kUsbErrorTimeout ? int64_t(timeout_ms) : 1;
    return step.rc;
}
int64_t f_now_ms()
{
    return chip.now;
}

std::vector<uint8_t> pattern(std::size_t n, uint8_t seed = 0)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Arrival>)
Q_DECLARE_METATYPE(std::vector<WriteStep>)
Q_DECLARE_METATYPE(std::vector<int>)

class TstLibftdiBackend : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void port_open_configures_the_line();
    void open_failures_data();
    void open_failures();
    void read_deadline_data();
    void read_deadline();
    void read_keeps_surplus_in_order();
    void queue_status_pumps_once();
    void unplug_data();
    void unplug();
    void transient_error_is_not_fatal();
    void write_data();
    void write();
    void write_deadline();
    void purge_data();
    void purge();
    void setting_errors();
    void read_transfer_timeout_follows_line();
    void stale_handles();
    void device_list();

private:
    FT_HANDLE open_handle(uint32_t read_timeout_ms = 2000, uint8_t latency = 2);
    int handles_before = 0;
};

void TstLibftdiBackend::init()
{
    chip = FakeChip();
    handles_before = open_handle_count();
    chip.devices.push_back(listed(0x6001, 0x0600, 5, "QR0A1B2C", "FT232R USB UART"));
    Ops &ops = ftdi_ops();
    ops.context_new = f_context_new;
    ops.context_free = f_context_free;
    ops.enumerate = f_enumerate;
    ops.open_nth = f_open_nth;
    ops.usb_close = f_usb_close;
    ops.set_usb_read_timeout = f_set_usb_read_timeout;
    ops.set_baudrate = f_set_baudrate;
    ops.set_line_property = f_set_line_property;
    ops.set_latency_timer = f_set_latency_timer;
    ops.tciflush = f_tciflush;
    ops.tcoflush = f_tcoflush;
    ops.read_data = f_read_data;
    ops.bulk_write = f_bulk_write;
    ops.now_ms = f_now_ms;
}

void TstLibftdiBackend::cleanup()
{
    restore_ftdi_ops();
    // Each test closes what it opened: nothing may leak a handle or a libftdi context.
    QCOMPARE(open_handle_count(), handles_before);
    QCOMPARE(chip.contexts_live, 0);
}

FT_HANDLE TstLibftdiBackend::open_handle(uint32_t read_timeout_ms, uint8_t latency)
{
    FT_HANDLE h = nullptr;
    if (FT_Open(0, &h) != FT_OK || FT_SetLatencyTimer(h, latency) != FT_OK
        || FT_SetTimeouts(h, read_timeout_ms, 0) != FT_OK)
        return nullptr;
    return h;
}

// The port's own open against the backend: line settings reach libftdi as given,
// stale input is purged, and the serial from the device list becomes the key.
void TstLibftdiBackend::port_open_configures_the_line()
{
    reset_device_key_for_tests();
    chip.arrivals.push_back({0, {0xAA, 0x0F}, 0});
    USBPortWin port;
    QVERIFY(port.open());
    QCOMPARE(chip.baud, 1000000);
    QCOMPARE(chip.bits, 8);
    QCOMPARE(chip.stop, 0);
    QCOMPARE(chip.parity, 0);
    QCOMPARE(chip.latency, 2);
    QCOMPARE(chip.usb_read_timeout, usb_read_timeout_ms(1000000, 2));
    QCOMPARE(chip.tciflushes, 1);
    QCOMPARE(chip.tcoflushes, 1);
    const DeviceKey expected = derive_device_key("QR0A1B2C", 16);
    QVERIFY(device_key() == expected);

    uint8_t byte = 0;
    QCOMPARE(port.read_data(&byte, 1), 0);  // the purged bytes are gone
    QVERIFY(port.close());
    QCOMPARE(chip.usb_closes, 1);
    QCOMPARE(chip.contexts_live, 0);
}

void TstLibftdiBackend::open_failures_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("open_rc");
    QTest::addColumn<uint>("status");
    QTest::newRow("no device") << 0 << 0 << 0 << uint(FT_DEVICE_NOT_FOUND);
    QTest::newRow("index past the list") << 1 << 1 << 0 << uint(FT_DEVICE_NOT_FOUND);
    QTest::newRow("negative index") << 1 << -1 << 0 << uint(FT_DEVICE_NOT_FOUND);
    QTest::newRow("not found -3") << 1 << 0 << -3 << uint(FT_DEVICE_NOT_FOUND);
    QTest::newRow("no permission -4") << 1 << 0 << -4 << uint(FT_DEVICE_NOT_OPENED);
    QTest::newRow("busy -5") << 1 << 0 << -5 << uint(FT_DEVICE_NOT_OPENED);
    QTest::newRow("kernel driver -8") << 1 << 0 << -8 << uint(FT_DEVICE_NOT_OPENED);
    QTest::newRow("reset failed -6") << 1 << 0 << -6 << uint(FT_DEVICE_NOT_OPENED);
}

void TstLibftdiBackend::open_failures()
{
    QFETCH(int, devices);
    QFETCH(int, index);
    QFETCH(int, open_rc);
    QFETCH(uint, status);
    chip.devices.resize(std::size_t(devices));
    chip.open_rc = open_rc;
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x99));
    QCOMPARE(FT_Open(index, &h), FT_STATUS(status));
    QVERIFY(h == nullptr);
    QCOMPARE(open_handle_count(), handles_before);
    QCOMPARE(chip.contexts_live, 0);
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

    const int timeout_sets = chip.timeout_sets;
    const int64_t start = chip.now;
    std::vector<uint8_t> buf(want, 0xEE);
    uint32_t got = 12345;
    QCOMPARE(FT_Read(h, buf.data(), want, &got), FT_STATUS(FT_OK));
    const int64_t elapsed = chip.now - start;
    QVERIFY2(got >= min_got && got <= max_got, qPrintable(QString::number(got)));
    QVERIFY2(elapsed >= min_ms && elapsed <= max_ms, qPrintable(QString::number(elapsed)));
    QVERIFY(std::equal(buf.begin(), buf.begin() + got, expected.begin()));
    // The transfer timeout is never cut down to the time left.
    QCOMPARE(chip.timeout_sets, timeout_sets);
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
    QCOMPARE(rx, 50u);
    QCOMPARE(tx, 0u);
    QCOMPARE(chip.pumps, 2);
    QCOMPARE(FT_GetQueueStatus(h, &queued), FT_STATUS(FT_OK));
    QCOMPARE(queued, 120u);
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::unplug_data()
{
    QTest::addColumn<QString>("during");
    QTest::addColumn<uint>("partial");
    QTest::newRow("read after partial data") << "read" << 50u;
    QTest::newRow("read, nothing yet") << "read" << 0u;
    QTest::newRow("queue status") << "queue" << 0u;
    QTest::newRow("write") << "write" << 0u;
    QTest::newRow("write after one transfer") << "write" << 4096u;
}

// The device goes away: the call that notices fails with FT_IO_ERROR, every later
// call fails the same way at once with zero counts and without touching libftdi,
// and FT_Close still frees everything.
void TstLibftdiBackend::unplug()
{
    QFETCH(QString, during);
    QFETCH(uint, partial);
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    if (during == "write") {
        if (partial > 0)
            chip.write_steps.push_back({int(partial), 0});
        chip.write_steps.push_back({0, kUsbErrorNoDevice});
        std::vector<uint8_t> out = pattern(8192);
        uint32_t n = 77;
        QCOMPARE(FT_Write(h, out.data(), uint32_t(out.size()), &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, partial);
    } else if (during == "queue") {
        chip.arrivals.push_back({0, {}, kUsbErrorNoDevice});
        uint32_t q = 77;
        QCOMPARE(FT_GetQueueStatus(h, &q), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(q, 0u);
    } else {
        if (partial > 0)
            chip.arrivals.push_back({0, pattern(partial), 0});
        chip.arrivals.push_back({0, {}, kUsbErrorNoDevice});
        chip.arrivals.push_back({0, pattern(140), 0});  // never reached
        uint8_t buf[140];
        uint32_t n = 77;
        QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, partial);
    }

    const int calls = chip.calls;
    const int64_t now = chip.now;
    uint8_t buf[16] = {};
    uint32_t n = 77, rx = 77, tx = 77, ev = 77;
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(n, 0u);
    n = 77;
    QCOMPARE(FT_Write(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(n, 0u);
    QCOMPARE(FT_GetQueueStatus(h, &rx), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(rx, 0u);
    rx = 77;
    QCOMPARE(FT_GetStatus(h, &rx, &tx, &ev), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(rx, 0u);
    QCOMPARE(FT_SetBaudRate(h, 1000000), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(FT_SetLatencyTimer(h, 2), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(FT_SetDataCharacteristics(h, 8, 0, 0), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(FT_SetTimeouts(h, 2000, 0), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(FT_Purge(h, 3), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(chip.calls, calls);
    QCOMPARE(chip.now, now);

    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
    QCOMPARE(chip.usb_closes, 1);
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_INVALID_HANDLE));
}

void TstLibftdiBackend::transient_error_is_not_fatal()
{
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    chip.arrivals.push_back({0, {}, -9});  // a stall on the IN pipe
    chip.arrivals.push_back({0, pattern(20), 0});
    uint8_t buf[20];
    uint32_t n = 77;
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_IO_ERROR));
    QCOMPARE(n, 0u);
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_OK));
    QCOMPARE(n, 20u);
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::write_data()
{
    QTest::addColumn<uint>("size");
    QTest::addColumn<std::vector<WriteStep>>("steps");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("written");
    QTest::addColumn<std::vector<int>>("transfers");

    QTest::newRow("one frame") << 140u << std::vector<WriteStep>{} << uint(FT_OK) << 140u
                               << std::vector<int>{140};
    QTest::newRow("chunked") << 10000u << std::vector<WriteStep>{} << uint(FT_OK) << 10000u
                             << std::vector<int>{4096, 4096, 1808};
    QTest::newRow("short transfer resumes") << 140u << std::vector<WriteStep>{{100, 0}} << uint(FT_OK) << 140u
                                            << std::vector<int>{140, 40};
    QTest::newRow("timeout keeps the count")
        << 140u << std::vector<WriteStep>{{100, kUsbErrorTimeout}} << uint(FT_OK) << 100u
        << std::vector<int>{140};
    QTest::newRow("pipe error") << 140u << std::vector<WriteStep>{{64, -9}} << uint(FT_IO_ERROR) << 64u
                                << std::vector<int>{140};
    QTest::newRow("nothing to write") << 0u << std::vector<WriteStep>{} << uint(FT_OK) << 0u
                                      << std::vector<int>{};
}

void TstLibftdiBackend::write()
{
    QFETCH(uint, size);
    QFETCH(std::vector<WriteStep>, steps);
    QFETCH(uint, status);
    QFETCH(uint, written);
    QFETCH(std::vector<int>, transfers);
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    chip.write_steps.assign(steps.begin(), steps.end());
    std::vector<uint8_t> out = pattern(size, 9);
    uint32_t n = 77;
    QCOMPARE(FT_Write(h, out.data(), size, &n), FT_STATUS(status));
    QCOMPARE(n, written);
    QCOMPARE(chip.write_sizes, transfers);
    QCOMPARE(chip.written.size(), std::size_t(written));
    QVERIFY(std::equal(chip.written.begin(), chip.written.end(), out.begin()));
    // A failed write is not an unplug: the handle still works.
    QCOMPARE(FT_SetTimeouts(h, 2000, 0), FT_STATUS(FT_OK));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::write_deadline()
{
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    // Without a write timeout each transfer is still bounded.
    uint8_t out[140] = {};
    uint32_t n = 0;
    QCOMPARE(FT_Write(h, out, sizeof out, &n), FT_STATUS(FT_OK));
    QCOMPARE(chip.write_timeouts.back(), 5000u);

    // With one, the whole call ends by it: a chip taking bytes in dribbles is cut off.
    QCOMPARE(FT_SetTimeouts(h, 2000, 100), FT_STATUS(FT_OK));
    chip.write_steps.push_back({10, kUsbErrorTimeout});
    chip.write_steps.push_back({10, kUsbErrorTimeout});
    const int64_t start = chip.now;
    chip.write_timeouts.clear();
    QCOMPARE(FT_Write(h, out, sizeof out, &n), FT_STATUS(FT_OK));
    QCOMPARE(n, 10u);
    QCOMPARE(chip.write_timeouts.size(), std::size_t(1));
    QVERIFY(chip.write_timeouts[0] <= 100u);
    QVERIFY(chip.now - start <= 100);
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

void TstLibftdiBackend::setting_errors()
{
    FT_HANDLE h = open_handle();
    QVERIFY(h);
    const FT_STATUS invalid_baud = 7;
    QCOMPARE(FT_SetBaudRate(h, 0), invalid_baud);
    chip.baud_rc = -1;  // libftdi: no divisor within 5 %
    QCOMPARE(FT_SetBaudRate(h, 12345678), invalid_baud);
    chip.baud_rc = -2;  // the control transfer failed
    QCOMPARE(FT_SetBaudRate(h, 1000000), FT_STATUS(FT_IO_ERROR));
    chip.baud_rc = 0;

    const int calls = chip.calls;
    QCOMPARE(FT_SetLatencyTimer(h, 0), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_SetDataCharacteristics(h, 9, 0, 0), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_SetDataCharacteristics(h, 8, 3, 0), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_SetDataCharacteristics(h, 8, 0, 5), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(chip.calls, calls);  // refused before reaching the chip
    QCOMPARE(FT_SetDataCharacteristics(h, 7, 2, 2), FT_STATUS(FT_OK));
    QCOMPARE(chip.bits, 7);
    QCOMPARE(chip.stop, 2);
    QCOMPARE(chip.parity, 2);

    uint8_t buf[4] = {};
    QCOMPARE(FT_Read(h, buf, 4, nullptr), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_Write(h, buf, 4, nullptr), FT_STATUS(FT_INVALID_PARAMETER));
    uint32_t n = 0;
    QCOMPARE(FT_Read(h, nullptr, 4, &n), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_GetQueueStatus(h, nullptr), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

// The receive transfer timeout stays above latency plus the time to fill a chunk at
// the current rate, so a transfer never times out while data streams in.
void TstLibftdiBackend::read_transfer_timeout_follows_line()
{
    FT_HANDLE h = nullptr;
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
    QVERIFY(chip.usb_read_timeout >= 16 + 4096 * 10 * 1000 / 9600);  // as libftdi leaves the chip
    QCOMPARE(FT_SetLatencyTimer(h, 255), FT_STATUS(FT_OK));
    QCOMPARE(chip.usb_read_timeout, usb_read_timeout_ms(9600, 255));
    QVERIFY(chip.usb_read_timeout > 255 + 4096 * 10 * 1000 / 9600);
    QCOMPARE(FT_SetBaudRate(h, 1000000), FT_STATUS(FT_OK));
    QCOMPARE(FT_SetLatencyTimer(h, 2), FT_STATUS(FT_OK));
    QCOMPARE(chip.usb_read_timeout, usb_read_timeout_ms(1000000, 2));
    QVERIFY(chip.usb_read_timeout > 2 + 41);
    // Bounded as well: a chip that stops answering must not stall a read for long.
    QVERIFY(chip.usb_read_timeout <= 2000);
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::stale_handles()
{
    FT_HANDLE first = open_handle();
    QVERIFY(first);
    QCOMPARE(FT_Close(first), FT_STATUS(FT_OK));
    QCOMPARE(FT_Close(first), FT_STATUS(FT_INVALID_HANDLE));
    uint32_t q = 0;
    QCOMPARE(FT_GetQueueStatus(first, &q), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_SetTimeouts(first, 1, 1), FT_STATUS(FT_INVALID_HANDLE));

    // A later handle never takes the value of a closed one, so the stale value stays dead.
    FT_HANDLE second = open_handle();
    QVERIFY(second);
    QVERIFY(second != first);
    QCOMPARE(FT_SetTimeouts(first, 1, 1), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_SetTimeouts(second, 1, 1), FT_STATUS(FT_OK));
    QCOMPARE(chip.usb_closes, 1);
    QCOMPARE(FT_Close(second), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::device_list()
{
    chip.devices.push_back(listed(0x6014, 0x0900, 9, "FT9X8Y7Z", "Single RS232-HS"));
    FT_HANDLE h = nullptr;
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
    // Listed again while we hold it, its strings may not be readable: our copy stands in.
    chip.devices[0].strings_read = false;
    std::memset(chip.devices[0].serial, 0, sizeof chip.devices[0].serial);
    std::memset(chip.devices[0].description, 0, sizeof chip.devices[0].description);

    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 2u);
    FT_DEVICE_LIST_INFO_NODE nodes[2];
    std::memset(nodes, 0xA5, sizeof nodes);
    uint32_t listed_count = 0;
    QCOMPARE(FT_GetDeviceInfoList(nodes, &listed_count), FT_STATUS(FT_OK));
    QCOMPARE(listed_count, 2u);
    QCOMPARE(nodes[0].ID, 0x04036001u);
    QCOMPARE(nodes[0].Type, 5u);  // FT232R
    QCOMPARE(nodes[0].Flags, 1u);
    QVERIFY(nodes[0].ftHandle == h);
    QCOMPARE(QByteArray(nodes[0].SerialNumber), QByteArray("QR0A1B2C"));
    QCOMPARE(QByteArray(nodes[0].Description), QByteArray("FT232R USB UART"));
    QCOMPARE(nodes[1].ID, 0x04036014u);
    QCOMPARE(nodes[1].Type, 8u);  // FT232H
    QCOMPARE(nodes[1].Flags, 0u);
    QVERIFY(nodes[1].ftHandle == nullptr);
    QCOMPARE(QByteArray(nodes[1].SerialNumber), QByteArray("FT9X8Y7Z"));
    QVERIFY(nodes[0].LocId != nodes[1].LocId);

    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(FT_GetDeviceInfoList(nodes, &listed_count), FT_STATUS(FT_OK));
    QCOMPARE(nodes[0].Flags, 0u);

    // A failing enumeration leaves an empty snapshot, not the old one.
    chip.enumerate_rc = -5;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OTHER_ERROR));
    QCOMPARE(count, 0u);
}

QTEST_GUILESS_MAIN(TstLibftdiBackend)
#include "tst_libftdi_backend.moc"
