// The emulated adapter's handles and device list as the D2XX functions and the port see
// them: one handle at a time, bad handles refused, no adapter, configuration calls that
// fail, an unreadable list, and purges of the receive queue.
#include "sim_fixture.h"

#include "commands.h"
#include "usb_port.h"

#include <QtTest>

using namespace simtest;

// The D2XX functions are called directly to pin down their status codes and output values, and
// USBPortWin is then run against the same emulated adapter to see how it copes with those results.
// Both sides share the state behind sim::adapter(): the open handle, the injected faults, the
// receive queue and the clock. A Session is created before anything is opened. Because the adapter
// allows one handle at a time, a test that uses both a raw handle and a port closes the first
// before it opens the second.
class TstSimHandles : public QObject
{
    Q_OBJECT

private slots:
    void one_handle_at_a_time()
    {
        Session s;
        FT_HANDLE a = nullptr, b = nullptr;
        QCOMPARE(FT_Open(0, &a), FT_STATUS(FT_OK));
        QVERIFY(a != nullptr);
        QCOMPARE(FT_Open(0, &b), FT_STATUS(FT_DEVICE_NOT_OPENED));
        // The index is checked too: there is only device 0, so index 1 gives "not found" and not
        // the "not opened" of a device already in use.
        QCOMPARE(FT_Open(1, &b), FT_STATUS(FT_DEVICE_NOT_FOUND));
        QCOMPARE(sim::adapter().open_handles(), 1);
        QCOMPARE(FT_Close(a), FT_STATUS(FT_OK));
        QCOMPARE(sim::adapter().open_handles(), 0);
        QCOMPARE(FT_Open(0, &b), FT_STATUS(FT_OK));
        QVERIFY(b != a);  // the old handle stays dead
        // Closing the stale handle must fail without touching the new one; the next line shows
        // that b is still open.
        QCOMPARE(FT_Close(a), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_Close(b), FT_STATUS(FT_OK));

        // Opening twice through the same port object ends with one handle.
        USBPortWin port;
        QVERIFY(port.open());
        // A second FT_Open fails while a handle is held, so this succeeds only if the port deals
        // with the handle it already has.
        QVERIFY(port.open());
        QCOMPARE(sim::adapter().open_handles(), 1);
        port.close();
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    void bad_handles_are_refused_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("null") << 0;
        QTest::newRow("never issued") << 1;
        QTest::newRow("closed") << 2;
    }
    void bad_handles_are_refused()
    {
        QFETCH(int, which);
        Session s;
        FT_HANDLE h = nullptr;
        if (which == 1)
            h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x1234));
        if (which == 2) {
            // After the close, h keeps its old value, which gives a handle that was once valid and
            // no longer is.
            QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
            FT_Close(h);
        }
        uint8_t buf[140] = {};
        // The counts start at 99 and are set back to it before they are used again, so a zero
        // afterwards proves that the refused call wrote it.
        uint32_t n = 99, rx = 99, tx = 99, ev = 99;
        QCOMPARE(FT_Read(h, buf, 1, &n), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(n, 0u);
        n = 99;
        QCOMPARE(FT_Write(h, buf, 140, &n), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(n, 0u);
        QCOMPARE(FT_GetQueueStatus(h, &rx), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(rx, 0u);
        rx = 99;
        QCOMPARE(FT_GetStatus(h, &rx, &tx, &ev), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(rx, 0u);
        QCOMPARE(tx, 0u);
        QCOMPARE(FT_SetBaudRate(h, 1000000), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_SetLatencyTimer(h, 2), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_SetDataCharacteristics(h, 8, 0, 0), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_SetTimeouts(h, 2000, 0), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_Purge(h, 3), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_Close(h), FT_STATUS(FT_INVALID_HANDLE));
        QVERIFY(sim::adapter().frame_log().empty());
    }

    void device_list_reports_the_adapter()
    {
        Session s;
        sim::adapter().set_serial("QW12ER34");
        uint32_t count = 0;
        QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
        QCOMPARE(count, 1u);
        FT_DEVICE_LIST_INFO_NODE node[1];
        QCOMPARE(FT_GetDeviceInfoList(node, &count), FT_STATUS(FT_OK));
        QCOMPARE(count, 1u);
        QCOMPARE(node[0].ID, 0x04036001u);
        QCOMPARE(QByteArray(node[0].SerialNumber), QByteArray("QW12ER34"));
        QVERIFY(node[0].Description[0] != '\0');
        // Only the FT_GetDeviceInfoList call has counted as a read so far. The two port opens
        // below bring the total to 2 and then 3.
        QCOMPARE(sim::adapter().device_list_reads(), 1);

        // Every open reads it to know which device is the adapter; the key comes from the
        // serial of the one opened and stays while that adapter does.
        USBPortWin first, second;
        QVERIFY(first.open());
        first.close();
        QCOMPARE(sim::adapter().device_list_reads(), 2);
        // The key is checked after first has closed, so it has to outlive the port that derived
        // it. The 8 is the length of the serial.
        QVERIFY(device_key_derived());
        QCOMPARE(device_key(), derive_device_key("QW12ER34", 8));
        QVERIFY(second.open());
        second.close();
        QCOMPARE(sim::adapter().device_list_reads(), 3);
        QCOMPARE(device_key(), derive_device_key("QW12ER34", 8));
    }

    void no_adapter()
    {
        Session s;
        sim::adapter().faults().no_adapter = true;
        // A non-null start value makes the null check below meaningful: the failed open has to
        // clear the handle itself.
        FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(1));
        QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_DEVICE_NOT_FOUND));
        QVERIFY(h == nullptr);
        uint32_t count = 7;
        // Having no adapter is not an error for this call: it succeeds and overwrites the 7 with a
        // count of 0.
        QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
        QCOMPARE(count, 0u);

        USBPortWin port;
        DeviceInfo info;
        QVERIFY(!port.open());
        // The command cannot open the port either and reports that as -8.
        QCOMPARE(cmd_device_info(&port, &info), -8);
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    void configuration_call_fails_data()
    {
        QTest::addColumn<int>("call");
        // The numbers 1 to 4 follow the order of the calls in the results array of the test; the
        // comparison there relies on it.
        QTest::newRow("baud rate") << 1;
        QTest::newRow("latency timer") << 2;
        QTest::newRow("data characteristics") << 3;
        QTest::newRow("timeouts") << 4;
    }
    void configuration_call_fails()
    {
        QFETCH(int, call);
        Session s;
        sim::adapter().faults().fail_config_call = call;
        FT_HANDLE h = nullptr;
        QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
        // Elements of a braced list are evaluated from left to right, so the calls run in the
        // order of their numbers. All four are made even though one fails.
        const FT_STATUS results[4] = {FT_SetBaudRate(h, 1000000), FT_SetLatencyTimer(h, 2),
                                      FT_SetDataCharacteristics(h, 8, 0, 0), FT_SetTimeouts(h, 2000, 0)};
        // Exactly one call may fail. With call = 2, the entry at i = 1 must be an error and the
        // other three FT_OK.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(results[i] == FT_OK, i + 1 != call);
        // If this handle stayed open, the port below would fail because the adapter is in use, and
        // the test would pass without reaching the failing configuration call.
        FT_Close(h);

        USBPortWin port;
        QVERIFY(!port.open());
        // The port had already obtained a handle when its configuration failed, so it has to give
        // it back.
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    // Without the list the port cannot tell which device is the adapter: it opens none,
    // and the key stays as it was.
    void unreadable_device_list_opens_nothing()
    {
        Session s;
        sim::adapter().faults().device_list_unreadable = true;
        uint32_t count = 0;
        FT_DEVICE_LIST_INFO_NODE node[1];
        QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
        // Building the list succeeds and only reading it fails, so a caller that checks just the
        // first call would miss the fault.
        QVERIFY(FT_GetDeviceInfoList(node, &count) != FT_OK);
        QCOMPARE(count, 0u);

        USBPortWin port;
        QVERIFY(!port.open());
        QCOMPARE(sim::adapter().open_handles(), 0);
        QVERIFY(!device_key_derived());
    }

    void purge_empties_the_receive_queue()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 3), 0);
        Line line;
        QVERIFY(line.open());
        line.write(request(kCmdReadRom, 0x20000, 300));
        // At 10 us per byte the request takes 1.4 ms and the 300 reply bytes 3 ms, plus 2 ms of
        // latency for the last partial packet. That makes 6.4 ms, so after 100 ms all of it has
        // arrived.
        sim::adapter().advance_clock_us(100000);
        QCOMPARE(line.pending(), 300u);
        QCOMPARE(FT_Purge(line.h, FT_PURGE_RX | FT_PURGE_TX), FT_STATUS(FT_OK));
        QCOMPARE(line.pending(), 0u);
        // 4 is neither of the two purge flags, so the call is refused as a bad parameter although
        // the handle is good.
        QCOMPARE(FT_Purge(line.h, 4), FT_STATUS(FT_INVALID_PARAMETER));
        // The port purges whatever an earlier user left behind.
        line.write(request(kCmdCartInit));
        // The handle is closed before the clock moves on, so the reply arrives with nobody
        // connected. It is still queued, as host_pending() shows without a handle, until the
        // port's open clears it.
        FT_Close(line.h);
        line.h = nullptr;
        sim::adapter().advance_clock_us(100000);
        QCOMPARE(sim::adapter().host_pending(), std::size_t(1));
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(sim::adapter().host_pending(), std::size_t(0));
        port.close();
    }

    // Purging drops what has arrived, not what the firmware has yet to send.
    void purge_keeps_the_erase_completion_to_come()
    {
        Session s;
        const uint8_t id[4] = {0x04, 0x04, 0x0C, 0x0C};
        sim::adapter().insert_flash(*sim::find_flash_chip(id), 0);
        Line line;
        QVERIFY(line.open());
        line.write(request(kCmdCartInit));
        line.write(request(kCmdEraseFlash));
        // 100 ms is enough for the cart init acknowledgement but far short of the erase, so the
        // purge below finds one byte and the completion is still to come.
        sim::adapter().advance_clock_us(100000);
        QCOMPARE(line.pending(), 1u);  // the ack of 128
        QCOMPARE(FT_Purge(line.h, FT_PURGE_RX), FT_STATUS(FT_OK));
        QCOMPARE(line.pending(), 0u);
        int reads = 0;
        // Each empty read moves the virtual clock on by its 2-second timeout. The limit of 100
        // turns a completion that never comes into a failed comparison instead of an endless loop.
        while (line.read(1).empty() && reads < 100)
            ++reads;
        // Only empty reads are counted. They start at about 0.1 s and 2.1 s; the third starts at
        // about 4.1 s and gets the byte near 6 s, which ends the loop with the count at 2.
        QCOMPARE(reads, 2);  // 6 s erase: answered within the third 2-second read
    }
};

QTEST_GUILESS_MAIN(TstSimHandles)
#include "tst_sim_handles.moc"
