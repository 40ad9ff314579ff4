// Demo state faults found by fuzz/fuzz_demo_state.

#include "demo_state.h"
#include "emulated_adapter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <vector>

namespace {

void put_u32(QByteArray &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i) & 0xFF));
}

// A state file as the layout gives it, whole and with a right CRC32, of any chip.
QByteArray state_file(const sim::FlashChipModel &chip, const std::vector<uint8_t> &rom,
                      const std::vector<uint8_t> &save)
{
    QByteArray f("QRNDEMO\n");
    put_u32(f, 1);
    f.append(reinterpret_cast<const char *>(chip.id), 4);
    put_u32(f, uint32_t(rom.size()));
    put_u32(f, uint32_t(save.size()));
    f.append(reinterpret_cast<const char *>(rom.data()), int(rom.size()));
    f.append(reinterpret_cast<const char *>(save.data()), int(save.size()));
    put_u32(f, uint32_t(crc32(0L, reinterpret_cast<const Bytef *>(f.constData()), uInt(f.size()))));
    return f;
}

std::vector<uint8_t> pattern(std::size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t(seed >> 16);
    }
    return v;
}

} // namespace

class FuzzDemoStateRegressions : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void init() { sim::adapter().load_demo(); }

    // A state of another known chip used to load, be saved at exit under the demo chip's id,
    // and then be refused at the next start. Whatever loads must come back from its own save.
    void what_loads_comes_back_from_its_save_data()
    {
        QTest::addColumn<int>("chip"); // index into sim::kFlashChips
        QTest::addColumn<bool>("loads");
        for (int i = 0; i < sim::kFlashChipCount; ++i) {
            const sim::FlashChipModel &c = sim::kFlashChips[i];
            const bool demo = c.id[0] == 0x20 && c.id[1] == 0x20 && c.id[2] == 0x56 && c.id[3] == 0x56;
            QTest::newRow(c.name) << i << demo;
        }
    }
    void what_loads_comes_back_from_its_save()
    {
        QFETCH(int, chip);
        QFETCH(bool, loads);
        const sim::FlashChipModel &c = sim::kFlashChips[chip];
        const std::vector<uint8_t> rom = pattern(c.capacity, 5);
        const std::vector<uint8_t> save = pattern(0x2000, 6);
        const QString path = dir.filePath(QStringLiteral("chip.state"));
        QFile f(path);
        const QByteArray bytes = state_file(c, rom, save);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();

        sim::EmulatedAdapter &a = sim::adapter();
        const std::vector<uint8_t> demo = a.rom_contents();
        QString error;
        const bool loaded = load_demo_state(path, &error);
        if (loaded) {
            const QString saved = dir.filePath(QStringLiteral("saved.state"));
            QVERIFY2(save_demo_state(saved, &error), qPrintable(error));
            a.load_demo();
            QVERIFY2(load_demo_state(saved, &error), qPrintable(error));
            QVERIFY(a.rom_contents() == rom);
            QVERIFY(a.sram_contents() == save);
        } else {
            QVERIFY2(error.contains(path), qPrintable(error));
            QVERIFY(a.rom_contents() == demo);
        }
        // The demo chip's own state must load, or the check above would prove nothing.
        QCOMPARE(loaded, loads);
    }
};

QTEST_GUILESS_MAIN(FuzzDemoStateRegressions)
#include "tst_fuzz_demo_state_regressions.moc"
