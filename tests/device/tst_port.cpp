/*
 * Exercises USBPortWin against the scripted driver, from opening to the time limits of its reads.
 * open() reads the device list, settles on the adapter, opens and configures it and sets the
 * device key from its serial; after that, frames go out through write_frame and answers come back
 * through read_data, read_status and read_response. The chosen serial, the key and the clock live
 * outside the port object and carry over from one port to the next. Delivered bytes are timed on
 * the virtual clock, so tests can measure how long a call waited.
 */
#include "device_key.h"
#include "frame.h"
#include "port_clock.h"
#include "scripted_d2xx.h"
#include "usb_port.h"

#include <QtTest>
#include <cstring>

using scripted::state;

class PortTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        scripted::reset();
        reset_device_key_for_tests();
        // A serial chosen in several_devices_need_a_choice would otherwise make later opens refuse
        // the scripted adapter.
        set_chosen_adapter(QByteArray());
        set_port_clock(&scripted::seconds);
    }
    // Removes the scripted clock again, after a failed test too.
    void cleanup() { set_port_clock(nullptr); }

    void open_configures_the_line_in_order()
    {
        USBPortWin port;
        QVERIFY(port.open());
        QVERIFY(port.is_open());
        // The list first, to know which device is the adapter; then that one by its serial.
        const std::vector<std::string> expected = {"FT_CreateDeviceInfoList", "FT_GetDeviceInfoList", "FT_OpenEx",
                                                   "FT_SetBaudRate", "FT_SetLatencyTimer", "FT_SetDataCharacteristics",
                                                   "FT_SetTimeouts", "FT_GetStatus"};
        // Compares the complete call list, so an extra or swapped driver call fails. No FT_Purge
        // appears because the scripted queues report empty.
        QCOMPARE(scripted::call_names(), expected);
        const auto &c = state().calls;
        // The two list calls take indexes 0 and 1, so the open is call 2.
        QCOMPARE(c[2].args, std::vector<uint32_t>({uint32_t(FT_OPEN_BY_SERIAL_NUMBER)}));
        QCOMPARE(c[3].args, std::vector<uint32_t>({1000000}));
        QCOMPARE(c[4].args, std::vector<uint32_t>({2}));
        // Eight data bits, one stop bit and no parity in D2XX's numbering.
        QCOMPARE(c[5].args, std::vector<uint32_t>({8, 0, 0}));
        // The 2000 ms read timeout is what later tests measure on the virtual clock.
        QCOMPARE(c[6].args, std::vector<uint32_t>({2000, 0}));
        port.close();
    }

    void open_purges_only_when_queues_hold_bytes_data()
    {
        QTest::addColumn<uint32_t>("rx");
        QTest::addColumn<uint32_t>("tx");
        QTest::addColumn<bool>("purged");
        QTest::newRow("empty") << 0u << 0u << false;
        QTest::newRow("rx") << 3u << 0u << true;
        QTest::newRow("tx") << 0u << 1u << true;
    }
    void open_purges_only_when_queues_hold_bytes()
    {
        QFETCH(uint32_t, rx);
        QFETCH(uint32_t, tx);
        QFETCH(bool, purged);
        // These are the counts FT_GetStatus reports; they are separate from the queue of delivered
        // bytes, so no delivery is needed.
        state().status_rx = rx;
        state().status_tx = tx;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(scripted::count_calls("FT_Purge"), purged ? 1 : 0);
        if (purged) {
            // Mask 3 joins the receive and transmit bits: both queues are purged even if just one
            // held bytes.
            for (const auto &call : state().calls)
                if (call.fn == "FT_Purge")
                    QCOMPARE(call.args, std::vector<uint32_t>({3}));
        }
    }

    // closes is 0 when the opening itself fails, as there is no handle yet, and 1 when a later
    // setup step fails.
    void open_failure_releases_the_handle_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("closes");
        QTest::newRow("FT_Open") << 0 << 0;
        QTest::newRow("baud") << 1 << 1;
        QTest::newRow("latency") << 2 << 1;
        QTest::newRow("data characteristics") << 3 << 1;
        QTest::newRow("timeouts") << 4 << 1;
    }
    void open_failure_releases_the_handle()
    {
        QFETCH(int, step);
        QFETCH(int, closes);
        // The order must match the step numbers in the data rows. The pointers go into the global
        // state, so the assignment below scripts exactly one failure.
        FT_STATUS *statuses[] = {&state().open_status, &state().baud_status, &state().latency_status,
                                 &state().data_status, &state().timeouts_status};
        *statuses[step] = FT_IO_ERROR;
        USBPortWin port;
        QVERIFY(!port.open());
        QVERIFY(!port.is_open());
        QCOMPARE(state().open_handles, 0);
        QCOMPARE(scripted::count_calls("FT_Close"), closes);
        // A failed open does not list the devices again to try once more.
        QCOMPARE(scripted::count_calls("FT_CreateDeviceInfoList"), 1);  // the one before opening
    }

    // The second open closes the first handle before taking a new one, hence one FT_Close and one
    // handle left. Without that close the first handle would leak.
    void double_open_holds_one_handle()
    {
        USBPortWin port;
        QVERIFY(port.open());
        QVERIFY(port.open());
        QCOMPARE(state().open_handles, 1);
        QCOMPARE(scripted::count_calls("FT_Close"), 1);
        port.close();
        QCOMPARE(state().open_handles, 0);
    }

    // Closing a port that was never opened succeeds and does not reach the driver.
    void close_on_closed_port_calls_nothing()
    {
        USBPortWin port;
        QVERIFY(port.close());
        QVERIFY(state().calls.empty());
    }

    // The key is the first eight characters of the serial; a shorter one is filled up with zero
    // bytes, so "XY9" gives three characters and five zeros. derived tells whether there was a
    // serial to build it from.
    void key_is_serial_prefix_zero_padded_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("derived");
        QTest::newRow("long") << QByteArray("AB12CD34EF") << QByteArray("AB12CD34") << true;
        // The explicit length 8 is needed, since a QByteArray made from a plain string would end
        // at the first zero.
        QTest::newRow("short") << QByteArray("XY9") << QByteArray("XY9\0\0\0\0\0", 8) << true;
        // No serial: the all-zero key the firmware derives from an empty serial.
        QTest::newRow("empty") << QByteArray() << QByteArray(8, '\0') << false;
    }
    void key_is_serial_prefix_zero_padded()
    {
        QFETCH(QByteArray, serial);
        QFETCH(QByteArray, key);
        QFETCH(bool, derived);
        state().serial = serial.toStdString();
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(device_key_derived(), derived);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(device_key().data()), 8), key);
    }

    // The key is kept outside the port, so each open has to replace what the previous adapter
    // left, including when the new one has no serial.
    void key_follows_the_adapter_data()
    {
        QTest::addColumn<QStringList>("serials");  // the adapter present at each open, in turn
        QTest::newRow("the same adapter keeps its key") << QStringList{"AB12CD34EF", "AB12CD34EF"};
        QTest::newRow("a swapped adapter gets its own") << QStringList{"AB12CD34EF", "ZZ98YX76"};
        QTest::newRow("and back") << QStringList{"AB12CD34EF", "ZZ98YX76", "AB12CD34EF"};
        QTest::newRow("to one without a serial") << QStringList{"AB12CD34EF", ""};
        QTest::newRow("from one without a serial") << QStringList{"", "QQ55"};
    }
    void key_follows_the_adapter()
    {
        QFETCH(QStringList, serials);
        for (const QString &serial : serials) {
            state().serial = serial.toStdString();
            // A new port each round, as when the adapter is unplugged and another is opened later.
            USBPortWin port;
            QVERIFY(port.open());
            QCOMPARE(device_key(), derive_device_key(state().serial.c_str(), 16));
            QCOMPARE(device_key_derived(), !serial.isEmpty());
        }
    }

    // Without the list the port cannot tell which device is the adapter: it opens none.
    void unreadable_list_opens_nothing()
    {
        state().list_status = FT_IO_ERROR;
        USBPortWin port;
        QVERIFY(!port.open());
        QCOMPARE(scripted::count_calls("FT_OpenEx") + scripted::count_calls("FT_Open"), 0);
        // A refused open leaves the key as init() reset it.
        QCOMPARE(device_key(), DeviceKey{});
        // The same port object recovers once the list can be read; the earlier failure is not
        // remembered.
        state().list_status = FT_OK;
        QVERIFY(port.open());
        QVERIFY(device_key_derived());
        QCOMPARE(device_key()[0], uint8_t('A'));
    }

    // Several FT232R present and none chosen: nothing is opened. Chosen by serial, that one is.
    void several_devices_need_a_choice()
    {
        // The second scripted device has no serial, so the choice below fits just the first.
        state().device_count = 2;
        USBPortWin port;
        QVERIFY(!port.open());
        QCOMPARE(scripted::count_calls("FT_OpenEx") + scripted::count_calls("FT_Open"), 0);
        set_chosen_adapter("AB12CD34EF");
        QVERIFY(port.open());
        QCOMPARE(scripted::count_calls("FT_OpenEx"), 1);
        port.close();
        set_chosen_adapter("NOTHERE1");
        // With a serial that is not in the list the port refuses, though the device it opened
        // before is still present. The unchanged count shows that it stops before asking the
        // driver.
        QVERIFY(!port.open());
        QCOMPARE(scripted::count_calls("FT_OpenEx"), 1);
    }

    // The frame is sealed in place: the caller sees the lead byte and CRC that were sent, and the
    // wrong lead byte set here is replaced.
    void write_frame_seals_the_callers_frame()
    {
        USBPortWin port;
        QVERIFY(port.open());
        Frame f;
        f.set_command(0x80);
        f.bytes[0] = 0x00;
        QCOMPARE(port.write_frame(f), 140);
        QCOMPARE(int(f.bytes[0]), 0x55);
        QCOMPARE(int(f.bytes[138]), 0x28);
        QCOMPARE(int(f.bytes[139]), 0x92);
        QCOMPARE(state().written.size(), size_t(140));
        QCOMPARE(std::memcmp(state().written.data(), f.bytes, 140), 0);
    }

    void write_frame_reports_short_write()
    {
        USBPortWin port;
        QVERIFY(port.open());
        state().write_limit = 100;
        Frame f;
        // The driver reports FT_IO_ERROR for this write, yet the caller gets the number of bytes
        // taken and can compare it with 140.
        QCOMPARE(port.write_frame(f), 100);
    }

    void read_data_times_out_with_what_came()
    {
        USBPortWin port;
        QVERIFY(port.open());
        uint8_t buf[16] = {};
        const int64_t t0 = state().now_ms;
        // An empty line costs the full read timeout and returns 0, not a negative code.
        QCOMPARE(port.read_data(buf, 16), 0);
        QCOMPARE(state().now_ms - t0, int64_t(2000));
        scripted::deliver({1, 2, 3}, state().now_ms + 500);
        // Three bytes at 500 ms do not end the read early: it waits for the other thirteen until
        // the timeout, then returns what it has.
        QCOMPARE(port.read_data(buf, 16), 3);
        QCOMPARE(int(buf[2]), 3);
    }

    // Reads and writes on a closed port give 0 or false instead of an error code.
    void closed_port_reads_nothing()
    {
        USBPortWin port;
        uint8_t buf[4];
        QCOMPARE(port.read_data(buf, 4), 0);
        Frame f;
        QCOMPARE(port.write_frame(f), 0);
        QVERIFY(!port.write_byte(1));
    }

    // 0xAA and 0x0F come back as their own values, 170 and 15; the other bytes tried become 240.
    // 0x55 is 240 as a status, but read_response takes it as the lead byte of a frame.
    void status_byte_values_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("response");
        QTest::newRow("AA") << 0xAA << 170 << 170;
        QTest::newRow("0F") << 0x0F << 15 << 15;
        QTest::newRow("00") << 0x00 << 240 << 240;
        QTest::newRow("FF") << 0xFF << 240 << 240;
        QTest::newRow("55 as status") << 0x55 << 240 << -2; // -2: a frame, checked elsewhere
    }
    void status_byte_values()
    {
        QFETCH(int, byte);
        QFETCH(int, status);
        QFETCH(int, response);
        USBPortWin port;
        QVERIFY(port.open());
        // 1500 ms is below the shortest wait before a status read gives up, so the byte must still
        // be caught.
        scripted::deliver({uint8_t(byte)}, state().now_ms + 1500);
        QCOMPARE(port.read_status(), status);
        if (response != -2) {
            uint8_t buf[140] = {};
            scripted::deliver({uint8_t(byte)}, state().now_ms + 10);
            QCOMPARE(port.read_response(buf), response);
        }
    }

    // The port clock counts whole seconds, so a limit kept in seconds cannot be exact: starting at
    // 500 ms, in the middle of second 0, the wait may last up to a second more than two.
    void status_times_out_between_two_and_three_seconds()
    {
        USBPortWin port;
        QVERIFY(port.open());
        state().now_ms = 500; // half-way into a second
        QCOMPARE(port.read_status(), -1);
        const int64_t waited = state().now_ms - 500;
        QVERIFY2(waited > 2000 && waited <= 3000, qPrintable(QString::number(waited)));
        uint8_t buf[140];
        const int64_t t1 = state().now_ms;
        // The response read gives up with the same -1 when not even a first byte comes, and within
        // the same upper limit.
        QCOMPARE(port.read_response(buf), -1);
        QVERIFY(state().now_ms - t1 <= 3000);
    }

    void response_reads_a_whole_frame()
    {
        USBPortWin port;
        QVERIFY(port.open());
        std::vector<uint8_t> frame(140);
        for (int i = 0; i < 140; ++i)
            frame[i] = uint8_t(i == 0 ? 0x55 : i);
        // arrives in three chunks with gaps below the limit
        scripted::deliver({frame.begin(), frame.begin() + 1}, 100);
        // The three chunks of 1, 59 and 80 bytes are 2000 ms apart. The frame takes longer than
        // the limit for one wait, so the limit must start again with each chunk.
        scripted::deliver({frame.begin() + 1, frame.begin() + 60}, 2100);
        scripted::deliver({frame.begin() + 60, frame.end()}, 4100);
        uint8_t buf[140] = {};
        // 85 is 0x55, the lead byte, returned once all 140 bytes are in the buffer.
        QCOMPARE(port.read_response(buf), 85);
        QCOMPARE(std::memcmp(buf, frame.data(), 140), 0);
        // No read may ask for the whole frame: the lead byte decides whether a frame follows at
        // all, and then at most 139 bytes remain.
        for (const auto &call : state().calls)
            if (call.fn == "FT_Read")
                QVERIFY(call.args[0] <= 139);
    }

    void partial_frame_times_out_and_keeps_bytes()
    {
        USBPortWin port;
        QVERIFY(port.open());
        std::vector<uint8_t> part(100, 0x11);
        part[0] = 0x55;
        scripted::deliver(part, 10);
        uint8_t buf[140] = {};
        // 100 of 140 bytes, then silence: the result is -1, but bytes 0 to 99 are already in the
        // caller's buffer, and byte 100 keeps its initial zero.
        QCOMPARE(port.read_response(buf), -1);
        QCOMPARE(int(buf[0]), 0x55);
        QCOMPARE(int(buf[99]), 0x11);
        QCOMPARE(int(buf[100]), 0);
        // The wait counts from the last bytes, which came at 10 ms, so giving up before 2010 would
        // be too early.
        QVERIFY(state().now_ms >= 10 + 2000);
    }

    void gap_resets_per_chunk_not_per_frame()
    {
        // 140 bytes trickling one per 1.5 s: 3.5 minutes for the frame, never a 3 s gap.
        USBPortWin port;
        QVERIFY(port.open());
        // The last byte is due at 100 + 139 * 1500 = 208600 ms. A limit on the whole frame would
        // cut this off, while one on each gap lets it through.
        for (int i = 0; i < 140; ++i)
            scripted::deliver({uint8_t(i == 0 ? 0x55 : 0x7E)}, 100 + int64_t(i) * 1500);
        uint8_t buf[140] = {};
        QCOMPARE(port.read_response(buf), 85);
        QCOMPARE(int(buf[139]), 0x7E);
    }
};

QTEST_APPLESS_MAIN(PortTest)
#include "tst_port.moc"
