// The bank orders of a save file: the adapter's (bank register 63 - n onwards) against the
// chip's linear one that emulators use, for every whole-bank save, and back.
#include "save_layout.h"

#include <QtTest>

#include <vector>

namespace {

constexpr int kBank = 65536;

// Every byte tells its bank and place: bank b holds b, then a pattern of its own.
std::vector<uint8_t> tagged_banks(int size)
{
    std::vector<uint8_t> bytes(std::size_t(size), 0);
    for (int i = 0; i < size; ++i)
        bytes[std::size_t(i)] = uint8_t(i % kBank == 0 ? i / kBank : (i * 31 + i / kBank * 7) & 0xFF);
    return bytes;
}

std::vector<uint8_t> bank(const std::vector<uint8_t> &bytes, int b)
{
    return std::vector<uint8_t>(bytes.begin() + b * kBank, bytes.begin() + (b + 1) * kBank);
}

} // namespace

class SaveLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void emulator_order_data()
    {
        QTest::addColumn<int>("size");
        // For each bank of the emulator's file (the chip's bank 0, 1, …): the bank of the
        // adapter's file it comes from.
        QTest::addColumn<QList<int>>("from_adapter_bank");
        QTest::newRow("1 bank (64 KiB)") << 0x10000 << QList<int>{0};
        QTest::newRow("2 banks (128 KiB)") << 0x20000 << QList<int>{1, 0};
        QTest::newRow("4 banks (256 KiB)") << 0x40000 << QList<int>{1, 2, 3, 0};
        QTest::newRow("8 banks (512 KiB)") << 0x80000 << QList<int>{1, 2, 3, 4, 5, 6, 7, 0};
        QTest::newRow("16 banks (1 MiB)") << 0x100000
                                          << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    }
    // Adapter -> emulator puts each bank where the chip keeps it, and back gives the file again.
    void emulator_order()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, from_adapter_bank);
        const int n = size / kBank;
        const std::vector<uint8_t> adapter = tagged_banks(size);
        std::vector<uint8_t> emulator(std::size_t(size), 0xEE);
        QVERIFY(convert_save_layout(adapter.data(), emulator.data(), size, SaveLayout::Adapter, SaveLayout::Emulator));
        for (int j = 0; j < n; ++j)
            QVERIFY2(bank(emulator, j) == bank(adapter, from_adapter_bank[j]), qPrintable(QString::number(j)));

        // The same from the bank numbers: file bank i goes out as register value 63 - n + i, and
        // a chip of n banks decodes only the low bits of it.
        for (int i = 0; i < n; ++i) {
            const int chip = (63 - n + i) & (n - 1);
            QCOMPARE(chip_bank_of(size, i), chip);
            QVERIFY(bank(emulator, chip) == bank(adapter, i));
            // A byte of the adapter's bank i is found in the emulator's file where the chip has it.
            const int64_t at = int64_t(i) * kBank + 1234;
            QCOMPARE(save_offset_in(SaveLayout::Emulator, size, at), int64_t(chip) * kBank + 1234);
            QCOMPARE(save_offset_in(SaveLayout::Adapter, size, at), at);
        }

        std::vector<uint8_t> back(std::size_t(size), 0xEE);
        QVERIFY(convert_save_layout(emulator.data(), back.data(), size, SaveLayout::Emulator, SaveLayout::Adapter));
        QVERIFY(back == adapter);
    }

    void one_order_only_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("8 KiB") << 0x2000;
        QTest::newRow("32 KiB") << 0x8000;
        QTest::newRow("a whole bank") << 0x10000;
    }
    // A save of one bank or less lies in one bank: copied unchanged either way.
    void one_order_only()
    {
        QFETCH(int, size);
        std::vector<uint8_t> in(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            in[std::size_t(i)] = uint8_t(i * 13 + 5);
        for (SaveLayout to : {SaveLayout::Emulator, SaveLayout::Adapter}) {
            const SaveLayout from = to == SaveLayout::Emulator ? SaveLayout::Adapter : SaveLayout::Emulator;
            std::vector<uint8_t> out(static_cast<std::size_t>(size), 0);
            QVERIFY(convert_save_layout(in.data(), out.data(), size, from, to));
            QVERIFY(out == in);
            QCOMPARE(save_offset_in(to, size, 777), int64_t(777));
        }
        QVERIFY(save_bank_count(size) <= 1);
    }

    // A file of banks and a ragged tail is no save: nothing is written.
    void ragged_size_is_refused()
    {
        const int size = 2 * kBank + 100;
        std::vector<uint8_t> in(std::size_t(size), 1), out(std::size_t(size), 9);
        QVERIFY(!convert_save_layout(in.data(), out.data(), size, SaveLayout::Adapter, SaveLayout::Emulator));
        QVERIFY(out == std::vector<uint8_t>(std::size_t(size), 9));
    }

    void first_bank_of_a_transfer_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("bank");
        QTest::newRow("smaller than a bank: 63") << 0x8000 << 63;
        QTest::newRow("128 KiB: 61 and 62") << 0x20000 << 61;
        QTest::newRow("512 KiB: 55 to 62") << 0x80000 << 55;
    }
    void first_bank_of_a_transfer()
    {
        QFETCH(int, size);
        QFETCH(int, bank);
        QCOMPARE(first_save_bank(size), bank);
    }
};

QTEST_GUILESS_MAIN(SaveLayoutTest)
#include "tst_save_layout.moc"
