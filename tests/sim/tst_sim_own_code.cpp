// The emulated adapter checks frames and unmasks programming blocks with code of its own
// (sim/crc16.cpp, sim/firmware_key.cpp), not the host's. Here the two sides are held
// against known answers and against each other: a fault on either side shows up here
// instead of being mirrored by the other.

#include "commands.h"
#include "crc16.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "firmware_key.h"
#include "frame.h"

#include <QtTest>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string bytes_of(const QByteArray &a)
{
    return std::string(a.constData(), std::size_t(a.size()));
}

// The host's crc16 leaves out the last two bytes of what it is given (the CRC field).
uint16_t host_crc(const std::string &s)
{
    std::string padded = s + std::string(2, '\0');
    return crc16(reinterpret_cast<const uint8_t *>(padded.data()), padded.size());
}

uint16_t sim_crc(const std::string &s)
{
    return sim::detail::crc16_xmodem(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

Frame random_frame(unsigned seed)
{
    std::mt19937 rng(seed);
    Frame f;
    for (uint8_t &b : f.bytes)
        b = uint8_t(rng());
    f.seal();
    return f;
}

} // namespace

class SimOwnCodeTest : public QObject
{
    Q_OBJECT
private slots:
    void crc_known_answers_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        QTest::newRow("catalogue check") << QByteArray("123456789") << 0x31C3;
        QTest::newRow("nothing") << QByteArray() << 0x0000;
        // Sealed requests with no address, length or data (lead byte and command only).
        auto request = [](uint8_t command) {
            QByteArray f(138, '\0');
            f[0] = char(0x55);
            f[1] = char(command);
            return f;
        };
        QTest::newRow("cart init request") << request(0x80) << 0x2892;
        QTest::newRow("device info request") << request(0x04) << 0x9884;
        QTest::newRow("erase request") << request(0x87) << 0x7591;
    }
    void crc_known_answers()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(int(sim_crc(bytes_of(input))), crc);
        QCOMPARE(int(host_crc(bytes_of(input))), crc);
    }

    void crc_agrees_with_host_on_frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("all zero") << QByteArray(int(kFrameSize), '\0');
        QTest::newRow("all 0xFF") << QByteArray(int(kFrameSize), char(0xFF));
        Frame read;
        read.set_command(0x81);
        read.set_address(0x20000);
        read.set_length(0x10000);
        read.seal();
        QTest::newRow("bank read request") << QByteArray(reinterpret_cast<const char *>(read.bytes), int(kFrameSize));
        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            const Frame f = random_frame(seed);
            QTest::newRow(qPrintable(QString("random %1").arg(seed)))
                << QByteArray(reinterpret_cast<const char *>(f.bytes), int(kFrameSize));
        }
    }
    void crc_agrees_with_host_on_frames()
    {
        QFETCH(QByteArray, frame);
        const auto *f = reinterpret_cast<const uint8_t *>(frame.constData());
        QCOMPARE(sim::detail::crc16_xmodem(f, kFrameSize - 2), crc16(f, kFrameSize));
    }

    // The firmware refuses a host-sealed frame with any one bit flipped, and takes it whole.
    void firmware_refuses_every_single_bit_error()
    {
        sim::EmulatedAdapter &a = sim::adapter();
        a.reset();
        a.configure_line(1000000, 8, 0, 0, 2);
        Frame f;
        f.set_command(0x80);
        f.seal();
        int refused = 0;
        for (std::size_t i = 0; i < kFrameSize; ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                Frame bad = f;
                bad.bytes[i] ^= uint8_t(1u << bit);
                QCOMPARE(a.host_write(bad.bytes, kFrameSize), kFrameSize);
                ++refused;
                QCOMPARE(a.refused_frames(), refused);
            }
        }
        QCOMPARE(a.accepted_frames(), 0);
        QCOMPARE(a.host_write(f.bytes, kFrameSize), kFrameSize);
        QCOMPARE(a.accepted_frames(), 1);
        a.reset();
    }

    void key_derivations_agree_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QByteArray>("key");
        const QByteArray zeros(8, '\0');
        QTest::newRow("empty") << QByteArray() << zeros;
        QTest::newRow("short") << QByteArray("QR0") << QByteArray("QR0\0\0\0\0\0", 8);
        QTest::newRow("eight characters") << QByteArray("QR0A1B2C") << QByteArray("QR0A1B2C");
        QTest::newRow("longer") << QByteArray("QR0A1B2C-XYZ-0001") << QByteArray("QR0A1B2C");
        QTest::newRow("non-ASCII bytes") << QByteArray("\xC3\xA9\xFF\x80z\x01\x7F\xFE\x99", 9)
                                         << QByteArray("\xC3\xA9\xFF\x80z\x01\x7F\xFE", 8);
        QTest::newRow("ends at a NUL") << QByteArray("AB\0CDEFGH", 9) << QByteArray("AB\0\0\0\0\0\0", 8);
        QTest::newRow("NUL first") << QByteArray("\0QR0A1B2C", 9) << zeros;
    }
    void key_derivations_agree()
    {
        QFETCH(QByteArray, serial);
        QFETCH(QByteArray, key);
        const std::string s = bytes_of(serial);
        // As the firmware and the port derive it: from the serial with its length.
        const DeviceKey host = derive_device_key(s.c_str(), s.size());
        const sim::detail::FirmwareKey own = sim::detail::firmware_key(s);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(own.data()), 8), key);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(host.data()), 8), key);
    }

    // For every selector value, the firmware's unmasking undoes the host's mask exactly.
    void unmask_undoes_host_mask_data()
    {
        QTest::addColumn<QByteArray>("serial");
        QTest::newRow("default serial") << QByteArray("QR0A1B2C");
        QTest::newRow("short") << QByteArray("Q1");
        QTest::newRow("non-ASCII bytes") << QByteArray("\xC3\xA9\xFF\x80z\x01\x7F\xFE", 8);
    }
    void unmask_undoes_host_mask()
    {
        QFETCH(QByteArray, serial);
        const std::string s = bytes_of(serial);
        const DeviceKey host_key = derive_device_key(s.c_str(), s.size());
        const sim::detail::FirmwareKey own_key = sim::detail::firmware_key(s);
        std::mt19937 rng(7);
        for (int selector = 0; selector < 256; ++selector) {
            uint8_t plain[kFrameDataSize];
            for (uint8_t &b : plain)
                b = uint8_t(rng());
            plain[0] = uint8_t(selector);
            uint8_t block[kFrameDataSize];
            std::memcpy(block, plain, sizeof block);
            apply_block_mask(block, host_key.data());
            // The mask touches byte 1 + (selector & 7) and nothing else.
            const std::size_t at = 1 + std::size_t(selector & 7);
            for (std::size_t i = 0; i < kFrameDataSize; ++i) {
                if (i == at)
                    QCOMPARE(int(block[i]), int(plain[i] ^ host_key[at - 1]));
                else
                    QCOMPARE(int(block[i]), int(plain[i]));
            }
            sim::detail::unmask_block(block, own_key);
            QVERIFY2(std::memcmp(block, plain, sizeof block) == 0, qPrintable(QString("selector %1").arg(selector)));
        }
    }
};

QTEST_GUILESS_MAIN(SimOwnCodeTest)
#include "tst_sim_own_code.moc"
