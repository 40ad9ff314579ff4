// The libftdi backend on a machine with no FTDI adapter attached (CI): every path
// must end at once with the right failure, never hang or touch a bogus handle.
#include "commands.h"
#include "d2xx.h"
#include "usb_port.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstdint>

class TstLibftdiNoAdapter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void device_list_is_empty();
    void open_reports_not_found();
    void port_open_fails_and_stays_closed();
    void device_info_reports_open_failure();
    void calls_on_unknown_handles_data();
    void calls_on_unknown_handles();
    void cleanupTestCase();

private:
    QElapsedTimer clock;
};

void TstLibftdiNoAdapter::initTestCase()
{
    clock.start();
    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    if (count != 0)
        QSKIP("an FTDI device is attached to this machine");
}

void TstLibftdiNoAdapter::device_list_is_empty()
{
    uint32_t count = 99;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 0u);
    FT_DEVICE_LIST_INFO_NODE node{};
    uint32_t listed = 99;
    QCOMPARE(FT_GetDeviceInfoList(&node, &listed), FT_STATUS(FT_OK));
    QCOMPARE(listed, 0u);
    QCOMPARE(FT_CreateDeviceInfoList(nullptr), FT_STATUS(FT_INVALID_PARAMETER));
}

void TstLibftdiNoAdapter::open_reports_not_found()
{
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x1234));
    QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_DEVICE_NOT_FOUND));
    QVERIFY(h == nullptr);
    QCOMPARE(FT_Open(3, &h), FT_STATUS(FT_DEVICE_NOT_FOUND));
    QVERIFY(h == nullptr);
    QCOMPARE(FT_Open(0, nullptr), FT_STATUS(FT_INVALID_PARAMETER));
}

void TstLibftdiNoAdapter::port_open_fails_and_stays_closed()
{
    USBPortWin port;
    QVERIFY(!port.open());
    QVERIFY(!port.is_open());
    QVERIFY(port.close());
    QVERIFY(!port.is_open());
}

void TstLibftdiNoAdapter::device_info_reports_open_failure()
{
    USBPortWin port;
    DeviceInfo info;
    QCOMPARE(cmd_device_info(&port, &info), -8);
    QVERIFY(!port.is_open());
}

void TstLibftdiNoAdapter::calls_on_unknown_handles_data()
{
    QTest::addColumn<quintptr>("handle");
    QTest::newRow("null") << quintptr(0);
    QTest::newRow("garbage") << quintptr(0xDEADBEEF);
    QTest::newRow("stack address") << quintptr(reinterpret_cast<uintptr_t>(&clock));
}

// Every handle-taking function refuses without dereferencing, and zeroes the counts it reports.
void TstLibftdiNoAdapter::calls_on_unknown_handles()
{
    QFETCH(quintptr, handle);
    FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(handle));
    uint8_t buf[16] = {};
    uint32_t n = 77, rx = 77, tx = 77, ev = 77;
    QCOMPARE(FT_Read(h, buf, sizeof buf, &n), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(n, 0u);
    n = 77;
    QCOMPARE(FT_Write(h, buf, sizeof buf, &n), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(n, 0u);
    QCOMPARE(FT_SetBaudRate(h, 1000000), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE),
             FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_SetLatencyTimer(h, 2), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_SetTimeouts(h, 2000, 0), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_GetStatus(h, &rx, &tx, &ev), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(rx, 0u);
    QCOMPARE(tx, 0u);
    rx = 77;
    QCOMPARE(FT_GetQueueStatus(h, &rx), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(rx, 0u);
    QCOMPARE(FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_STATUS(FT_INVALID_HANDLE));
    QCOMPARE(FT_Close(h), FT_STATUS(FT_INVALID_HANDLE));
}

void TstLibftdiNoAdapter::cleanupTestCase()
{
    // libusb enumeration of an empty bus is quick; anything near the read timeout means a wait crept in.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TstLibftdiNoAdapter)
#include "tst_libftdi_no_adapter.moc"
