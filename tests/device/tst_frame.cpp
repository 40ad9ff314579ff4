/*
 * Checks the frame layout in memory, with no port or driver involved. The setters fill command,
 * address and length, and seal() comes last: it writes the lead byte and puts the CRC into the
 * final two bytes. A field changed after sealing would leave the CRC stale.
 */
#include "frame.h"

#include <QtTest>
#include <cstring>

class FrameTest : public QObject
{
    Q_OBJECT
private slots:
    void crc_check_value()
    {
        // CRC-16/XMODEM check value; the function skips the last two bytes of what it is given.
        const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
        // The size passed is 11, of which nine digits are counted; passing 9 would leave out the
        // last two digits.
        QCOMPARE(crc16(digits, sizeof(digits)), uint16_t(0x31C3));
    }

    // The CRC is stored high byte first, in bytes 138 and 139, unlike the address and length
    // fields, which start with the low byte.
    void sealed_request_crc_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::newRow("cart init") << 0x80 << 0x28 << 0x92;
        QTest::newRow("device info") << 0x04 << 0x98 << 0x84;
        QTest::newRow("erase") << 0x87 << 0x75 << 0x91;
    }
    void sealed_request_crc()
    {
        QFETCH(int, command);
        QFETCH(int, high);
        QFETCH(int, low);
        Frame f;
        f.set_command(uint8_t(command));
        f.seal();
        QCOMPARE(int(f.bytes[0]), 0x55);
        QCOMPARE(int(f.bytes[138]), high);
        QCOMPARE(int(f.bytes[139]), low);
        QVERIFY(frame_crc_ok(f.bytes));
    }

    void address_and_length_fields()
    {
        Frame f;
        f.set_command(0x81);
        f.set_address(0xFFFF0);
        f.set_length(16);
        const uint8_t expect_addr[] = {0xF0, 0xFF, 0x0F};
        const uint8_t expect_len[] = {0x10, 0x00, 0x00};
        QCOMPARE(std::memcmp(f.bytes + 2, expect_addr, 3), 0);
        QCOMPARE(std::memcmp(f.bytes + 6, expect_len, 3), 0);
        // Bytes 5 and 9, each following a three-byte field, stay zero.
        QCOMPARE(int(f.bytes[5]), 0);
        QCOMPARE(int(f.bytes[9]), 0);
        // only the low 24 bits reach the frame
        f.set_address(0x12345678);
        QCOMPARE(f.address(), 0x345678u);
    }

    void every_covered_byte_changes_the_crc()
    {
        Frame base;
        base.set_command(0x80);
        base.seal();
        for (int i = 1; i < 138; ++i) {
            // A fresh copy for each position, so exactly one bit differs from the base. The old
            // CRC bytes in the copy do not matter, because crc16 leaves them out.
            Frame f = base;
            f.bytes[i] ^= 0x01;
            QVERIFY2(crc16(f.bytes, kFrameSize) != crc16(base.bytes, kFrameSize), qPrintable(QString::number(i)));
        }
    }

    // Two frames that differ just in the bytes seal() fills must come out identical, so old
    // content there never reaches the wire.
    void crc_bytes_and_lead_are_overwritten()
    {
        Frame a, b;
        a.set_command(0x84);
        b.set_command(0x84);
        b.bytes[0] = 0x12;   // caller left junk in the lead byte
        b.bytes[138] = 0xDE; // and in the CRC bytes
        b.bytes[139] = 0xAD;
        a.seal();
        b.seal();
        QCOMPARE(std::memcmp(a.bytes, b.bytes, kFrameSize), 0);
    }
};

QTEST_APPLESS_MAIN(FrameTest)
#include "tst_frame.moc"
