// Erasing only the sectors an image needs: the CFI table as the host reads it, and the
// sector erase against the emulated chips (their datasheet layouts and erase times).
#include "commands.h"
#include "flash_frames.h"
#include "flash_cfi.h"
#include "guarded_link.h"
#include "ops_fixture.h"
#include "result_codes.h"
#include "sector_erase.h"
#include "transfers.h"

#include <QtTest>

using namespace opstest;

Q_DECLARE_METATYPE(opstest::Bytes)

using flashframes::erased_sectors;

namespace {

const sim::FlashChipModel &chip_named(const char *name)
{
    for (int i = 0; i < sim::kFlashChipCount; ++i) {
        if (QByteArray(sim::kFlashChips[i].name) == name)
            return sim::kFlashChips[i];
    }
    qFatal("no emulated chip %s", name);
}

uint32_t id_of(const sim::FlashChipModel &chip)
{
    return uint32_t(chip.id[0]) | uint32_t(chip.id[1]) << 8 | uint32_t(chip.id[2]) << 16 | uint32_t(chip.id[3]) << 24;
}

// A CFI table as a chip in byte mode shows it (word n at byte 2n), written out by hand
// from JESD68 so that the parser is not checked against the emulator's own table.
struct CfiTable {
    Bytes bytes = Bytes(kCfiQueryBytes, 0x00);
    void put(int word, uint8_t v) { bytes[std::size_t(2 * word)] = v; }
    void put16(int word, uint16_t v)
    {
        put(word, uint8_t(v));
        put(word + 1, uint8_t(v >> 8));
    }
    CfiTable(uint8_t size_log2, std::vector<std::pair<uint32_t, uint32_t>> regions, uint8_t boot)
    {
        put(0x10, 'Q');
        put(0x11, 'R');
        put(0x12, 'Y');
        put16(0x13, 0x0002);
        put16(0x15, 0x0040);
        put(0x21, 0x0A); // 1 s typical
        put(0x25, 0x03); // 8 s maximum
        put(0x27, size_log2);
        put(0x2C, uint8_t(regions.size()));
        for (std::size_t r = 0; r < regions.size(); ++r) {
            put16(0x2D + 4 * int(r), uint16_t(regions[r].second - 1));
            put16(0x2F + 4 * int(r), uint16_t(regions[r].first / 256));
        }
        put(0x40, 'P');
        put(0x41, 'R');
        put(0x42, 'I');
        put(0x43, '1');
        put(0x44, '1');
        put(0x4F, boot);
    }
};

QString regions_text(const FlashGeometry &g)
{
    QStringList parts;
    for (int r = 0; r < g.region_count; ++r)
        parts << QStringLiteral("%1x%2K").arg(g.regions[r].sectors).arg(g.regions[r].sector_size / 1024);
    return parts.join(QLatin1Char(' '));
}

// A 64 KiB homebrew image: code at its start, padding, the footer at its end.
Bytes homebrew_image()
{
    Bytes img(kBankSize, 0xFF);
    const Bytes code = random_bytes(3000, 7);
    std::copy(code.begin(), code.end(), img.begin());
    for (int i = 0; i < 14; ++i)
        img[kBankSize - 16 + std::size_t(i)] = uint8_t(0x10 + i);
    return with_checksum(img);
}

} // namespace

class SectorEraseTest : public QObject
{
    Q_OBJECT

    struct Erased {
        int code;
        SectorEraseRecord record;
        std::vector<sim::FrameRecord> log;
        int64_t took_us;
    };

    // erase_for_image on a fresh session with `chip` holding `before`, then the image programmed.
    Erased erase(const sim::FlashChipModel &chip, const Bytes &before, const Bytes &image, Progress *progress = nullptr)
    {
        SimSession s;
        sim::adapter().insert_flash(chip, 0);
        if (!before.empty())
            sim::adapter().load_flash(before);
        QTemporaryDir dir;
        const QString path = dir.filePath("image.ws");
        write_file(path, image);
        FILE *f = open_file(path, "rb");
        Progress own;
        Progress &p = progress ? *progress : own;
        Erased out{};
        if (!s.open() || !f)
            qFatal("no session");
        sim::adapter().clear_frame_log();
        const int64_t t0 = sim::adapter().now_us();
        out.code = erase_for_image(&s.port, f, chip.capacity, id_of(chip), p.hooks(), &out.record);
        out.took_us = sim::adapter().now_us() - t0;
        out.log = sim::adapter().frame_log();
        std::fclose(f);
        return out;
    }

private slots:
    void init() { forget_flash_geometry(); }

    void cfi_tables_are_read_or_refused_data()
    {
        QTest::addColumn<Bytes>("table");
        QTest::addColumn<QString>("regions"); // empty: refused
        const uint32_t k8 = 0x2000, k16 = 0x4000, k32 = 0x8000, k64 = 0x10000;
        QTest::newRow("bottom boot in address order")
            << CfiTable(22, {{k8, 8}, {k64, 63}}, 2).bytes << "8x8K 63x64K";
        QTest::newRow("top boot listed bottom-up is turned round")
            << CfiTable(22, {{k8, 8}, {k64, 63}}, 3).bytes << "63x64K 8x8K";
        QTest::newRow("top boot listed in address order is kept")
            << CfiTable(22, {{k64, 63}, {k8, 8}}, 3).bytes << "63x64K 8x8K";
        QTest::newRow("4 Mbit top boot, four regions")
            << CfiTable(19, {{k16, 1}, {k8, 2}, {k32, 1}, {k64, 7}}, 3).bytes << "7x64K 1x32K 2x8K 1x16K";
        QTest::newRow("uniform, no boot flag") << CfiTable(22, {{k64, 64}}, 0).bytes << "64x64K";
        QTest::newRow("no QRY") << Bytes(kCfiQueryBytes, 0xFF) << "";
        QTest::newRow("size is not the chip's") << CfiTable(23, {{k64, 128}}, 0).bytes << "";
        QTest::newRow("regions do not add up") << CfiTable(22, {{k8, 8}, {k64, 62}}, 2).bytes << "";
        QTest::newRow("boot end unknown") << CfiTable(22, {{k8, 8}, {k64, 63}}, 0).bytes << "";
        QTest::newRow("bottom flag on a list that ends small") << CfiTable(22, {{k64, 63}, {k8, 8}}, 2).bytes << "";
        QTest::newRow("unaligned regions") << CfiTable(22, {{k8, 4}, {k64, 63}, {k8, 4}}, 2).bytes << "";
        CfiTable intel(22, {{k64, 64}}, 0);
        intel.put16(0x13, 0x0001);
        QTest::newRow("another command set") << intel.bytes << "";
        CfiTable no_time(22, {{k64, 64}}, 0);
        no_time.put(0x25, 0);
        QTest::newRow("no maximum erase time") << no_time.bytes << "";
    }
    void cfi_tables_are_read_or_refused()
    {
        QFETCH(Bytes, table);
        QFETCH(QString, regions);
        const uint32_t capacity = 0x400000u >> (QByteArray(QTest::currentDataTag()).startsWith("4 Mbit") ? 3 : 0);
        const FlashGeometry g = parse_cfi(table.data(), int(table.size()), capacity);
        QCOMPARE(g.known, !regions.isEmpty());
        if (g.known) {
            QCOMPARE(regions_text(g), regions);
            QCOMPARE(g.sector_erase_max_ms, int64_t(8192));
        } else {
            QVERIFY(g.problem != nullptr);
        }
    }

    void every_emulated_chip_describes_its_datasheet_layout()
    {
        for (int i = 0; i < sim::kFlashChipCount; ++i) {
            const sim::FlashChipModel &chip = sim::kFlashChips[i];
            SimSession s;
            sim::adapter().insert_flash(chip, 0);
            QVERIFY(s.open());
            FlashGeometry g;
            QCOMPARE(flash_geometry(&s.port, id_of(chip), chip.capacity, &g), int(kResultSuccess));
            QVERIFY2(g.known, g.problem);
            QCOMPARE(g.region_count, chip.layout->run_count);
            for (int r = 0; r < g.region_count; ++r) {
                QCOMPARE(g.regions[r].sector_size, chip.layout->runs[r].size);
                QCOMPARE(g.regions[r].sectors, chip.layout->runs[r].count);
            }
            // The bound covers the datasheet maximum.
            QVERIFY(g.sector_erase_max_ms * 1000 >= chip.layout->sector_erase_max_us);
            // The query leaves the chip reading its array.
            QCOMPARE(sim::adapter().read_bus(0x20000), uint8_t(0xFF));
            // Asked again in the same run: answered from what was kept, nothing sent.
            sim::adapter().clear_frame_log();
            FlashGeometry again;
            QCOMPARE(flash_geometry(&s.port, id_of(chip), chip.capacity, &again), int(kResultSuccess));
            QVERIFY(sim::adapter().frame_log().empty());
            QCOMPARE(again.region_count, g.region_count);
        }
    }

    void only_the_sectors_with_data_are_erased()
    {
        // Top boot: the image's 64 KiB are the eight 8 KiB parameter blocks at the top.
        const sim::FlashChipModel &chip = chip_named("Pellaxa V3 32Mbit");
        const Erased e = erase(chip, {}, homebrew_image());
        QCOMPARE(e.code, int(kResultSuccess));
        QCOMPARE(e.record.planned, 2);
        QCOMPARE(e.record.erased, 2);
        QCOMPARE(e.record.already_blank, 6);
        QCOMPARE(erased_sectors(e.log, chip.capacity), (std::vector<uint32_t>{0x3F0000, 0x3FE000}));
        // The real shape of the time: two sectors at their typical time, not a chip erase.
        QVERIFY(e.took_us >= 2 * chip.layout->sector_erase_typ_us);
        QVERIFY(e.took_us < chip.erase_time_us / 10);
    }

    void stale_bytes_in_the_padding_are_erased_and_the_rest_kept()
    {
        const sim::FlashChipModel &chip = chip_named("Pellaxa V3 32Mbit");
        const Bytes old = random_bytes(chip.capacity, 3);
        SimSession s;
        sim::adapter().insert_flash(chip, 0);
        sim::adapter().load_flash(old);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("image.ws");
        const Bytes image = homebrew_image();
        write_file(path, image);
        FILE *f = open_file(path, "rb");
        Progress p;
        SectorEraseRecord record;
        QCOMPARE(erase_for_image(&s.port, f, chip.capacity, id_of(chip), p.hooks(), &record), int(kResultSuccess));
        QCOMPARE(record.erased, 8);
        TransferRecord written;
        QCOMPARE(program_flash(&s.port, f, int32_t(chip.capacity), false, p.hooks(), &written, true), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(written.verified);
        const Bytes now = sim::adapter().rom_contents();
        QCOMPARE(slice(now, chip.capacity - kBankSize, kBankSize), image);
        // Below the image the chip keeps what it held.
        QCOMPARE(slice(now, 0, chip.capacity - kBankSize), slice(old, 0, chip.capacity - kBankSize));
    }

    void bottom_boot_and_uniform_areas_data()
    {
        QTest::addColumn<QByteArray>("chip");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("sectors");
        // A 1 MiB image on the 64 Mbit chip lies in its 64 KiB main blocks.
        QTest::newRow("64 Mbit, 1 MiB full") << QByteArray("Pellaxa 64Mbit") << 0x100000 << 16;
        // A whole-chip image on a bottom-boot chip reaches its 8 KiB blocks too.
        QTest::newRow("32 Mbit bottom boot, whole chip") << QByteArray("Pellaxa V3 Demo 32Mbit") << 0x400000 << 71;
        QTest::newRow("4 Mbit top boot, whole chip") << QByteArray("Cindra 4Mbit") << 0x80000 << 11;
    }
    void bottom_boot_and_uniform_areas()
    {
        QFETCH(QByteArray, chip);
        QFETCH(int, size);
        QFETCH(int, sectors);
        const sim::FlashChipModel &model = chip_named(chip.constData());
        const Erased e = erase(model, random_bytes(model.capacity, 9), random_bytes(std::size_t(size), 5));
        QCOMPARE(e.code, int(kResultSuccess));
        QCOMPARE(e.record.erased, sectors);
        const Bytes now = sim::adapter().rom_contents();
        QVERIFY(std::all_of(now.end() - size, now.end(), [](uint8_t b) { return b == 0xFF; }));
    }

    void failures_stop_and_say_where_data()
    {
        QTest::addColumn<int>("fault"); // 0 endless erase, 1 protected sector
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("failure");
        QTest::newRow("erase never ends") << 0 << int(kResultTimeout) << int(SectorFailure::Timeout);
        QTest::newRow("sector stays written") << 1 << int(kResultFailure) << int(SectorFailure::NotBlank);
    }
    void failures_stop_and_say_where()
    {
        QFETCH(int, fault);
        QFETCH(int, code);
        QFETCH(int, failure);
        const sim::FlashChipModel &chip = chip_named("Pellaxa V3 32Mbit");
        SimSession s;
        sim::adapter().insert_flash(chip, 0);
        sim::adapter().load_flash(random_bytes(chip.capacity, 4));
        (fault == 0 ? sim::adapter().faults().endless_sector_erase : sim::adapter().faults().sector_erase_leaves_data) =
            true;
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("image.ws");
        write_file(path, homebrew_image());
        FILE *f = open_file(path, "rb");
        Progress p;
        SectorEraseRecord record;
        const int64_t t0 = sim::adapter().now_us();
        QCOMPARE(erase_for_image(&s.port, f, chip.capacity, id_of(chip), p.hooks(), &record), code);
        std::fclose(f);
        QCOMPARE(int(record.failure), failure);
        QCOMPARE(record.erased, 0);
        QCOMPARE(record.at.offset, 0x3F0000u);
        QVERIFY(record.cartridge_changed);
        // Bounded by the chip's own maximum (8.2 s), not left hanging.
        QVERIFY(sim::adapter().now_us() - t0 < 12000000);
        const QString state = sector_erase_state(code, record);
        QVERIFY2(state.contains("0x3f0000 (8 KiB)") && state.contains("0 of 8 sectors") && state.contains("nothing was programmed"),
                 qPrintable(state));
    }

    void a_cancel_stops_between_sectors()
    {
        const sim::FlashChipModel &chip = chip_named("Pellaxa V3 32Mbit");
        Progress p;
        p.cancel_after = 2; // the opening report, then the first sector's
        const Erased e = erase(chip, {}, homebrew_image(), &p);
        QCOMPARE(e.code, int(kResultCanceled));
        QCOMPARE(e.record.erased, 1);
        QCOMPARE(erased_sectors(e.log, chip.capacity).size(), std::size_t(1));
        QCOMPARE(e.record.at.offset, 0x3FE000u);
    }

    void a_chip_without_cfi_is_not_erased_by_guess()
    {
        const uint8_t id[4] = {0x01, 0x01, 0x7E, 0x7E};
        SimSession s;
        sim::adapter().insert_flash_with_id(id, 0x400000, 0);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath("image.ws");
        write_file(path, homebrew_image());
        FILE *f = open_file(path, "rb");
        Progress p;
        SectorEraseRecord record;
        sim::adapter().clear_frame_log();
        QCOMPARE(erase_for_image(&s.port, f, 0x400000, 0x7E7E0101u, p.hooks(), &record), int(kResultSuccess));
        std::fclose(f);
        QVERIFY(!record.geometry.known);
        QVERIFY(record.geometry.problem != nullptr);
        QVERIFY(!record.cartridge_changed);
        QVERIFY(erased_sectors(sim::adapter().frame_log(), 0x400000).empty());
    }
};

QTEST_GUILESS_MAIN(SectorEraseTest)
#include "tst_sector_erase.moc"
