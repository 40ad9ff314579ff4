// Flash identification on the emulated adapter, the model table and ROM header decoding.
#include "cart_header.h"
#include "flash_probe.h"
#include "ops_fixture.h"

#include <QtTest>
#include <cstring>
#include <set>

using namespace opstest;

// Checks flash identification against the emulated adapter, and the table lookups and header
// decoding by direct calls. Probe tests put a cartridge into the shared sim::adapter(), run
// probe_flash on a session's port, then look up the id it read or compare the adapter's frame log.
// The other tests hand crafted ids and header bytes straight to find_flash_model and
// decode_cart_header. Qt Test runs each slot ending in _data first and feeds its rows to the slot
// of the same name without the suffix. The last slot checks table properties that the lookups lean
// on.
class FlashProbeTest : public QObject
{
    Q_OBJECT
private slots:
    void probe_finds_model_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("erase_accepts");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("command");
        const int std_cmd = int(ProgramCommand::Standard), alt = int(ProgramCommand::Alt),
                  none = int(ProgramCommand::None);
        // Ids are listed in the order the chip returns them, lowest byte of flash_id first, so 04
        // 04 0C 0C becomes 0x0C0C0404. The explicit length guarantees the four bytes that the test
        // copies out.
        QTest::newRow("Cindra") << QByteArray("\x04\x04\x0C\x0C", 4) << "Found Cindra (4Mbit)!" << true
                                << 0x80000 << std_cmd;
        QTest::newRow("Pellaxa 64") << QByteArray("\x20\x20\xFD\xFD", 4) << "Found Pellaxa (64Mbit)!" << true
                                    << 0x800000 << alt;
        QTest::newRow("Pellaxa V3") << QByteArray("\x20\x20\x56\x56", 4) << "Found Pellaxa V3 (32Mbit)!"
                                    << true << 0x400000 << std_cmd;
        QTest::newRow("C2 C2 A8 A8") << QByteArray("\xC2\xC2\xA8\xA8", 4) << "Found Pellaxa V3 Demo (32Mbit)!"
                                     << true << 0x400000 << std_cmd;
        // Unlisted device bytes after C2 C2 fall to the manufacturer row. Its text equals that of
        // the Pellaxa 64 row, so only erase_accepts and the command tell the two apart.
        QTest::newRow("C2 C2 other") << QByteArray("\xC2\xC2\x7E\x7E", 4) << "Found Pellaxa (64Mbit)!" << false
                                     << 0x800000 << std_cmd;
        // 20 20 has no manufacturer row to fall back on, so an unlisted device code ends at the
        // row with no capacity and no command.
        QTest::newRow("20 20 other") << QByteArray("\x20\x20\x12\x12", 4) << "Can not fount a flash cart!"
                                     << false << 0 << none;
    }
    void probe_finds_model()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, line);
        QFETCH(bool, erase_accepts);
        QFETCH(int, capacity);
        QFETCH(int, command);
        SimSession s;
        uint8_t raw[4];
        std::memcpy(raw, id.constData(), 4);
        // The emulated chip has the same size for every row, so the capacity checked below can
        // only come from the model table.
        sim::adapter().insert_flash_with_id(raw, 0x800000, 0);

        const FlashProbe probe = probe_flash(&s.port, false);
        // The test never opens the session itself, so zero handles shows that the probe leaves
        // none open behind it.
        QCOMPARE(sim::adapter().open_handles(), 0);
        QVERIFY(std::memcmp(probe.id, raw, 4) == 0);
        const FlashModel &m = find_flash_model(probe.flash_id());
        QCOMPARE(QString::fromLatin1(m.info_line), line);
        QCOMPARE(m.erase_accepts, erase_accepts);
        QCOMPARE(m.capacity, int32_t(capacity));
        QCOMPARE(int(m.command), command);
        QVERIFY(probe.blank()); // an erased chip
    }

    // Ids a chip cannot show in autoselect (its bytes come in pairs) still go by the table.
    void model_lookup_data()
    {
        QTest::addColumn<quint32>("flash_id");
        QTest::addColumn<int>("row");
        QTest::newRow("exact Cindra") << quint32(0x0C0C0404u) << 0;
        QTest::newRow("Cindra, one device byte off") << quint32(0x0D0C0404u) << 5;
        QTest::newRow("exact alt chip") << quint32(0xFDFD2020u) << 1;
        QTest::newRow("alt chip, one manufacturer byte off") << quint32(0xFDFD2120u) << 5;
        QTest::newRow("exact V3") << quint32(0x56562020u) << 2;
        QTest::newRow("exact demo") << quint32(0xA8A8C2C2u) << 3;
        // The bytes C2 C2 A8 00 miss the exact demo row by one device byte and drop to row 4,
        // which goes by the two low bytes alone. C2 C3 A8 A8 fails even that and reaches row 5.
        QTest::newRow("C2 C2 A8 00") << quint32(0x00A8C2C2u) << 4;
        QTest::newRow("C2 C2 00 00") << quint32(0x0000C2C2u) << 4;
        QTest::newRow("C2 C3 A8 A8") << quint32(0xA8A8C3C2u) << 5;
        QTest::newRow("all FF (empty slot)") << quint32(0xFFFFFFFFu) << 5;
        QTest::newRow("zero") << quint32(0u) << 5;
    }
    void model_lookup()
    {
        QFETCH(quint32, flash_id);
        QFETCH(int, row);
        // Comparing addresses proves that this very row was chosen, even where two rows share some
        // fields. It also requires find_flash_model to return a reference into the table, not to a
        // copy.
        QCOMPARE(&find_flash_model(flash_id), &kFlashModels[row]);
    }

    void probe_sequence_data()
    {
        QTest::addColumn<bool>("reset_first");
        QTest::newRow("with reset") << true;
        QTest::newRow("without reset") << false;
    }
    // The JEDEC autoselect sequence through the ROM window with bank 0, then the header.
    void probe_sequence()
    {
        QFETCH(bool, reset_first);
        SimSession s;
        Bytes rom = random_bytes(0x80000, 30);
        // Random ROM content makes the header read checkable: the tail must match these exact
        // bytes, which an erased chip could not show.
        sim::adapter().insert_mask_rom(rom, 0);
        const FlashProbe probe = probe_flash(&s.port, reset_first);

        struct Want {
            uint8_t command;
            uint32_t address;
            uint32_t length;
            uint8_t byte;
        };
        // The full sequence is 8 frames, or 9 with the leading reset. RAM command addresses are
        // 0x20000 plus the chip offset, so 0x20AAA is offset 0xAAA.
        std::vector<Want> want = {{kCmdCartInit, 0, 0, 0}, {kCmdWriteRegister, kRegRomBank0, 0, 0}};
        if (reset_first)
            want.push_back({kCmdWriteRam, 0x20000, 1, 0xF0});
        want.push_back({kCmdWriteRam, 0x20AAA, 1, 0xAA});
        want.push_back({kCmdWriteRam, 0x20554, 1, 0x55});
        want.push_back({kCmdWriteRam, 0x20AAA, 1, 0x90});
        want.push_back({kCmdReadRam, 0x20000, 8, 0});
        // This reset takes the chip out of autoselect. It has to come before the header read,
        // since a flash chip still in that mode answers with id data instead of its contents.
        want.push_back({kCmdWriteRam, 0x20000, 1, 0xF0});
        want.push_back({kCmdReadRom, kHeaderAddress, 16, 0});
        const auto log = sim::adapter().frame_log();
        // QCOMPARE leaves the test on failure, so the loop below cannot index past the end of a
        // shorter log.
        QCOMPARE(log.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            QCOMPARE(log[i].command, want[i].command);
            QCOMPARE(log[i].address, want[i].address);
            // The length is not compared for init and register frames; the 0 in their rows is only
            // a filler. Their first data byte is still checked below, and must be 0.
            if (want[i].command != kCmdWriteRegister && want[i].command != kCmdCartInit)
                QCOMPARE(log[i].length, want[i].length);
            QCOMPARE(log[i].data[0], want[i].byte);
        }
        QVERIFY(std::memcmp(probe.tail, rom.data() + rom.size() - 16, 16) == 0);
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    void empty_slot_is_no_flash()
    {
        SimSession s;
        const FlashProbe probe = probe_flash(&s.port, true);
        // Capacity 0 is the mark of the fallback row, so a caller can tell that there is no flash
        // without comparing text.
        QCOMPARE(find_flash_model(probe.flash_id()).capacity, 0);
        QCOMPARE(QString::fromLatin1(find_flash_model(probe.flash_id()).info_line),
                 QStringLiteral("Can not fount a flash cart!"));
    }

    void blank_needs_all_sixteen_bytes()
    {
        FlashProbe p;
        std::memset(p.tail, 0xFF, sizeof(p.tail));
        QVERIFY(p.blank());
        // First, middle and last index, each with a single bit cleared, catch a check that stops
        // short at either end. Every pass starts from a fresh copy, so just one byte differs from
        // 0xFF.
        for (int i : {0, 7, 15}) {
            FlashProbe q = p;
            q.tail[i] = 0xFE;
            QVERIFY2(!q.blank(), qPrintable(QString::number(i)));
        }
    }

    void header_decoding_data()
    {
        QTest::addColumn<int>("publisher");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("rom_code");
        QTest::addColumn<int>("save_code");
        QTest::addColumn<QString>("developer");
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("rom_size");
        QTest::addColumn<int>("save_type");
        QTest::addColumn<int>("save_size");
        QTest::newRow("unknown publisher 09") << 0x09 << 0 << 2 << 0 << "unknow" << "WonderSwan" << 0x80000 << 0 << 0;
        QTest::newRow("Naxat 18") << 0x18 << 1 << 3 << 1 << "Naxat (Mechanic Arms? Media Entertainment?)"
                                  << "WonderSwan Color" << 0x100000 << 2 << 0x2000;
        // Colour 2 here and 0xFF in the last row show that any non-zero value counts as colour,
        // not just 1.
        QTest::newRow("Misc. 00, colour 02") << 0x00 << 2 << 4 << 2 << "Misc." << "WonderSwan Color" << 0x200000
                                             << 2 << 0x8000;
        QTest::newRow("Capcom 36 (last row)") << 0x36 << 0 << 6 << 3 << "Capcom" << "WonderSwan" << 0x400000 << 2
                                              << 0x20000;
        QTest::newRow("37 past the table") << 0x37 << 0 << 8 << 4 << "unknow" << "WonderSwan" << 0x800000 << 2
                                           << 0x40000;
        QTest::newRow("Bandai 01") << 0x01 << 0 << 9 << 5 << "Bandai (and misc.)" << "WonderSwan" << 0x1000000 << 2
                                   << 0x80000;
        // ROM codes 5, 7, 1 and 10 have no size, and the result is 0 rather than that of a
        // neighbouring code. The save fields are decoded independently and stay valid beside it.
        QTest::newRow("ROM code 5") << 0x02 << 0 << 5 << 0x10 << "Taito" << "WonderSwan" << 0 << 1 << 128;
        QTest::newRow("ROM code 7") << 0x02 << 0 << 7 << 0x20 << "Taito" << "WonderSwan" << 0 << 1 << 2048;
        QTest::newRow("ROM code 1, EEP 50") << 0x0F << 0 << 1 << 0x50 << "unknow" << "WonderSwan" << 0 << 1 << 1024;
        QTest::newRow("ROM code 10, save 06") << 0x2F << 0 << 10 << 0x06 << "Gust" << "WonderSwan" << 0 << 0 << 0;
        QTest::newRow("save FF") << 0xFF << 0xFF << 0xFF << 0xFF << "unknow" << "WonderSwan Color" << 0 << 0 << 0;
    }
    void header_decoding()
    {
        QFETCH(int, publisher);
        QFETCH(int, colour);
        QFETCH(int, rom_code);
        QFETCH(int, save_code);
        QFETCH(QString, developer);
        QFETCH(QString, system);
        QFETCH(int, rom_size);
        QFETCH(int, save_type);
        QFETCH(int, save_size);
        // Bytes the decoder ignores are filled with values that would mislead it if read.
        uint8_t header[16];
        // 0x03 is itself a valid code: read as a ROM code it gives 0x100000, as a save code
        // 0x20000, and as a colour it is non-zero. A decoder using the wrong offset would
        // therefore return a plausible but wrong value, not a zero.
        std::memset(header, 0x03, sizeof(header));
        header[6] = uint8_t(publisher);
        header[7] = uint8_t(colour);
        header[10] = uint8_t(rom_code);
        header[11] = uint8_t(save_code);
        const CartHeaderInfo info = decode_cart_header(header);
        QCOMPARE(QString::fromLatin1(info.developer), developer);
        QCOMPARE(QString::fromLatin1(info.system), system);
        QCOMPARE(info.rom_size, int32_t(rom_size));
        QCOMPARE(info.save_type, int32_t(save_type));
        QCOMPARE(info.save_size, int32_t(save_size));
    }

    // Every id of the publisher range either names exactly the listed publisher or none.
    void publisher_ids_outside_the_table_are_unknow()
    {
        // Ids 0x00 to 0x36 make 55 values; less these 18 gaps, 37 remain, which equals
        // kPublisherCount. Adding a publisher means changing both this set and that count.
        const std::set<int> absent = {0x09, 0x0F, 0x13, 0x14, 0x15, 0x1C, 0x22, 0x23, 0x29, 0x2A,
                                      0x2C, 0x2E, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
        uint8_t header[16] = {};
        for (int id = 0; id < 256; ++id) {
            header[6] = uint8_t(id);
            const bool listed = id <= 0x36 && !absent.count(id);
            // This only separates found from not found; the names themselves are compared in
            // header_decoding.
            QCOMPARE(QString::fromLatin1(decode_cart_header(header).developer) != QLatin1String("unknow"), listed);
        }
    }

    void tables_are_consistent()
    {
        QCOMPARE(kPublisherCount, 37);
        std::set<int> ids;
        for (int i = 0; i < kPublisherCount; ++i) {
            // insert().second is false for a repeated id, so a duplicate row fails here.
            QVERIFY(ids.insert(kPublisherTable[i].id).second);
            QVERIFY(kPublisherTable[i].name && *kPublisherTable[i].name);
        }
        std::set<int> codes;
        for (int i = 0; i < kRomSizeCount; ++i) {
            QVERIFY(codes.insert(kRomSizeTable[i].code).second);
            QVERIFY(kRomSizeTable[i].rom_size > 0);
            QCOMPARE(kRomSizeTable[i].rom_size % 65536, 0);
        }
        // ROM and save codes are separate number spaces that overlap, as with code 2, so the set
        // must be emptied between the tables.
        codes.clear();
        for (int i = 0; i < kSaveCount; ++i) {
            QVERIFY(codes.insert(kSaveTable[i].code).second);
            QVERIFY(kSaveTable[i].save_type == 1 || kSaveTable[i].save_type == 2);
            QCOMPARE(kSaveTable[i].save_size % 128, 0);
            QVERIFY(kSaveTable[i].save_size > 0);
        }
        std::set<uint32_t> flash_ids;
        for (int i = 0; i < kFlashModelCount; ++i) {
            const FlashModel &m = kFlashModels[i];
            QVERIFY(flash_ids.insert(m.flash_id).second);
            // A flash_id bit outside the mask could never equal a masked id. For the last row,
            // whose mask is 0, this forces flash_id to be 0.
            QCOMPARE(m.flash_id & ~m.id_mask, 0u); // a row can be matched at all
            QVERIFY(m.info_line && *m.info_line);
            QCOMPARE(m.capacity % 65536, 0);
            // Zero capacity and the None command must occur together, so either one identifies a
            // row that cannot be programmed.
            QCOMPARE(m.capacity == 0, m.command == ProgramCommand::None);
            // This holds in one direction only: the C2 C2 manufacturer row has a capacity yet does
            // not accept erase.
            QVERIFY(!m.erase_accepts || m.capacity > 0);
        }
        // The last row takes whatever is left.
        QCOMPARE(kFlashModels[kFlashModelCount - 1].id_mask, 0u);
        QCOMPARE(&find_flash_model(0xDEADBEEFu), &kFlashModels[kFlashModelCount - 1]);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(FlashProbeTest)
#include "tst_flash_probe.moc"
