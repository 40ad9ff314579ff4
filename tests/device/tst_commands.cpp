/*
 * Runs the cmd_ functions through a real USBPortWin on top of the scripted driver, then checks the
 * return value and the bytes that reached the wire. cmd_device_info starts with a closed port and
 * leaves no handle open, whereas the other commands are called after port.open(). Replies come
 * from reply_per_frame or from deliver(), and the port clock is tied to virtual time, so waits of
 * many seconds cost none. Written bytes pile up over a test, which is why a second command is
 * looked up as frame 1.
 */
#include "commands.h"
#include "device_key.h"
#include "frame.h"
#include "port_clock.h"
#include "scripted_d2xx.h"
#include "usb_port.h"

#include <QtTest>
#include <cstring>

using scripted::state;

namespace {
// The frames the host wrote, split at 140 bytes.
std::vector<Frame> written_frames()
{
    std::vector<Frame> frames;
    const auto &w = state().written;
    // Takes complete frames and ignores a shorter tail: 280 bytes give frames at offsets 0 and
    // 140, while 10 bytes give none.
    for (std::size_t at = 0; at + kFrameSize <= w.size(); at += kFrameSize) {
        Frame f;
        std::memcpy(f.bytes, w.data() + at, kFrameSize);
        frames.push_back(f);
    }
    return frames;
}
} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT
private slots:
    // Driver state, device key and clock are all kept outside the port object, so each test starts
    // by setting them back.
    void init()
    {
        scripted::reset();
        reset_device_key_for_tests();
        set_port_clock(&scripted::seconds);
    }
    // QTest runs this after a failed test as well, so the scripted clock does not stay installed.
    void cleanup() { set_port_clock(nullptr); }

    void device_info_without_adapter_is_minus_8()
    {
        // The script still lists one device; it is the opening that fails.
        state().open_status = FT_DEVICE_NOT_FOUND;
        USBPortWin port;
        DeviceInfo info;
        QCOMPARE(cmd_device_info(&port, &info), -8);
        QCOMPARE(state().open_handles, 0);
        QVERIFY(state().written.empty());
    }

    void device_info_short_write_is_minus_5()
    {
        // The driver takes 10 of the 140 bytes. The result must differ from the missing adapter's
        // -8, and the handle must be released on this path too.
        state().write_limit = 10;
        USBPortWin port;
        DeviceInfo info;
        QCOMPARE(cmd_device_info(&port, &info), -5);
        QCOMPARE(state().open_handles, 0);
    }

    void device_info_incomplete_reply_is_0()
    {
        // One byte less than a whole frame. An incomplete answer is 0, not one of the negative
        // codes used for opening and writing.
        state().reply_per_frame = std::vector<uint8_t>(139, 0x55);
        USBPortWin port;
        DeviceInfo info;
        QCOMPARE(cmd_device_info(&port, &info), 0);
        QCOMPARE(state().open_handles, 0);
    }

    // Each of the two bytes is split into its high and low half: 0x01 and 0x23 give 0, 1, 2, 3.
    void device_info_version_digits_data()
    {
        QTest::addColumn<int>("b10");
        QTest::addColumn<int>("b11");
        QTest::addColumn<QVector<int>>("digits");
        QTest::newRow("01.23") << 0x01 << 0x23 << QVector<int>{0, 1, 2, 3};
        // The halves are not limited to decimal digits: 0x1A gives 1 and 10, which read together
        // as "110".
        QTest::newRow("110.05") << 0x1A << 0x05 << QVector<int>{1, 10, 0, 5};
    }
    void device_info_version_digits()
    {
        QFETCH(int, b10);
        QFETCH(int, b11);
        QFETCH(QVector<int>, digits);
        std::vector<uint8_t> reply(140, 0);
        reply[0] = 0x37; // the lead byte and CRC of the reply are not checked
        reply[10] = uint8_t(b10);
        reply[11] = uint8_t(b11);
        // The last byte that belongs to raw and the first one past it get different values, so a
        // copy shifted by one place is noticed.
        reply[41] = 0x99;
        reply[42] = 0x77;
        state().reply_per_frame = reply;
        USBPortWin port;
        DeviceInfo info;
        QCOMPARE(cmd_device_info(&port, &info), 1);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((QVector<int>{info.version[0], info.version[1], info.version[2], info.version[3]}), digits);
        QCOMPARE(int(info.raw[0]), b10);
        QCOMPARE(int(info.raw[31]), 0x99); // raw is reply bytes 10..41
        QCOMPARE(state().open_handles, 0);
        const auto frames = written_frames();
        QCOMPARE(frames.size(), size_t(1));
        QCOMPARE(int(frames[0].command()), 4);
    }

    void write_register_frame()
    {
        USBPortWin port;
        QVERIFY(port.open());
        // A single byte queued for each frame written serves as the acknowledgement.
        state().reply_per_frame = {0xAA};
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 0x3F), 1);
        const Frame f = written_frames().at(0);
        QCOMPARE(int(f.command()), 0x84);
        // The address is stored low byte first, so 02 00 0C is 0xC0002. The register's value
        // travels in byte 10 while the length field stays 0.
        QCOMPARE(int(f.bytes[2]), 0x02);
        QCOMPARE(int(f.bytes[3]), 0x00);
        QCOMPARE(int(f.bytes[4]), 0x0C);
        QCOMPARE(int(f.bytes[10]), 0x3F);
        QCOMPARE(f.length(), 0u);
    }

    // Without a reply both commands return 0, and two frames in total show that neither was sent
    // twice.
    void missing_ack_after_init_and_register_is_zero()
    {
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 0);
        QCOMPARE(cmd_write_register(&port, kRegSaveBank, 1), 0);
        QCOMPARE(written_frames().size(), size_t(2));
    }

    void read_rom_frame_and_count()
    {
        USBPortWin port;
        QVERIFY(port.open());
        state().reply_per_frame = std::vector<uint8_t>(16, 0x5A);
        uint8_t buf[16] = {};
        QCOMPARE(cmd_read_rom(&port, kHeaderAddress, buf, 16), 16);
        const Frame f = written_frames().at(0);
        QCOMPARE(int(f.command()), 0x81);
        // kHeaderAddress arrives in the frame as 0xFFFF0, and the count 16 as 10 00 00, low byte
        // first.
        QCOMPARE(f.address(), 0xFFFF0u);
        QCOMPARE(int(f.bytes[6]), 0x10);
        QCOMPARE(int(f.bytes[7]), 0);
        QCOMPARE(int(f.bytes[8]), 0);
        QCOMPARE(int(buf[15]), 0x5A);
        // Five bytes come for sixteen wanted; the read times out and the command returns the 5.
        state().reply_per_frame = std::vector<uint8_t>(5, 1);
        QCOMPARE(cmd_read_ram(&port, kSaveWindow, buf, 16), 5); // short: the caller compares
        QCOMPARE(int(written_frames().at(1).command()), 0x82);
    }

    // The low three bits of the block's first byte select the key byte, and the block byte one
    // place after that number is XORed: 0x05 selects key byte 5 and changes byte 6, 0xF8 selects 0
    // and changes byte 1. Byte 0 is sent unchanged.
    void program_mask_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("changed"); // block byte that is XORed
        QTest::addColumn<int>("keyIndex");
        QTest::newRow("first 0x05") << 0x05 << 6 << 5;
        QTest::newRow("first 0xF8") << 0xF8 << 1 << 0;
        QTest::newRow("first 0x07") << 0x07 << 8 << 7;
    }
    void program_mask()
    {
        QFETCH(int, first);
        QFETCH(int, changed);
        QFETCH(int, keyIndex);
        set_device_key(DeviceKey{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        USBPortWin port;
        QVERIFY(port.open());
        state().reply_per_frame = {0xAA};
        uint8_t block[128];
        for (int i = 0; i < 128; ++i)
            block[i] = uint8_t(0xC0 + i);
        // Set after the loop, which would otherwise overwrite it.
        block[0] = uint8_t(first);
        // Both program commands must mask the same way; the first also has an offset, to show that
        // it is added to the window address.
        QCOMPARE(cmd_program_block(&port, kRomWindow1 + 0x80, block, 128), 1);
        QCOMPARE(cmd_program_block_alt(&port, kRomWindow1, block, 128), 1);
        const auto frames = written_frames();
        QCOMPARE(int(frames[0].command()), 0x88);
        QCOMPARE(int(frames[1].command()), 0x8A);
        for (const Frame &f : frames) {
            QCOMPARE(int(f.bytes[6]), 128);
            QCOMPARE(int(f.bytes[7]), 0);
            for (int i = 0; i < 128; ++i) {
                // Compares all 128 bytes, so a mask on a second byte would fail. The key is read
                // back here, after port.open(), because opening can set it from the adapter's
                // serial.
                const int expect = i == changed ? (block[i] ^ device_key()[size_t(keyIndex)]) : block[i];
                QCOMPARE(int(f.data()[i]), expect);
            }
        }
        QCOMPARE(frames[0].address(), 0x30080u);
        QCOMPARE(int(block[changed]), 0xC0 + changed); // the caller's block is untouched
    }

    // The block begins with 0, which under the program commands' rule would change byte 1.
    // Comparing the whole data area shows that RAM writes skip that step.
    void write_ram_is_never_masked()
    {
        set_device_key(DeviceKey{1, 2, 3, 4, 5, 6, 7, 8});
        USBPortWin port;
        QVERIFY(port.open());
        state().reply_per_frame = {0xAA};
        uint8_t block[128];
        for (int i = 0; i < 128; ++i)
            block[i] = uint8_t(i);
        QCOMPARE(cmd_write_ram(&port, kSaveWindow + 128, block, 128), 1);
        const Frame f = written_frames().at(0);
        QCOMPARE(int(f.command()), 0x83);
        QCOMPARE(std::memcmp(f.data(), block, 128), 0);
        QCOMPARE(f.address(), 0x10080u);
        QCOMPARE(int(f.bytes[6]), 128);
    }

    // The frame keeps its full size for one byte; the length field says 1 and the unused data
    // bytes must be zero, not leftovers.
    void single_byte_write_ram_leaves_rest_zero()
    {
        USBPortWin port;
        QVERIFY(port.open());
        state().reply_per_frame = {0xAA};
        const uint8_t cmd = 0x90;
        QCOMPARE(cmd_write_ram(&port, 0x20AAA, &cmd, 1), 1);
        const Frame f = written_frames().at(0);
        QCOMPARE(int(f.bytes[6]), 1);
        QCOMPARE(int(f.data()[0]), 0x90);
        for (int i = 1; i < 128; ++i)
            QCOMPARE(int(f.data()[i]), 0);
    }

    void missing_ack_gives_up_after_the_bound_without_resend_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("write ram") << 0x83;
        QTest::newRow("program") << 0x88;
        QTest::newRow("program alt") << 0x8A;
    }
    void missing_ack_gives_up_after_the_bound_without_resend()
    {
        QFETCH(int, command);
        USBPortWin port;
        QVERIFY(port.open());
        uint8_t block[128] = {};
        // Taken after opening, so that just the command's own waiting is measured.
        const int64_t t0 = state().now_ms;
        int r = -1;
        if (command == 0x83)
            r = cmd_write_ram(&port, kSaveWindow, block, 128);
        else if (command == 0x88)
            r = cmd_program_block(&port, kRomWindow1, block, 128);
        else
            r = cmd_program_block_alt(&port, kRomWindow1, block, 128);
        QCOMPARE(r, 0);
        QCOMPARE(written_frames().size(), size_t(1));
        // One frame but kAckWaitAttempts reads: waiting is repeated, sending is not. Each read
        // uses up its 2000 ms timeout, which gives the total checked below.
        QCOMPARE(scripted::count_calls("FT_Read"), kAckWaitAttempts);
        QCOMPARE(state().now_ms - t0, int64_t(kAckWaitAttempts) * 2000);
    }

    void late_ack_within_the_bound_counts()
    {
        USBPortWin port;
        QVERIFY(port.open());
        scripted::deliver({0xAA}, state().now_ms + 3000); // after the first 2 s read
        uint8_t block[128] = {};
        // The first read ends empty at 2000 ms. The second covers 2000 to 4000 and finds the byte
        // at 3000, so the command succeeds with its one frame.
        QCOMPARE(cmd_program_block(&port, kRomWindow1, block, 128), 1);
        QCOMPARE(written_frames().size(), size_t(1));
    }

    void erase_sends_and_read_ack_waits()
    {
        USBPortWin port;
        QVERIFY(port.open());
        // The erase command returns the number of bytes written and does not wait; the caller
        // collects the acknowledgement with read_ack.
        QCOMPARE(cmd_erase_flash(&port), 140);
        QCOMPARE(int(written_frames().at(0).command()), 0x87);
        QCOMPARE(read_ack(&port), 0);
        // A zero byte counts as an acknowledgement here, so it is the arrival that matters and not
        // the value 0xAA.
        scripted::deliver({0x00}, state().now_ms + 100);
        QCOMPARE(read_ack(&port), 1);
    }
};

QTEST_APPLESS_MAIN(CommandsTest)
#include "tst_commands.moc"
