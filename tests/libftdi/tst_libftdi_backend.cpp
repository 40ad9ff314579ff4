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

// One receive transfer the chip completes from a moment on: the data bytes it carries
// (packeted with status bytes by the fake), how it ends (a libusb code; the bytes count
// either way) and the line-status byte of its first packet.
struct Arrival {
    int64_t at_ms;
    std::vector<uint8_t> bytes;
    int rc;
    uint8_t line_status = 0x60;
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
    const char *serial_at_open = nullptr;  // another device took the listed place before the open
    int reset_modes_rc = 0;
    int rx_start_rc = 0;
    int enumerate_rc = 0;
    int baud_rc = 0;
    int contexts_live = 0;
    int calls = 0;  // every library call made with an open context
    int pumps = 0;          // receive transfers handed over
    int usb_closes = 0;
    int tciflushes = 0;
    int tcoflushes = 0;
    int mode_resets = 0;
    int pipes_live = 0;
    int pipe_starts = 0;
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
int f_open_at(ftdi_context *, const ListedDevice &which, ListedDevice *opened)
{
    if (chip.open_rc != 0)
        return chip.open_rc;
    for (const ListedDevice &d : chip.devices) {
        if (d.bus == which.bus && d.address == which.address) {
            *opened = d;
            if (chip.serial_at_open)
                std::strncpy(opened->serial, chip.serial_at_open, sizeof opened->serial - 1);
            return 0;
        }
    }
    return kOpenGone;
}
int f_usb_close(ftdi_context *)
{
    ++chip.usb_closes;
    return 0;
}
int f_reset_modes(ftdi_context *)
{
    ++chip.calls;
    ++chip.mode_resets;
    return chip.reset_modes_rc;
}
RxPipe *fake_pipe()
{
    return reinterpret_cast<RxPipe *>(&chip.pipes_live);
}
int f_rx_start(ftdi_context *, RxPipe **pipe)
{
    ++chip.calls;
    *pipe = nullptr;
    if (chip.rx_start_rc != 0)
        return chip.rx_start_rc;
    ++chip.pipes_live;
    ++chip.pipe_starts;
    *pipe = fake_pipe();
    return 0;
}
void f_rx_stop(RxPipe *pipe)
{
    if (pipe)
        --chip.pipes_live;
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
// Packets as the chip sends them: two status bytes, then up to 62 data bytes; as many as
// one transfer holds. Returns the data bytes used.
std::size_t packets(const std::vector<uint8_t> &bytes, uint8_t line_status, unsigned char *buf, int *len)
{
    *len = 0;
    std::size_t at = 0;
    do {
        const std::size_t k = std::min<std::size_t>(62, bytes.size() - at);
        buf[*len] = 0x01;
        buf[*len + 1] = at == 0 ? line_status : 0x60;
        if (k > 0)
            std::memcpy(buf + *len + 2, bytes.data() + at, k);
        *len += int(2 + k);
        at += k;
    } while (at < bytes.size() && *len + 64 <= kRxTransferSize);
    return at;
}
int f_rx_next(RxPipe *, unsigned char *buf, int *len, int *status, int wait_ms)
{
    ++chip.calls;
    *len = 0;
    *status = 0;
    if (!chip.arrivals.empty() && chip.arrivals.front().at_ms <= chip.now) {
        Arrival &a = chip.arrivals.front();
        chip.now += 1;  // one transfer's worth of line time
        ++chip.pumps;
        *status = a.rc;
        if (a.bytes.empty() && a.rc != 0) {
            chip.arrivals.pop_front();  // a failed transfer with nothing in it
            return 1;
        }
        const std::size_t used = packets(a.bytes, a.line_status, buf, len);
        a.bytes.erase(a.bytes.begin(), a.bytes.begin() + std::ptrdiff_t(used));
        if (a.bytes.empty())
            chip.arrivals.pop_front();
        else
            *status = 0;  // the rest comes in the next transfer, which ends as scripted
        return 1;
    }
    // Idle: the chip answers with its status bytes only when the latency timer fires.
    if (wait_ms < chip.latency) {
        chip.now += wait_ms;
        return 0;
    }
    chip.now += chip.latency;
    ++chip.pumps;
    packets({}, 0x60, buf, len);
    return 1;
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
    void open_by_serial_or_location_data();
    void open_by_serial_or_location();
    void open_ex_refuses_bad_arguments();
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
    void receive_pipe_follows_handle();
    void receive_stream_data();
    void receive_stream();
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
    ops.open_at = f_open_at;
    ops.usb_close = f_usb_close;
    ops.reset_modes = f_reset_modes;
    ops.rx_start = f_rx_start;
    ops.rx_next = f_rx_next;
    ops.rx_stop = f_rx_stop;
    ops.set_baudrate = f_set_baudrate;
    ops.set_line_property = f_set_line_property;
    ops.set_latency_timer = f_set_latency_timer;
    ops.tciflush = f_tciflush;
    ops.tcoflush = f_tcoflush;
    ops.bulk_write = f_bulk_write;
    ops.now_ms = f_now_ms;
}

void TstLibftdiBackend::cleanup()
{
    restore_ftdi_ops();
    // Each test closes what it opened: nothing may leak a handle or a libftdi context.
    QCOMPARE(open_handle_count(), handles_before);
    QCOMPARE(chip.contexts_live, 0);
    QCOMPARE(chip.pipes_live, 0);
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
    QCOMPARE(chip.mode_resets, 1);  // flow control and bit mode as another program may have left them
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
    QTest::newRow("gone before it could be opened") << 1 << 0 << kOpenGone << uint(FT_DEVICE_NOT_FOUND);
    // libftdi's -3 is "unable to set configuration": the device is there.
    QTest::newRow("set configuration failed -3") << 1 << 0 << -3 << uint(FT_DEVICE_NOT_OPENED);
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

void TstLibftdiBackend::open_by_serial_or_location_data()
{
    QTest::addColumn<QByteArray>("serial");   // FT_OPEN_BY_SERIAL_NUMBER with it; empty: by location
    QTest::addColumn<uint>("location");
    QTest::addColumn<QByteArray>("at_open");  // the serial found at the place when opened; empty: as listed
    QTest::addColumn<uint>("status");
    QTest::addColumn<int>("address");         // of the device opened
    QTest::newRow("by serial, the second") << QByteArray("QR9Z8Y7X") << 0u << QByteArray() << uint(FT_OK) << 9;
    QTest::newRow("by serial, the first") << QByteArray("QR0A1B2C") << 0u << QByteArray() << uint(FT_OK) << 5;
    QTest::newRow("by serial, none has it") << QByteArray("QX000000") << 0u << QByteArray()
                                            << uint(FT_DEVICE_NOT_FOUND) << 0;
    QTest::newRow("by serial, an FT232H has it") << QByteArray("FT9X8Y7Z") << 0u << QByteArray()
                                                 << uint(FT_DEVICE_NOT_FOUND) << 0;
    // Swapped between the list and the open: the device now there is not the one asked for.
    QTest::newRow("by serial, another one there by then") << QByteArray("QR9Z8Y7X") << 0u << QByteArray("QZZZZZZZ")
                                                          << uint(FT_DEVICE_NOT_FOUND) << 0;
    QTest::newRow("by location") << QByteArray() << 0x0109u << QByteArray() << uint(FT_OK) << 9;
    QTest::newRow("by location, nothing there") << QByteArray() << 0x0108u << QByteArray()
                                                << uint(FT_DEVICE_NOT_FOUND) << 0;
}

// FT_OpenEx opens exactly the FT232R it names, or none.
void TstLibftdiBackend::open_by_serial_or_location()
{
    QFETCH(QByteArray, serial);
    QFETCH(uint, location);
    QFETCH(QByteArray, at_open);
    QFETCH(uint, status);
    QFETCH(int, address);
    chip.devices.insert(chip.devices.begin(), listed(0x6014, 0x0900, 4, "FT9X8Y7Z", "Single RS232-HS"));
    chip.devices.push_back(listed(0x6001, 0x0600, 9, "QR9Z8Y7X", "FT232R USB UART"));
    chip.serial_at_open = at_open.isEmpty() ? nullptr : at_open.constData();
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x99));
    const FT_STATUS st = serial.isEmpty()
                             ? FT_OpenEx(reinterpret_cast<void *>(uintptr_t(location)), FT_OPEN_BY_LOCATION, &h)
                             : FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &h);
    QCOMPARE(st, FT_STATUS(status));
    if (status != FT_OK) {
        QVERIFY(h == nullptr);
        QCOMPARE(chip.pipes_live, 0);
        return;
    }
    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    QCOMPARE(FT_GetDeviceInfoList(nodes.data(), &count), FT_STATUS(FT_OK));
    for (const FT_DEVICE_LIST_INFO_NODE &n : nodes)
        QCOMPARE(n.ftHandle == h, (n.LocId & 0xFF) == uint32_t(address));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
}

void TstLibftdiBackend::open_ex_refuses_bad_arguments()
{
    FT_HANDLE h = nullptr;
    char empty[] = "";
    QCOMPARE(FT_OpenEx(nullptr, FT_OPEN_BY_SERIAL_NUMBER, &h), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_OpenEx(empty, FT_OPEN_BY_SERIAL_NUMBER, &h), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_OpenEx(empty, 2, &h), FT_STATUS(FT_INVALID_PARAMETER));  // by description: not offered
    QCOMPARE(FT_OpenEx(empty, FT_OPEN_BY_LOCATION, nullptr), FT_STATUS(FT_INVALID_PARAMETER));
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
    // An FT232H ahead on the bus is neither listed nor opened: only the adapter's chip type is.
    chip.devices.insert(chip.devices.begin(), listed(0x6014, 0x0900, 4, "FT9X8Y7Z", "Single RS232-HS"));
    chip.devices.push_back(listed(0x6001, 0x0600, 9, "QR9Z8Y7X", "FT232R USB UART"));
    FT_HANDLE h = nullptr;
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
    // Listed again while we hold it, its strings may not be readable: our copy stands in.
    chip.devices[1].strings_read = false;
    std::memset(chip.devices[1].serial, 0, sizeof chip.devices[1].serial);
    std::memset(chip.devices[1].description, 0, sizeof chip.devices[1].description);

    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 2u);
    FT_DEVICE_LIST_INFO_NODE nodes[2];
    std::memset(nodes, 0xA5, sizeof nodes);
    uint32_t listed_count = 2;  // the room in nodes
    QCOMPARE(FT_GetDeviceInfoList(nodes, &listed_count), FT_STATUS(FT_OK));
    QCOMPARE(listed_count, 2u);
    QCOMPARE(nodes[0].ID, 0x04036001u);
    QCOMPARE(nodes[0].Type, 5u);  // FT232R
    QCOMPARE(nodes[0].Flags, 1u);
    QVERIFY(nodes[0].ftHandle == h);
    QCOMPARE(QByteArray(nodes[0].SerialNumber), QByteArray("QR0A1B2C"));
    QCOMPARE(QByteArray(nodes[0].Description), QByteArray("FT232R USB UART"));
    QCOMPARE(nodes[1].ID, 0x04036001u);
    QCOMPARE(nodes[1].Type, 5u);
    QCOMPARE(nodes[1].Flags, 0u);
    QVERIFY(nodes[1].ftHandle == nullptr);
    QCOMPARE(QByteArray(nodes[1].SerialNumber), QByteArray("QR9Z8Y7X"));
    QVERIFY(nodes[0].LocId != nodes[1].LocId);

    QCOMPARE(FT_Close(h), FT_STATUS(FT_OK));
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(FT_GetDeviceInfoList(nodes, &listed_count), FT_STATUS(FT_OK));
    // Let go, nothing stands in for the strings it does not give: they show as unreadable
    // (no permission), not as missing.
    QCOMPARE(nodes[0].Flags, uint32_t(FT_FLAGS_UNREADABLE));
    QCOMPARE(QByteArray(nodes[0].SerialNumber), QByteArray());

    // A failing enumeration leaves an empty snapshot, not the old one.
    chip.enumerate_rc = -5;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OTHER_ERROR));
    QCOMPARE(count, 0u);
}

QTEST_GUILESS_MAIN(TstLibftdiBackend)
#include "tst_libftdi_backend.moc"
