// The emulated adapter's frame intake as the D2XX functions see it: frames refused (bad
// lead byte or CRC, unknown command, a line set up wrong), frames written in pieces, and
// exactly as many reply bytes as each command has.
#include "sim_fixture.h"

#include "commands.h"
#include "usb_port.h"

#include <QtTest>

using namespace simtest;

// Request frames go through a raw Line, and the outcome is judged by the reply bytes that come
// back and by the state kept in the shared sim::adapter(): its refusal counter, frame log and bank
// registers. Each test creates a Session before it opens the Line. Reads usually ask for more
// bytes than the reply should have, so a surplus byte would show up as a wrong size. The slots
// ending in _data supply rows to the test of the same name, which Qt Test runs once per row.
class TstSimFrames : public QObject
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
        // Kind 7 opens the line without configuring it; the other kinds start from a correct line
        // and spoil one thing below.
        QVERIFY(line.open(kind != 7));
        // An unconfigured line has a read timeout of zero, so for kind 7 the read below would
        // return at once and its empty result would prove nothing. With 2000 ms set, silence means
        // that no reply came in that time.
        FT_SetTimeouts(line.h, 2000, 0);

        Frame f = request(kCmdCartInit);
        switch (kind) {
        case 0: {
            f.bytes[0] = 0x54;
            // The CRC is computed again after the lead byte has changed and stored high byte
            // first, so the lead byte is the only reason left to refuse this frame.
            const uint16_t crc = crc16(f.bytes, kFrameSize);
            f.bytes[138] = uint8_t(crc >> 8);
            f.bytes[139] = uint8_t(crc);
            break;
        }
        // Flipping one bit in the last of the 140 bytes spoils the low half of the CRC and leaves
        // the rest of the frame correct.
        case 1: f.bytes[139] ^= 0x01; break;
        case 2: f = request(0x85); break;
        case 3: FT_SetBaudRate(line.h, 115200); break;
        case 4: FT_SetDataCharacteristics(line.h, 7, 0, 0); break;
        case 5: FT_SetDataCharacteristics(line.h, 8, 2, 0); break;
        case 6: FT_SetDataCharacteristics(line.h, 8, 0, 1); break;
        default: break;
        }
        // The write itself takes all 140 bytes even for a frame that is refused. The refusal shows
        // only in the silence, the counter and the empty log.
        QCOMPARE(line.write(f), uint32_t(kFrameSize));
        QCOMPARE(line.read(1).size(), std::size_t(0));
        QCOMPARE(sim::adapter().refused_frames(), 1);
        QVERIFY(sim::adapter().frame_log().empty());

        // The intake stays in step: a correct frame on a correct line is answered.
        FT_SetBaudRate(line.h, 1000000);
        // Kinds 3 to 6 each spoil either the baud rate or the data characteristics, and kind 7 has
        // set neither, so restoring both gives a correct line in every row.
        FT_SetDataCharacteristics(line.h, 8, 0, 0);
        QCOMPARE(line.write(request(kCmdCartInit)), uint32_t(kFrameSize));
        QCOMPARE(line.read(2).size(), std::size_t(1));
        // Still 1: the good frame added no refusal, and the log holds that frame alone.
        QCOMPARE(sim::adapter().refused_frames(), 1);
        QCOMPARE(sim::adapter().frame_log().size(), std::size_t(1));
    }

    void frame_is_assembled_from_pieces()
    {
        Session s;
        Line line;
        QVERIFY(line.open());
        const Frame f = request(kCmdWriteRegister, kRegRomBank0, 0, {0x3F});
        // The pieces are 1 + 70 + 69 = 140 bytes. After the second one 71 have arrived, so nothing
        // may be logged yet; the third completes the frame.
        QCOMPARE(line.write(f.bytes, 1), 1u);
        QCOMPARE(line.write(f.bytes + 1, 70), 70u);
        QVERIFY(sim::adapter().frame_log().empty());
        QCOMPARE(line.write(f.bytes + 71, 69), 69u);
        QCOMPARE(line.read(2).size(), std::size_t(1));
        // A write to kRegRomBank0 lands in bank register 2, so the payload byte is checked where
        // it takes effect as well as in the log.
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
        // One byte more than a frame is requested, so a reply longer than 140 bytes would fail the
        // size check.
        const Bytes r = line.read(141);
        QCOMPARE(r.size(), kFrameSize);
        QCOMPARE(r[0], uint8_t(0x55));
        QCOMPARE(r[1], uint8_t(kCmdDeviceInfo));
        QCOMPARE(r[10], uint8_t(0x1A));
        QCOMPARE(r[11], uint8_t(0x05));
        QVERIFY(frame_crc_ok(r.data()));
        // The adapter gives out one handle at a time, so this one must be closed before the port
        // can get its own.
        FT_Close(line.h);
        line.h = nullptr;

        // Through the command function: the digits, one per nibble.
        USBPortWin port;
        DeviceInfo info;
        // The port is not opened here: the command opens it and closes it again, which is why no
        // handle is left open below.
        QCOMPARE(cmd_device_info(&port, &info), 1);
        // The version bytes 0x1A and 0x05 split into high and low nibbles: 1 and 10, then 0 and 5.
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
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 1), 0x8000);
        Line line;
        QVERIFY(line.open());
        // The same address, length and 128 data bytes go with every command, so the rows differ in
        // the command byte alone.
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
        // With length 0 the test still asks for one byte, so the row checks that nothing at all is
        // sent.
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
        // The extra byte asked for makes a reply that is too long visible here, and the queue
        // check below catches anything that arrives after it.
        QCOMPARE(line.read(uint32_t(length) + 1).size(), std::size_t(length));
        QCOMPARE(line.pending(), 0u);
    }
};

QTEST_GUILESS_MAIN(TstSimFrames)
#include "tst_sim_frames.moc"
