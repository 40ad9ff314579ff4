// The emulated adapter's faults as the D2XX functions and the port see them: unplugs,
// dropped acks, short, late and corrupted replies, a brownout, an unstable save byte and
// an erase that never ends.
#include "sim_fixture.h"

#include "commands.h"
#include "usb_port.h"

#include <QtTest>

using namespace simtest;

class TstSimFaults : public QObject
{
    Q_OBJECT

private slots:
    void unplug_after_bytes()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 6), 0);
        sim::adapter().faults().unplug_after_bytes = 100;
        Line line;
        QVERIFY(line.open());
        line.write(request(kCmdReadRom, 0x20000, 1000));
        QCOMPARE(line.read(1000).size(), std::size_t(100));
        QVERIFY(sim::adapter().unplugged());

        uint8_t buf[140] = {};
        uint32_t n = 99;
        QCOMPARE(FT_Read(line.h, buf, 1, &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, 0u);
        n = 99;
        QCOMPARE(FT_Write(line.h, buf, 140, &n), FT_STATUS(FT_IO_ERROR));
        QCOMPARE(n, 0u);
        QCOMPARE(FT_SetBaudRate(line.h, 1000000), FT_STATUS(FT_IO_ERROR));
        FT_Close(line.h);
        line.h = nullptr;
        QCOMPARE(sim::adapter().open_handles(), 0);

        FT_HANDLE again = nullptr;
        QCOMPARE(FT_Open(0, &again), FT_STATUS(FT_DEVICE_NOT_FOUND));
        uint32_t count = 1;
        FT_CreateDeviceInfoList(&count);
        QCOMPARE(count, 0u);
        QCOMPARE(sim::adapter().refused_frames(), 0);

        sim::adapter().replug();
        QVERIFY(!sim::adapter().unplugged());
        QVERIFY(line.open());
    }

    void unplug_after_frames()
    {
        Session s;
        sim::adapter().faults().unplug_after_frames = 2;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 1);
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 7), 1);  // handled and answered
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(7));
        QVERIFY(sim::adapter().unplugged());
        Frame f = request(kCmdCartInit);
        QCOMPARE(port.write_frame(f), 0);
        QCOMPARE(cmd_cart_init(&port), 0);
        QCOMPARE(sim::adapter().frame_log().size(), std::size_t(2));
        port.close();
        QCOMPARE(sim::adapter().open_handles(), 0);
    }

    void dropped_ack()
    {
        Session s;
        sim::adapter().faults().drop_ack_at_frame = 2;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 1);
        QCOMPARE(cmd_cart_init(&port), 0);
        QCOMPARE(cmd_cart_init(&port), 1);
        port.close();
    }

    void short_reply()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x10000, 7), 0);
        sim::adapter().faults().short_reply_at_frame = 2;
        USBPortWin port;
        QVERIFY(port.open());
        std::vector<uint8_t> buf(1000);
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 1000), 1000);
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 1000), 500);
        QCOMPARE(cmd_read_rom(&port, 0x20000, buf.data(), 1000), 1000);
        port.close();
    }

    void late_byte()
    {
        Session s;
        sim::adapter().faults().late_byte_at_frame = 1;
        sim::adapter().faults().late_delay_us = 2500000;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 0);  // gave up after its 2 s
        QCOMPARE(read_ack(&port), 1);       // ... and the byte is taken by the next read
        port.close();
    }

    void corrupted_reply()
    {
        Session s;
        sim::adapter().faults().corrupt_reply_at_frame = 1;
        USBPortWin port;
        QVERIFY(port.open());
        Frame f = request(kCmdDeviceInfo);
        port.write_frame(f);
        uint8_t buf[140] = {};
        QCOMPARE(port.read_response(buf), 0xAA);  // 0x55 xor 0xFF: taken for a status byte
        port.close();
    }

    // The frame that meets the power loss goes unanswered and the bank registers forget what
    // they were set to; the frames after it are served as usual.
    void brownout()
    {
        Session s;
        sim::adapter().insert_mask_rom(random_bytes(0x20000, 7), 0);
        sim::adapter().faults().brownout_at_frame = 2;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 0x12), 1);
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0x12));
        QCOMPARE(cmd_write_register(&port, kRegRomBank1, 0x34), 0);
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0xFF));
        QCOMPARE(sim::adapter().bank_register(3), uint8_t(0xFF));
        QCOMPARE(cmd_write_register(&port, kRegRomBank0, 0x56), 1);
        QCOMPARE(sim::adapter().bank_register(2), uint8_t(0x56));
        port.close();
    }

    // Each read of the unstable byte differs from the one before; its neighbours and the
    // memory itself stay as they are.
    void unstable_save_byte()
    {
        Session s;
        const Bytes sram = random_bytes(0x2000, 8);
        sim::adapter().insert_mask_rom(random_bytes(0x20000, 7), uint32_t(sram.size()));
        sim::adapter().load_sram(sram);
        sim::adapter().faults().unstable_save_offset = 300;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_write_register(&port, kRegSaveBank, 63), 1);
        // More reads than the noise has values before it wraps around.
        int previous = -1;
        for (int i = 0; i < 300; ++i) {
            Bytes buf(512);
            QCOMPARE(cmd_read_ram(&port, kSaveWindow, buf.data(), 512), 512);
            const int value = buf[300];
            QVERIFY(value != sram[300]);
            QVERIFY(value != previous);
            buf[300] = sram[300];
            QVERIFY(buf == Bytes(sram.begin(), sram.begin() + 512));
            previous = value;
        }
        QVERIFY(sim::adapter().sram_contents() == sram);
        port.close();
    }

    void endless_erase()
    {
        Session s;
        const uint8_t id[4] = {0x04, 0x04, 0x0C, 0x0C};
        sim::adapter().insert_flash(*sim::find_flash_chip(id), 0);
        sim::adapter().faults().endless_erase = true;
        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_erase_flash(&port), int(kFrameSize));
        for (int i = 0; i < 30; ++i)
            QCOMPARE(read_ack(&port), 0);
        QCOMPARE(cmd_cart_init(&port), 0);  // the firmware never comes back
        port.close();
    }
};

QTEST_GUILESS_MAIN(TstSimFaults)
#include "tst_sim_faults.moc"
