// Sizes as the command line takes them and the reports write them: every unit in both of
// its meanings, what is not a size, and both units in the text.
#include "sizes.h"

#include <QtTest>

// Checks the conversion between size text and byte counts in both directions, and the predicates
// that tell which counts are ROM or save sizes. The slots work in pairs: a function ending in
// _data fills a table, and Qt runs its partner once per row, which fetches the columns by name. A
// size travels as a qint64 byte count, with -1 for text that is not a size. BareUnit is a table
// column too, so it has to be declared as a metatype here, before the class stores it in a row.
Q_DECLARE_METATYPE(BareUnit)

class SizesTest : public QObject
{
    Q_OBJECT
private slots:
    // Written-out units must give the same count under either BareUnit, so 4Mbit appears with
    // both. A bare K or M depends on it: 4M under Bits is 4 * 131072 = 524288 bytes, while 1M
    // under Bytes is 1048576.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<BareUnit>("bare");
        QTest::addColumn<qint64>("bytes"); // -1: not a size
        const BareUnit bits = BareUnit::Bits;
        const BareUnit bytes = BareUnit::Bytes;
        QTest::newRow("4Mbit") << "4Mbit" << bits << qint64(0x80000);
        QTest::newRow("4Mbit for a save too") << "4Mbit" << bytes << qint64(0x80000);
        QTest::newRow("512KiB") << "512KiB" << bits << qint64(0x80000);
        QTest::newRow("256Kbit") << "256Kbit" << bytes << qint64(0x8000);
        QTest::newRow("32KiB") << "32KiB" << bytes << qint64(0x8000);
        QTest::newRow("1MiB") << "1MiB" << bytes << qint64(0x100000);
        QTest::newRow("plain bytes") << "32768" << bytes << qint64(32768);
        // A number with no letter at all is bytes even under Bits: 524288 stays 0x80000 and is not
        // divided by 8.
        QTest::newRow("plain bytes, dump") << "524288" << bits << qint64(0x80000);
        QTest::newRow("any case") << "4MBIT" << bits << qint64(0x80000);
        QTest::newRow("lower case kib") << "32kib" << bytes << qint64(0x8000);
        QTest::newRow("a space before the unit") << "256 Kbit" << bytes << qint64(0x8000);
        QTest::newRow("spaces around") << " 32KiB " << bytes << qint64(0x8000);
        // The bare forms keep the meaning each command always gave them.
        QTest::newRow("dump 4M is 4 Mbit") << "4M" << bits << qint64(0x80000);
        QTest::newRow("dump 128M is 128 Mbit") << "128m" << bits << qint64(0x1000000);
        QTest::newRow("save 32K is 32 KiB") << "32K" << bytes << qint64(0x8000);
        QTest::newRow("save 1M is 1 MiB") << "1M" << bytes << qint64(0x100000);
        // 4096 * 1024 bits / 8 = 524288 bytes, so 4096K and 4M name the same size under Bits.
        QTest::newRow("dump 4096K is 4096 Kbit") << "4096K" << bits << qint64(0x80000);
        QTest::newRow("empty") << "" << bytes << qint64(-1);
        QTest::newRow("a unit alone") << "KiB" << bytes << qint64(-1);
        QTest::newRow("negative") << "-32K" << bytes << qint64(-1);
        QTest::newRow("a sign") << "+32K" << bytes << qint64(-1);
        QTest::newRow("hex") << "0x8000" << bytes << qint64(-1);
        QTest::newRow("a fraction") << "1.5M" << bytes << qint64(-1);
        QTest::newRow("KB is no unit here") << "32KB" << bytes << qint64(-1);
        QTest::newRow("bytes is no unit here") << "32768B" << bytes << qint64(-1);
        QTest::newRow("two spaces") << "256  Kbit" << bytes << qint64(-1);
        QTest::newRow("a unit twice") << "32KiBKiB" << bytes << qint64(-1);
        // About 10^20, more than 64 bits can hold, so the digits themselves must be refused rather
        // than wrapped.
        QTest::newRow("huge") << "99999999999999999999" << bytes << qint64(-1);
        // 1099511627777 is 2^40 + 1, so the product is 2^60 + 2^20. That still fits a qint64, but
        // its low 32 bits are 0x100000: cut to 32 bits it would pass for 1 MiB.
        QTest::newRow("huge times a unit") << "1099511627777MiB" << bytes << qint64(-1);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(BareUnit, bare);
        QFETCH(qint64, bytes);
        // QCOMPARE needs the same type on both sides, hence the cast to the column's type.
        QCOMPARE(qint64(parse_size(text, bare)), bytes);
    }

    void text_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("both");
        QTest::newRow("32 KiB") << qint64(0x8000) << "32 KiB (256 Kbit)";
        QTest::newRow("8 KiB") << qint64(0x2000) << "8 KiB (64 Kbit)";
        // 0x10000 bytes are 524288 bits, half a Mbit, so the text falls back to the next unit that
        // divides evenly.
        QTest::newRow("64 KiB is no whole Mbit") << qint64(0x10000) << "64 KiB (512 Kbit)";
        QTest::newRow("128 KiB") << qint64(0x20000) << "128 KiB (1 Mbit)";
        QTest::newRow("512 KiB") << qint64(0x80000) << "512 KiB (4 Mbit)";
        QTest::newRow("1 MiB") << qint64(0x100000) << "1 MiB (8 Mbit)";
        QTest::newRow("16 MiB") << qint64(0x1000000) << "16 MiB (128 Mbit)";
        QTest::newRow("1536 KiB is no whole MiB") << qint64(0x180000) << "1536 KiB (12 Mbit)";
        QTest::newRow("an EEPROM's 128 bytes") << qint64(128) << "128 bytes (1 Kbit)";
        // 800 bits are no multiple of 1024, so the bracketed bit form is left out instead of being
        // rounded.
        QTest::newRow("no whole Kbit") << qint64(100) << "100 bytes";
        // Zero divides evenly by every unit, yet it must come out as plain bytes with no bit form.
        QTest::newRow("nothing") << qint64(0) << "0 bytes";
    }
    void text()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, both);
        QCOMPARE(size_text(bytes), both);
    }

    // What the formatter writes, the parser reads back, in either meaning of the bare units.
    void text_parses_back()
    {
        // Each text is parsed under the opposite bare meaning. If the formatter wrote only K or M,
        // the result would be off by a factor of 8 and the comparison would fail.
        for (int i = 0; i < kSaveSizeCount; ++i) {
            const QString bits = bit_size_text(kSaveSizes[i]).remove(QLatin1Char(' '));
            const QString bytes = byte_size_text(kSaveSizes[i]).remove(QLatin1Char(' '));
            QCOMPARE(qint64(parse_size(bits, BareUnit::Bytes)), qint64(kSaveSizes[i]));
            QCOMPARE(qint64(parse_size(bytes, BareUnit::Bits)), qint64(kSaveSizes[i]));
        }
    }

    void sizes_that_exist_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("rom");
        QTest::addColumn<bool>("save");
        // The two lists overlap: 512 KiB and 1 MiB are valid for ROM and save alike, so one answer
        // does not settle the other.
        QTest::newRow("4 Mbit") << qint64(0x80000) << true << true;
        QTest::newRow("128 Mbit") << qint64(0x1000000) << true << false;
        QTest::newRow("32 KiB") << qint64(0x8000) << false << true;
        QTest::newRow("1 MiB") << qint64(0x100000) << true << true;
        QTest::newRow("2 MiB") << qint64(0x200000) << true << false;
        QTest::newRow("3000 bytes") << qint64(3000) << false << false;
        QTest::newRow("nothing") << qint64(0) << false << false;
        // The parser's failure value can go straight into both predicates, which must turn it
        // down.
        QTest::newRow("not a size") << qint64(-1) << false << false;
    }
    void sizes_that_exist()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, rom);
        QFETCH(bool, save);
        QCOMPARE(is_rom_size(bytes), rom);
        QCOMPARE(is_save_size(bytes), save);
    }

    void choices_name_every_size()
    {
        const int32_t sizes[] = {0x2000, 0x8000, 0x20000};
        QCOMPARE(size_choices(sizes, 3), QStringLiteral("8 KiB (64 Kbit), 32 KiB (256 Kbit) or 128 KiB (1 Mbit)"));
    }
};

QTEST_GUILESS_MAIN(SizesTest)
#include "tst_sizes.moc"
