// Emulated-adapter faults found by fuzz/fuzz_adapter_intake.

#include "commands.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "port_clock.h"
#include "usb_port.h"

#include <QtTest>

class FuzzSimRegressions : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        sim::adapter().reset();
        reset_device_key_for_tests();
        set_port_clock(&sim::virtual_seconds);
    }
    void cleanup() { set_port_clock(nullptr); }

    // An erase that never ends hangs the firmware; pulling the adapter after a later frame
    // must still take it away (it used to stay present for good).
    void unplug_after_frames_while_erase_hangs_data()
    {
        QTest::addColumn<int>("unplug_at");
        QTest::newRow("at the erase frame") << 2;
        QTest::newRow("one frame after it") << 3;
        QTest::newRow("three frames after it") << 5;
    }
    void unplug_after_frames_while_erase_hangs()
    {
        QFETCH(int, unplug_at);
        sim::adapter().insert_flash(sim::kFlashChips[0], 0);
        sim::adapter().faults().endless_erase = true;
        sim::adapter().faults().unplug_after_frames = unplug_at;

        USBPortWin port;
        QVERIFY(port.open());
        QCOMPARE(cmd_cart_init(&port), 1);      // frame 1, answered
        QCOMPARE(cmd_erase_flash(&port), 140);  // frame 2: the erase never reports back
        for (int frame = 3; frame <= unplug_at; ++frame) {
            Frame f;
            f.set_command(kCmdCartInit);
            QCOMPARE(port.write_frame(f), 140); // taken, never answered
        }
        QCOMPARE(read_ack(&port), 0);
        QCOMPARE(int(sim::adapter().frame_log().size()), unplug_at);
        QVERIFY(sim::adapter().unplugged());

        Frame after;
        after.set_command(kCmdCartInit);
        QCOMPARE(port.write_frame(after), 0);
        port.close();
        USBPortWin again;
        QVERIFY(!again.open());
    }
};

QTEST_GUILESS_MAIN(FuzzSimRegressions)
#include "tst_fuzz_sim_regressions.moc"
