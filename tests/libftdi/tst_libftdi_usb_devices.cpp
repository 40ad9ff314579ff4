// The real libftdi 1.5 and our backend over an FT232R emulated at the USB level
// (fake_libusb.cpp): the device list, opening and the line settings it makes, the
// adapter among other FTDI devices, devices that cannot be opened, the kernel driver,
// and settings another program left. Everything runs on the adapter's virtual clock.
#include "usb_suite.h"

#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "result_codes.h"
#include "usb_port.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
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

class TstLibftdiUsbDevices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void divisor_of_one_megabaud();
    void enumeration_and_open();
    void device_choice_data();
    void device_choice();
    void list_honours_capacity();
    void open_failures_data();
    void open_failures();
    void kernel_driver_not_rebound_per_operation();
    void settings_left_by_another_program();
};

void TstLibftdiUsbDevices::init()
{
    fresh_usb_bus(kSerial);
}

void TstLibftdiUsbDevices::cleanup()
{
    end_usb_test();
}

// The decoder agrees with the FTDI divisor rules on known requests.
void TstLibftdiUsbDevices::divisor_of_one_megabaud()
{
    QCOMPARE(fakeusb::decode_baud(3, 0), 1000000u);
    QCOMPARE(fakeusb::decode_baud(0x4138, 0), 9600u);  // 312.5: 9600 baud as FTDI documents it
    QCOMPARE(fakeusb::decode_baud(0, 0), 3000000u);
    QCOMPARE(fakeusb::decode_baud(1, 0), 2000000u);
    QCOMPARE(fakeusb::decode_baud(0x001A, 0), 115385u);  // 26: 115200 within 0.2 %
}

void TstLibftdiUsbDevices::enumeration_and_open()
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

void TstLibftdiUsbDevices::device_choice_data()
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
void TstLibftdiUsbDevices::device_choice()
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

void TstLibftdiUsbDevices::list_honours_capacity()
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

void TstLibftdiUsbDevices::open_failures_data()
{
    QTest::addColumn<bool>("permitted");
    QTest::addColumn<bool>("config_fails");
    QTest::addColumn<uint>("status");
    QTest::newRow("no permission") << false << false << uint(FT_DEVICE_NOT_OPENED);
    QTest::newRow("set configuration fails (-3)") << true << true << uint(FT_DEVICE_NOT_OPENED);
}

// A device that is there but cannot be opened is never "not found".
void TstLibftdiUsbDevices::open_failures()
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
void TstLibftdiUsbDevices::kernel_driver_not_rebound_per_operation()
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
void TstLibftdiUsbDevices::settings_left_by_another_program()
{
    fakeusb::state().flow_control = 0x0100;  // RTS/CTS: the adapter never raises CTS
    fakeusb::state().bitmode = 0x01;         // asynchronous bit-bang
    Port port;
    DeviceInfo info;
    QCOMPARE(cmd_device_info(&port, &info), 1);
    QCOMPARE(fakeusb::state().flow_control, uint16_t(0));
    QCOMPARE(fakeusb::state().bitmode, uint8_t(0));
}

QTEST_GUILESS_MAIN(TstLibftdiUsbDevices)
#include "tst_libftdi_usb_devices.moc"
