// The demo cartridge kept in a file between runs (app/demo_state.cpp): a saved cartridge
// comes back byte for byte, and every kind of damaged file is refused with a message and
// leaves the cartridge as it was.
#include "test_platform.h"
#include "demo_state.h"
#include "emulated_adapter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <functional>
#include <vector>

namespace {

std::vector<uint8_t> pattern(std::size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t(seed >> 16);
    }
    return v;
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Stores a fresh CRC32 over all but the last four bytes, so a test can damage a field
// while the file still passes its checksum.
void reseal(QByteArray &file)
{
    const int body = file.size() - 4;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(file.constData()), uInt(body));
    for (int i = 0; i < 4; ++i)
        file[body + i] = char(crc >> (8 * i) & 0xFF);
}

using Damage = std::function<void(QByteArray &)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestDemoState : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init() { sim::adapter().load_demo(); }

    void saved_cartridge_comes_back()
    {
        sim::EmulatedAdapter &a = sim::adapter();
        const std::vector<uint8_t> rom = pattern(a.rom_contents().size(), 7);
        const std::vector<uint8_t> save = pattern(a.sram_contents().size(), 9);
        a.load_flash(rom);
        a.load_sram(save);
        const QString path = dir.filePath(QStringLiteral("round.state"));
        QString error;
        QVERIFY2(save_demo_state(path, &error), qPrintable(error));

        a.load_demo();
        QVERIFY(a.rom_contents() != rom);
        QVERIFY2(load_demo_state(path, &error), qPrintable(error));
        QVERIFY(a.rom_contents() == rom);
        QVERIFY(a.sram_contents() == save);
    }

    void missing_file_keeps_the_demo_cartridge()
    {
        const std::vector<uint8_t> demo = sim::adapter().rom_contents();
        QString error;
        QVERIFY(load_demo_state(dir.filePath(QStringLiteral("absent.state")), &error));
        QVERIFY(error.isEmpty());
        QVERIFY(sim::adapter().rom_contents() == demo);
    }

    // A device or a pipe may never end: refused before anything is read, the cartridge kept,
    // and never saved over at the end.
    void non_regular_state_is_refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a device") << testplatform::zero_device();
        QTest::newRow("a folder") << ".";
    }

    void non_regular_state_is_refused()
    {
        QFETCH(QString, path);
        sim::EmulatedAdapter &a = sim::adapter();
        const std::vector<uint8_t> before = a.rom_contents();
        QString error;
        QVERIFY(!load_demo_state(path, &error));
        QVERIFY2(error.contains(QLatin1String("not a regular file")), qPrintable(error));
        QVERIFY(a.rom_contents() == before);
        QVERIFY(!save_demo_state(path, &error));
    }

    void oversized_state_is_refused_unread()
    {
        const QString path = dir.filePath(QStringLiteral("huge.state"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(64) << 20)); // sparse
        f.close();
        QString error;
        QVERIFY(!load_demo_state(path, &error));
        QVERIFY2(error.contains(QLatin1String("larger than any demo cartridge")), qPrintable(error));
    }

    void damaged_file_is_refused_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << Damage([](QByteArray &f) { f.clear(); }) << "not a Quorin demo state";
        QTest::newRow("foreign magic") << Damage([](QByteArray &f) { f[0] = 'X'; }) << "not a Quorin demo state";
        QTest::newRow("later format") << Damage([](QByteArray &f) { f[8] = 2; reseal(f); }) << "unknown format version";
        QTest::newRow("truncated") << Damage([](QByteArray &f) { f.chop(100); }) << "wrong length";
        QTest::newRow("trailing bytes") << Damage([](QByteArray &f) { f.append("xx"); }) << "wrong length";
        QTest::newRow("huge length field")
            << Damage([](QByteArray &f) { f[19] = char(0x7F); reseal(f); }) << "wrong length";
        QTest::newRow("flipped ROM byte") << Damage([](QByteArray &f) { f[1000] = char(f[1000] ^ 1); })
                                          << "checksum mismatch";
        QTest::newRow("unknown chip") << Damage([](QByteArray &f) { f[12] = 0x11; reseal(f); }) << "unknown flash chip";
        // Known to the emulator and of the same size, but the demo would save it under its own chip's id.
        QTest::newRow("another chip of the same size")
            << Damage([](QByteArray &f) { f[12] = f[13] = char(0xC2); f[14] = f[15] = char(0xA8); reseal(f); })
            << "not the demo cartridge's flash chip";
    }

    void damaged_file_is_refused()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, says);
        const QString path = dir.filePath(QStringLiteral("damaged.state"));
        QString error;
        QVERIFY2(save_demo_state(path, &error), qPrintable(error));
        QByteArray file = read_file(path);
        damage(file);
        QVERIFY(write_file(path, file));

        sim::EmulatedAdapter &a = sim::adapter();
        a.load_flash(pattern(a.rom_contents().size(), 3)); // differs from what the file holds
        const std::vector<uint8_t> before = a.rom_contents();
        QVERIFY(!load_demo_state(path, &error));
        QVERIFY2(error.contains(says) && error.contains(path), qPrintable(error));
        QVERIFY(a.rom_contents() == before);
    }
};

QTEST_GUILESS_MAIN(TestDemoState)
#include "tst_demo_state.moc"
