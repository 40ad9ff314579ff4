// The state the emulated adapter starts in, which the demo program shows: a RealTime line
// and a programmed 32 Mbit flash cartridge with patterned save memory.

#include "commands.h"
#include "demo_rom.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "usb_port.h"

#include <QtTest>

#include <numeric>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads what Cart Info reads: id bytes in autoselect, then the header after the reset.
struct ProbeResult {
    // The buffers get their full size here because probe passes raw pointers to the read commands,
    // 8 bytes for the id and 16 for the header.
    Bytes id = Bytes(8, 0);
    Bytes tail = Bytes(16, 0);
    int info = 0;
};

// cmd_device_info runs on a port that is still closed, and probe opens the port itself for the
// rest. If that open fails, the zero-filled buffers go back and the checks on them fail.
ProbeResult probe()
{
    ProbeResult r;
    USBPortWin port;
    DeviceInfo info;
    r.info = cmd_device_info(&port, &info);
    if (!port.open())
        return r;
    cmd_cart_init(&port);
    cmd_write_register(&port, kRegRomBank0, 0);
    // The second number picks the address: 0xAA goes to 0x20AAA, 0x55 to 0x20554, then 0x90 to
    // 0x20AAA again. Flash accepts the autoselect command only in this order.
    const uint8_t seq[][2] = {{0xAA, 0}, {0x55, 1}, {0x90, 0}};
    const uint32_t addr[] = {0x20AAA, 0x20554};
    for (const auto &s : seq)
        cmd_write_ram(&port, addr[s[1]], &s[0], 1);
    cmd_read_ram(&port, 0x20000, r.id.data(), 8);
    // While the chip is in autoselect, reads return id codes instead of contents, so this write
    // has to come before the header is read.
    const uint8_t reset = 0xF0;
    cmd_write_ram(&port, 0x20000, &reset, 1);
    cmd_read_rom(&port, kHeaderAddress, r.tail.data(), 16);
    port.close();
    return r;
}

void check_demo_cartridge(const ProbeResult &r)
{
    QCOMPARE(r.info, 1);
    QVERIFY(r.id == Bytes({0x20, 0x20, 0x56, 0x56, 0, 0, 0, 0}));
    const Bytes rom = sim::make_demo_rom();
    QVERIFY(r.tail == Bytes(rom.end() - 16, rom.end()));
    const Bytes flash = sim::adapter().rom_contents();
    QCOMPARE(flash.size(), std::size_t(0x400000));
    // The image sits at the top of the flash: 0x80000 bytes in 0x400000 start at offset 0x380000,
    // and what lies below must be erased.
    QVERIFY(std::equal(rom.begin(), rom.end(), flash.end() - std::ptrdiff_t(rom.size())));
    QVERIFY(std::all_of(flash.begin(), flash.end() - std::ptrdiff_t(rom.size()), [](uint8_t b) { return b == 0xFF; }));
    QVERIFY(sim::adapter().sram_contents() == sim::make_demo_save());
    QCOMPARE(sim::adapter().refused_frames(), 0);
}

} // namespace

class TstSimDemo : public QObject
{
    Q_OBJECT

private slots:
    // Runs first, before anything resets the adapter.
    void starts_in_the_demo_state()
    {
        QCOMPARE(int(sim::adapter().line_mode()), int(sim::LineMode::RealTime));
        check_demo_cartridge(probe());
    }

    void demo_rom_image()
    {
        const Bytes rom = sim::make_demo_rom();
        QCOMPARE(rom.size(), std::size_t(0x80000));
        QVERIFY(Bytes(rom.begin() + 0x70000, rom.begin() + 0x70003) == Bytes({0xFA, 0xEB, 0xFE}));
        const Bytes footer(rom.end() - 16, rom.end());
        QVERIFY(Bytes(footer.begin(), footer.begin() + 5) == Bytes({0xEA, 0x00, 0x00, 0x00, 0xF0}));
        QCOMPARE(footer[6], sim::kDemoPublisher);
        QCOMPARE(footer[7], uint8_t(0x01));
        QCOMPARE(footer[10], uint8_t(0x02));  // 512 KiB
        QCOMPARE(footer[11], uint8_t(0x02));  // 32 KiB SRAM
        // The checksum leaves out its own two bytes and keeps 16 bits, low byte first: a sum of
        // 0x1234 is stored as 0x34, 0x12.
        const unsigned sum = std::accumulate(rom.begin(), rom.end() - 2, 0u) & 0xFFFFu;
        QCOMPARE(unsigned(footer[14] | footer[15] << 8), sum);
        // Everything else is erased flash.
        std::size_t programmed = 0;
        // The loop ends before the 16-byte footer, so the three bytes at 0x70000 are all it may
        // count.
        for (std::size_t i = 0; i + 16 < rom.size(); ++i)
            programmed += rom[i] != 0xFF;
        QCOMPARE(programmed, std::size_t(3));

        const Bytes save = sim::make_demo_save();
        QCOMPARE(save.size(), std::size_t(0x8000));
        // Fewer than one byte in eight may be 0xFF or zero, so blank memory cannot pass for the
        // save.
        QVERIFY(std::count(save.begin(), save.end(), 0xFF) < 0x1000);
        QVERIFY(std::count(save.begin(), save.end(), 0x00) < 0x1000);
    }

    void reset_leaves_it_and_load_demo_brings_it_back()
    {
        sim::adapter().reset();
        QCOMPARE(int(sim::adapter().line_mode()), int(sim::LineMode::Virtual));
        QVERIFY(sim::adapter().rom_contents().empty());
        sim::adapter().load_demo();
        reset_device_key_for_tests();
        check_demo_cartridge(probe());
    }
};

QTEST_GUILESS_MAIN(TstSimDemo)
#include "tst_sim_demo.moc"
