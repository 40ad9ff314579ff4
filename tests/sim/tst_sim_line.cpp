// The emulated adapter as the D2XX functions and the port see it: frame intake and
// refusals, handles and the device list, the clock and line timing, and the faults.

#include "sim_fixture.h"

#include "commands.h"
#include "usb_port.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace simtest;

namespace {

// At 1,000,000 baud a byte takes ten bit times, with its start and stop bits, which makes 10 us; a
// request is always a whole 140-byte frame.
constexpr int64_t kRequestUs = 1400;  // 140 bytes at 10 us
// This is added to an answer whose last USB packet is not full, and it has to match the latency
// timer set on the line.
constexpr int64_t kLatencyUs = 2000;

// The steady clock is used because a change of the system time during a test must not alter the
// measured span.
double wall_ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

// The tests share the one adapter behind sim::adapter(). Each declares a Session before it touches
// the adapter and then counts frames, refusals and handles from zero. The Session is declared
// ahead of any Line or port, so it is destroyed after them.
class TstSimLine : public QObject
{
    Q_OBJECT

private slots:
    void refused_frame_is_counted_and_unanswered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("wrong lead byte, valid CRC") << 0;
        QTest::newRow("CRC byte changed") << 1;
        QTest::newRow("unknown command 0x85") << 2;
        QTest::newRow("line at 115200 baud") << 3;
        QTest::newRow("7 data bits") << 4;
        QTest::newRow("2 stop bits") << 5;
        QTest::newRow("odd parity") << 6;
        QTest::newRow("line never configured") << 7;
    }
    void refused_frame_is_counted_and_unanswered()
    {
        QFETCH(int, kind);
        Session s;
        Line line;
        // Kind 7 opens the handle without setting up the line, so the frame itself is correct and
        // only the line settings can cause the refusal.
        QVERIFY(line.open(kind != 7));
        // Kind 7 has no read timeout yet, and a read without one returns at once. Setting it here
        // makes the silence below a real 2-second wait in that case too.
        FT_SetTimeouts(line.h, 2000, 0);

        Frame f = request(kCmdCartInit);
        switch (kind) {
        case 0: {
            // The CRC is worked out again after the lead byte changes, so that the lead byte is
            // the only thing wrong. It is stored high byte first: 0x1234 would put 0x12 in byte
            // 138 and 0x34 in byte 139.
            f.bytes[0] = 0x54;
            const uint16_t crc = crc16(f.bytes, kFrameSize);
            f.bytes[138] = uint8_t(crc >> 8);
            f.bytes[139] = uint8_t(crc);
            break;
        }
        case 1: f.bytes[139] ^= 0x01; break;
        case 2: f = request(0x85); break;
        case 3: FT_SetBaudRate(line.h, 115200); break;
        // The arguments after the handle are data bits, stop bits and parity. Stop bits 0 means
        // one and 2 means two; parity 0 means none and 1 means odd.
        case 4: FT_SetDataCharacteristics(line.h, 7, 0, 0); break;
        case 5: FT_SetDataCharacteristics(line.h, 8, 2, 0); break;
        case 6: FT_SetDataCharacteristics(line.h, 8, 0, 1); break;
        default: break;
        }
        // The write still reports all 140 bytes as taken. The host learns of a refusal only by
        // getting no answer, which is why the adapter's own counter is checked as well.
        QCOMPARE(line.write(f), uint32_t(kFrameSize));
        QCOMPARE(line.read(1).size(), std::size_t(0));
        QCOMPARE(sim::adapter().refused_frames(), 1);
        QVERIFY(sim::adapter().frame_log().empty());

        // The intake stays in step: a correct frame on a correct line is answered.
        FT_SetBaudRate(line.h, 1000000);
        // Both settings are put back whatever the kind was, and for kind 7 this is the first time
        // the line gets them.
        FT_SetDataCharacteristics(line.h, 8, 0, 0);
        QCOMPARE(line.write(request(kCmdCartInit)), uint32_t(kFrameSize));
        // Asking for two bytes and getting one shows that the refused frame left no late answer
        // behind.
        QCOMPARE(line.read(2).size(), std::size_t(1));
        QCOMPARE(sim::adapter().refused_frames(), 1);
        QCOMPARE(sim::adapter().frame_log().size(), std::size_t(1));
    }

    void frame_is_assembled_from_pieces()
    {
        Session s;
        Line line;
        QVERIFY(line.open());
        const Frame f = request(kCmdWriteRegister, kRegRomBank0, 0, {0x3F});
        // The pieces are 1, 70 and 69 bytes, 140 together. After 71 bytes the log must still be
        // empty, because a frame is handled only once it is complete.
        QCOMPARE(line.write(f.bytes, 1), 1u);
        QCOMPARE(line.write(f.bytes + 1, 70), 70u);
        QVERIFY(sim::adapter().frame_log().empty());
        QCOMPARE(line.write(f.bytes + 71, 69), 69u);
        QCOMPARE(line.read(2).size(), std::size_t(1));
        // Index 2 is the register that kRegRomBank0 addresses; kRegRomBank1 is index 3, as the
        // brownout test shows.
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0x3F));
        const auto log = sim::adapter().frame_log();
        QCOMPARE(log.size(), std::size_t(1));
        QCOMPARE(log[0].command, uint8_t(kCmdWriteRegister));
        QCOMPARE(log[0].address, kRegRomBank0);
        QCOMPARE(log[0].data[0], uint8_t(0x3F));
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void device_info_reply_frame()
    {
        Session s;
        sim::adapter().set_firmware_version(0x1A, 0x05);
        Line line;
        QVERIFY(line.open());
        line.write(request(kCmdDeviceInfo));
        // One byte more than a frame is requested, so an answer that is too long would show up in
        // the size.
        const Bytes r = line.read(141);
        QCOMPARE(r.size(), kFrameSize);
        QCOMPARE(r[0], uint8_t(0x55));
        QCOMPARE(r[1], uint8_t(kCmdDeviceInfo));
        QCOMPARE(r[10], uint8_t(0x1A));
        QCOMPARE(r[11], uint8_t(0x05));
        QVERIFY(frame_crc_ok(r.data()));
        // The adapter allows one handle at a time, so the raw line has to be closed before
        // cmd_device_info can open the port. Clearing the pointer keeps the Line from holding on
        // to a dead handle.
        FT_Close(line.h);
        line.h = nullptr;

        // Through the command function: the digits, one per nibble.
        USBPortWin port;
        DeviceInfo info;
        // The port is passed in closed, and no handle is open afterwards: the command opens and
        // closes the port by itself.
        QCOMPARE(cmd_device_info(&port, &info), 1);
        // 0x1A splits into 1 and 10, and 0x05 into 0 and 5. The second digit shows that a nibble
        // is kept as a number up to 15 and not limited to a decimal digit.
        QCOMPARE(int(info.version[0]), 1);
        QCOMPARE(int(info.version[1]), 10);
        QCOMPARE(int(info.version[2]), 0);
        QCOMPARE(int(info.version[3]), 5);
        QCOMPARE(sim::adapter().open_handles(), 0);
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void acknowledged_commands_send_one_byte_data()
    {
        QTest::addColumn<int>("command");
        // The cast to int is needed because the type of a value in a row must be exactly the type
        // its column was declared with.
        QTest::newRow("128 cart init") << int(kCmdCartInit);
        QTest::newRow("131 write") << int(kCmdWriteRam);
        QTest::newRow("132 register") << int(kCmdWriteRegister);
        QTest::newRow("136 program") << int(kCmdProgramBlock);
        QTest::newRow("138 program alt") << int(kCmdProgramBlockAlt);
    }
    void acknowledged_commands_send_one_byte()
    {
        QFETCH(int, command);
        Session s;
        // A mask ROM cannot be programmed, yet the two program commands are expected to send their
        // byte as well. The test looks at how many bytes come back, not at their value.
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 1), 0x8000);
        Line line;
        QVERIFY(line.open());
        line.write(request(uint8_t(command), 0x10000, 128, Bytes(128, 0x12)));
        QCOMPARE(line.read(16).size(), std::size_t(1));  // waits out the timeout: nothing more
        QCOMPARE(sim::adapter().refused_frames(), 0);
    }

    void block_read_sends_exactly_length_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("length");
        QTest::newRow("129, 1 byte") << int(kCmdReadRom) << 1;
        QTest::newRow("129, 16 bytes") << int(kCmdReadRom) << 16;
        QTest::newRow("129, 64 KiB") << int(kCmdReadRom) << 0x10000;
        QTest::newRow("130, 512 bytes") << int(kCmdReadRam) << 512;
        QTest::newRow("130, 0 bytes") << int(kCmdReadRam) << 0;
    }
    void block_read_sends_exactly_length()
    {
        QFETCH(int, command);
        QFETCH(int, length);
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 2), 0x8000);
        Line line;
        QVERIFY(line.open());
        line.write(request(uint8_t(command), 0x20000, uint32_t(length)));
        // The extra byte makes the read wait for its timeout, so surplus data would be caught. For
        // length 0 the read asks for one byte and must get none.
        QCOMPARE(line.read(uint32_t(length) + 1).size(), std::size_t(length));
        QCOMPARE(line.pending(), 0u);
    }

    void one_handle_at_a_time()
    {
        Session s;
        FT_HANDLE a = nullptr, b = nullptr;
        QCOMPARE(FT_Open(0, &a), FT_STATUS(FT_OK));
        QVERIFY(a != nullptr);
        // The two errors differ: index 0 exists but is in use, while index 1 is beyond the single
        // device.
        QCOMPARE(FT_Open(0, &b), FT_STATUS(FT_DEVICE_NOT_OPENED));
        QCOMPARE(FT_Open(1, &b), FT_STATUS(FT_DEVICE_NOT_FOUND));
        QCOMPARE(sim::adapter().open_handles(), 1);
        QCOMPARE(FT_Close(a), FT_STATUS(FT_OK));
        QCOMPARE(sim::adapter().open_handles(), 0);
        QCOMPARE(FT_Open(0, &b), FT_STATUS(FT_OK));
        QVERIFY(b != a);  // the old handle stays dead
        // The stale handle is closed while the new one is open. It has to be refused, or an old
        // owner could close the connection of the current one.
        QCOMPARE(FT_Close(a), FT_STATUS(FT_INVALID_HANDLE));
        QCOMPARE(FT_Close(b), FT_STATUS(FT_OK));

        // Opening twice through the same port object ends with one handle.
        USBPortWin port;
        QVERIFY(port.open());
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
        // This is a non-null value that FT_Open did not hand out, so a check for null alone would
        // not be enough to refuse it.
        if (which == 1)
            h = reinterpret_cast<FT_HANDLE>(uintptr_t(0x1234));
        if (which == 2) {
            QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_OK));
            FT_Close(h);
        }
        uint8_t buf[140] = {};
        // The counters start at 99 so that a zero afterwards must have been written by the failing
        // call. They are set to 99 again before they are reused, since otherwise the zero from the
        // previous call would satisfy the check.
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
        // None of the refused calls may have reached the adapter, not even the write of a whole
        // 140-byte buffer.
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
        // Creating the list and fetching it count as one read together, which is why the port
        // opens below raise the number by one each.
        QCOMPARE(sim::adapter().device_list_reads(), 1);

        // Every open reads it to know which device is the adapter; the key comes from the
        // serial of the one opened and stays while that adapter does.
        USBPortWin first, second;
        QVERIFY(first.open());
        first.close();
        QCOMPARE(sim::adapter().device_list_reads(), 2);
        QVERIFY(device_key_derived());
        QCOMPARE(device_key(), derive_device_key("QW12ER34", 8));
        // A second port object opens the same adapter. The list is read again, but the key must
        // come out the same because the serial has not changed.
        QVERIFY(second.open());
        second.close();
        QCOMPARE(sim::adapter().device_list_reads(), 3);
        QCOMPARE(device_key(), derive_device_key("QW12ER34", 8));
    }

    void no_adapter()
    {
        Session s;
        sim::adapter().faults().no_adapter = true;
        // The handle starts out non-null so that the check below proves the failed open cleared
        // it.
        FT_HANDLE h = reinterpret_cast<FT_HANDLE>(uintptr_t(1));
        QCOMPARE(FT_Open(0, &h), FT_STATUS(FT_DEVICE_NOT_FOUND));
        QVERIFY(h == nullptr);
        uint32_t count = 7;
        // An empty list is not an error: the call succeeds and reports a count of 0.
        QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
        QCOMPARE(count, 0u);

        USBPortWin port;
        DeviceInfo info;
        QVERIFY(!port.open());
        // A port that cannot be opened gives -8 here, which differs from the 0 that a missing
        // answer gives in other commands.
        QCOMPARE(cmd_device_info(&port, &info), -8);
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    void configuration_call_fails_data()
    {
        QTest::addColumn<int>("call");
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
        // A braced list is evaluated from left to right, so the calls run in the order of their
        // fault numbers and results[i] belongs to call i + 1.
        const FT_STATUS results[4] = {FT_SetBaudRate(h, 1000000), FT_SetLatencyTimer(h, 2),
                                      FT_SetDataCharacteristics(h, 8, 0, 0), FT_SetTimeouts(h, 2000, 0)};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(results[i] == FT_OK, i + 1 != call);
        FT_Close(h);

        USBPortWin port;
        // The port has to treat a single failed setting as a failed open. It must also close the
        // handle it already had, or the adapter would stay occupied.
        QVERIFY(!port.open());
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
        // The count still succeeds under this fault and only fetching the entries fails, so a
        // caller that checks the first call alone would miss it.
        QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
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
        // The 300 bytes need 1.4 ms for the request, 3 ms on the line and 2 ms of latency for the
        // last partial packet, so after 100 ms all of them have arrived.
        sim::adapter().advance_clock_us(100000);
        QCOMPARE(line.pending(), 300u);
        QCOMPARE(FT_Purge(line.h, FT_PURGE_RX | FT_PURGE_TX), FT_STATUS(FT_OK));
        QCOMPARE(line.pending(), 0u);
        // Only the receive and transmit bits, 1 and 2, are valid in the mask; 4 is neither.
        QCOMPARE(FT_Purge(line.h, 4), FT_STATUS(FT_INVALID_PARAMETER));
        // The port purges whatever an earlier user left behind.
        line.write(request(kCmdCartInit));
        FT_Close(line.h);
        line.h = nullptr;
        // The answer still arrives after the handle is closed. host_pending can see it without a
        // handle, where line.pending could not.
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
        // The result of the lookup is dereferenced directly, so the id has to be one that
        // find_flash_chip knows.
        sim::adapter().insert_flash(*sim::find_flash_chip(id), 0);
        Line line;
        QVERIFY(line.open());
        line.write(request(kCmdCartInit));
        line.write(request(kCmdEraseFlash));
        sim::adapter().advance_clock_us(100000);
        QCOMPARE(line.pending(), 1u);  // the ack of 128
        QCOMPARE(FT_Purge(line.h, FT_PURGE_RX), FT_STATUS(FT_OK));
        QCOMPARE(line.pending(), 0u);
        int reads = 0;
        // The limit of 100 reads ends the loop if the completion never comes, and the count check
        // below then fails.
        while (line.read(1).empty() && reads < 100)
            ++reads;
        // About 0.1 s has passed when the reads begin. The first two end near 4.1 s with nothing,
        // and the third, which could last until about 6.1 s, gets the byte soon after 6 s.
        QCOMPARE(reads, 2);  // 6 s erase: answered within the third 2-second read
    }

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
        // A clock that counts whole seconds cannot tell where within a second the wait began, so
        // the allowed span is one second wide: more than 2 s and at most 3 s.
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
        // The byte is in the chip after 1410 us and is released 16000 us later, at 17410. The
        // first step stops at 16410, 1 ms too early, and this one lands exactly on the due time.
        sim::adapter().advance_clock_us(1000);
        QCOMPARE(line.read(1).size(), std::size_t(1));
    }

    void queue_polling_advances_the_virtual_clock()
    {
        Session s;
        Line line;
        QVERIFY(line.open());
        const int64_t t0 = sim::adapter().now_us();
        // A poll that finds nothing moves the virtual clock by 1 ms, 5000 us for the five. Without
        // that step a loop that only polls, like the one below, would never see its answer arrive.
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
        // 1400 + 10 + 2000 makes 3410 us: a single byte never fills a packet, so it always waits
        // for the latency timer.
        QTest::newRow("ack-sized: 1 byte + latency") << 1 << qint64(kRequestUs + 10 + kLatencyUs);
        // A full packet leaves at once, so 62 bytes are there at 2020 us, sooner than the single
        // byte above.
        QTest::newRow("one full packet") << 62 << qint64(kRequestUs + 620);
        // The 63rd byte begins a new packet and has to wait for the timer: 1400 + 630 + 2000 makes
        // 4030 us.
        QTest::newRow("63 bytes: second packet partial") << 63 << qint64(kRequestUs + 630 + kLatencyUs);
        QTest::newRow("64 KiB") << 65536 << qint64(kRequestUs + 655360 + kLatencyUs);
        // 1057 packets of 62 bytes are 65534 bytes, so nothing is left over to wait for. The 64
        // KiB row above has two bytes more and pays the full latency for them.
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
        // The adapter is about to run in wall time, so the port must not go on measuring its waits
        // with the virtual clock.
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
        // No bank register has been written since the cartridge went in, and the window at 0x20000
        // then shows the last 64 KiB of the ROM.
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
        // The thread uses line and done by reference, so it has to be joined before either goes
        // out of scope.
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
        // This is read straight after the call above and before the join, because after the join
        // it would be true in either case.
        const bool finished_early = done.load();
        // The join comes before the checks because a failed QCOMPARE returns from the function at
        // once, and destroying a thread that has not been joined ends the program.
        reader.join();
        sim::adapter().set_line_mode(sim::LineMode::Virtual);
        QCOMPARE(handles, 1);
        QVERIFY(!finished_early);
    }

    // ---- faults ----

    void unplug_after_bytes()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 6), 0);
        sim::adapter().faults().unplug_after_bytes = 100;
        Line line;
        QVERIFY(line.open());
        line.write(request(kCmdReadRom, 0x20000, 1000));
        // The 100 bytes that got through before the unplug are still delivered; the read comes
        // back short.
        QCOMPARE(line.read(1000).size(), std::size_t(100));
        QVERIFY(sim::adapter().unplugged());

        uint8_t buf[140] = {};
        uint32_t n = 99;
        // The handle is still a known one, so the error is FT_IO_ERROR and not FT_INVALID_HANDLE.
        // It still has to be closed before the adapter counts no open handles.
        QCOMPARE(FT_Read(line.h, buf, 1, &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, 0u);
        n = 99;
        QCOMPARE(FT_Write(line.h, buf, 140, &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, 0u);
        QCOMPARE(FT_SetBaudRate(line.h, 1000000), FT_STATUS(FT_IO_ERROR));
        FT_Close(line.h);
        line.h = nullptr;
        QCOMPARE(sim::adapter().open_handles(), 0);

        FT_HANDLE again = nullptr;
        QCOMPARE(FT_Open(0, &again), FT_STATUS(FT_DEVICE_NOT_FOUND));
        uint32_t count = 1;
        FT_CreateDeviceInfoList(&count);
        QCOMPARE(count, 0u);
        QCOMPARE(sim::adapter().refused_frames(), 0);

        // Replugging makes the device visible again but does not revive the old handle, so the
        // line is opened afresh.
        sim::adapter().replug();
        QVERIFY(!sim::adapter().unplugged());
        QVERIFY(line.open());
    }

    void unplug_after_frames()
    {
        Session s;
        sim::adapter().faults().unplug_after_frames = 2;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 1);
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 7), 1);  // handled and answered
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(7));
        QVERIFY(sim::adapter().unplugged());
        Frame f = request(kCmdCartInit);
        QCOMPARE(port.write_frame(f), 0);
        QCOMPARE(cmd_cart_init(&port), 0);
        // The two attempts after the unplug never reached the adapter, so the log stays at the two
        // frames handled before it.
        QCOMPARE(sim::adapter().frame_log().size(), std::size_t(2));
        port.close();
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    void dropped_ack()
    {
        Session s;
        // Frames are counted from 1 and opening the port sends none, so the second cart init is
        // the one that loses its ack. The third shows that the fault strikes once.
        sim::adapter().faults().drop_ack_at_frame = 2;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 1);
        QCOMPARE(cmd_cart_init(&port), 0);
        QCOMPARE(cmd_cart_init(&port), 1);
        port.close();
    }

    void short_reply()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 7), 0);
        sim::adapter().faults().short_reply_at_frame = 2;
        USBPortWin port;
        QVERIFY(port.open());
        std::vector<uint8_t> buf(1000);
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 1000), 1000);
        // The short reply is half of the 1000 bytes, and the command returns the number it
        // received. The missing half does not turn up later, since the next read is complete
        // again.
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 1000), 500);
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 1000), 1000);
        port.close();
    }

    void late_byte()
    {
        Session s;
        sim::adapter().faults().late_byte_at_frame = 1;
        // The delay has to be longer than the command's 2-second wait, or the ack would still
        // arrive in time.
        sim::adapter().faults().late_delay_us = 2500000;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 0);  // gave up after its 2 s
        QCOMPARE(read_ack(&port), 1);       // ... and the byte is taken by the next read
        port.close();
    }

    void corrupted_reply()
    {
        Session s;
        sim::adapter().faults().corrupt_reply_at_frame = 1;
        USBPortWin port;
        QVERIFY(port.open());
        Frame f = request(kCmdDeviceInfo);
        port.write_frame(f);
        uint8_t buf[140] = {};
        // The first byte decides how an answer is read: 0x55 begins a frame, and any other value
        // is returned as a status. A damaged lead byte therefore hides the whole reply.
        QCOMPARE(port.read_response(buf), 0xAA);  // 0x55 xor 0xFF: taken for a status byte
        port.close();
    }

    // The frame that meets the power loss goes unanswered and the bank registers forget what
    // they were set to; the frames after it are served as usual.
    void brownout()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x20000, 7), 0);
        sim::adapter().faults().brownout_at_frame = 2;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 0x12), 1);
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0x12));
        // The second frame is lost together with its effect: bank register 3 does not become 0x34,
        // and register 2 loses the 0x12 that had already been acknowledged. Software has to set
        // its banks again after such a gap.
        QCOMPARE(cmd_write_register(&port, kRegRomBank1, 0x34), 0);
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0xFF));
        QCOMPARE(sim::adapter().bank_register(3), uint8_t(0xFF));
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 0x56), 1);
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0x56));
        port.close();
    }

    // Each read of the unstable byte differs from the one before; its neighbours and the
    // memory itself stay as they are.
    void unstable_save_byte()
    {
        Session s;
        const Bytes sram = random_bytes(0x2000, 8);
        // The save size is taken from the vector, so the 0x2000 bytes loaded next fill the
        // cartridge's save memory exactly.
        sim::adapter().insert_mask_rom(random_bytes(0x20000, 7), uint32_t(sram.size()));
        sim::adapter().load_sram(sram);
        sim::adapter().faults().unstable_save_offset = 300;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_write_register(&port, kRegSaveBank, 63), 1);
        // More reads than the noise has values before it wraps around.
        int previous = -1;
        for (int i = 0; i < 300; ++i) {
            Bytes buf(512);
            QCOMPARE(cmd_read_ram(&port, kSaveWindow, buf.data(), 512), 512);
            const int value = buf[300];
            // The noisy byte must also never show its true value, so even a single read reveals it
            // when compared with the stored data.
            QVERIFY(value != sram[300]);
            QVERIFY(value != previous);
            // The true value is put back into the copy so that one comparison covers the other 511
            // bytes.
            buf[300] = sram[300];
            QVERIFY(buf == Bytes(sram.begin(), sram.begin() + 512));
            previous = value;
        }
        QVERIFY(sim::adapter().sram_contents() == sram);
        port.close();
    }

    void endless_erase()
    {
        Session s;
        const uint8_t id[4] = {0x04, 0x04, 0x0C, 0x0C};
        sim::adapter().insert_flash(*sim::find_flash_chip(id), 0);
        sim::adapter().faults().endless_erase = true;
        USBPortWin port;
        QVERIFY(port.open());
        // The erase command returns the number of bytes it sent, a whole frame, and does not wait
        // for completion. Finding out when the erase is over is left to the read_ack calls that
        // follow.
        QCOMPARE(cmd_erase_flash(&port), int(kFrameSize));
        // Thirty silent reads of at least 2 s make a minute of adapter time, ten times the 6 s in
        // which this chip normally finishes.
        for (int i = 0; i < 30; ++i)
            QCOMPARE(read_ack(&port), 0);
        QCOMPARE(cmd_cart_init(&port), 0);  // the firmware never comes back
        port.close();
    }
};

QTEST_GUILESS_MAIN(TstSimLine)
#include "tst_sim_line.moc"
