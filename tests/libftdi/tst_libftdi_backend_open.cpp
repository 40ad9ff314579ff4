// The libftdi backend with libftdi replaced through its seam by a scripted chip (seam_chip.h):
// opening (by index, serial and location), the port's own open, writes, setting errors,
// the unplug, stale handles and the device list.
#include "device_key.h"
#include "usb_port.h"

#include "seam_chip.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace d2xx_libftdi;
using namespace seamchip;

Q_DECLARE_METATYPE(std::vector<WriteStep>)
Q_DECLARE_METATYPE(std::vector<int>)

class TstLibftdiBackendOpen : public QObject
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
    void unplug_data();
    void unplug();
    void write_data();
    void write();
    void write_deadline();
    void setting_errors();
    void stale_handles();
    void device_list();

private:
    int handles_before = 0;
};

void TstLibftdiBackendOpen::init()
{
    install();
    handles_before = open_handle_count();
}

void TstLibftdiBackendOpen::cleanup()
{
    restore_ftdi_ops();
    // Each test closes what it opened: nothing may leak a handle or a libftdi context.
    QCOMPARE(open_handle_count(), handles_before);
    QCOMPARE(chip.contexts_live, 0);
    QCOMPARE(chip.pipes_live, 0);
}

// The port's own open against the backend: line settings reach libftdi as given,
// stale input is purged, and the serial from the device list becomes the key.
void TstLibftdiBackendOpen::port_open_configures_the_line()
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

void TstLibftdiBackendOpen::open_failures_data()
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

void TstLibftdiBackendOpen::open_failures()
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

void TstLibftdiBackendOpen::open_by_serial_or_location_data()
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
void TstLibftdiBackendOpen::open_by_serial_or_location()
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

void TstLibftdiBackendOpen::open_ex_refuses_bad_arguments()
{
    FT_HANDLE h = nullptr;
    char empty[] = "";
    QCOMPARE(FT_OpenEx(nullptr, FT_OPEN_BY_SERIAL_NUMBER, &h), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_OpenEx(empty, FT_OPEN_BY_SERIAL_NUMBER, &h), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(FT_OpenEx(empty, 2, &h), FT_STATUS(FT_INVALID_PARAMETER));  // by description: not offered
    QCOMPARE(FT_OpenEx(empty, FT_OPEN_BY_LOCATION, nullptr), FT_STATUS(FT_INVALID_PARAMETER));
    QCOMPARE(chip.contexts_live, 0);
}

void TstLibftdiBackendOpen::unplug_data()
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
void TstLibftdiBackendOpen::unplug()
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

void TstLibftdiBackendOpen::write_data()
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

void TstLibftdiBackendOpen::write()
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

void TstLibftdiBackendOpen::write_deadline()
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

void TstLibftdiBackendOpen::setting_errors()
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

void TstLibftdiBackendOpen::stale_handles()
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

void TstLibftdiBackendOpen::device_list()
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

QTEST_GUILESS_MAIN(TstLibftdiBackendOpen)
#include "tst_libftdi_backend_open.moc"
