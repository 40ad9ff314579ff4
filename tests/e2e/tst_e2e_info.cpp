// Cart Info and the start-up adapter check, through the window, against the emulated adapter.
#include "e2e_fixture.h"

#include <QComboBox>
#include <QtTest>
#include <QApplication>
#include <QScrollBar>

#include <algorithm>

using namespace e2e;

namespace {

enum CartKind { kEmpty, kMaskRom, kFlashChip, kFlashOtherId };

QByteArray bytes_of(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }
Bytes to_bytes(const QByteArray &a) { return Bytes(a.begin(), a.end()); }

QStringList shown_entries(Settings *settings)
{
    QStringList shown;
    for (QComboBox *box : settings->findChildren<QComboBox *>())
        shown << box->currentText();
    std::sort(shown.begin(), shown.end());
    return shown;
}

} // namespace

class TestE2eInfo : public QObject
{
    Q_OBJECT

private slots:
    void cartInfo_data();
    void cartInfo();
    void first_start_shows_cart_info_whole();
    void cartInfoFailure_data();
    void cartInfoFailure();
    void startupInfo_data();
    void startupInfo();
};

void TestE2eInfo::cartInfo_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("chip");          // kFlashChips row, or the custom id
    QTest::addColumn<QByteArray>("image");  // ROM or flash contents; empty = erased flash
    QTest::addColumn<int>("firmware");      // reply bytes 10 and 11
    QTest::addColumn<QStringList>("flash_and_cart");
    QTest::addColumn<QList<int>>("profile"); // rom_size, save_size, save_type afterwards
    QTest::addColumn<QStringList>("shown");  // the panel's entries afterwards

    // A header of all 0xFF is called blank before the fields it leaves meaningless.
    const QStringList erased_header = {"The cartridge is blank: its header reads all 0xFF (an erased flash cartridge, or "
                                       "an empty slot). The values below mean nothing.",
                                       "Developer : unknow", "MinimumSystem : WonderSwan Color", "ROM SIZE : 0",
                                       "RAM TYPE : NONE.", "RAM SIZE : 0"};
    const QStringList all_none = {"NONE", "NONE", "NONE", "WSX"};

    QTest::newRow("flash 32Mbit with a colour image, 32 KiB SRAM")
        << int(kFlashChip) << 2 << bytes_of(make_rom(0x80000, 1, 0x18, 0x01, 0x06, 0x02)) << 0x0123
        << QStringList{"Found Pellaxa V3 (32Mbit)!", "", "--Cartridge information--",
                       "Developer : Naxat (Mechanic Arms? Media Entertainment?)", "MinimumSystem : WonderSwan Color",
                       "ROM SIZE : 4194304", "RAM TYPE : SRAM.", "RAM SIZE : 32768"}
        << QList<int>{4194304, 32768, 2} << QStringList{"256 Kbit", "32 Mbit", "SRAM", "WSX"};

    QTest::newRow("mask ROM, mono, EEPROM 1 Kbit")
        << int(kMaskRom) << 0 << bytes_of(make_rom(0x100000, 2, 0x01, 0x00, 0x03, 0x10)) << 0x0123
        << QStringList{"Can not fount a flash cart!", "", "--Cartridge information--",
                       "Developer : Bandai (and misc.)", "MinimumSystem : WonderSwan", "ROM SIZE : 1048576",
                       "RAM TYPE : EEP.", "RAM SIZE : 128"}
        << QList<int>{1048576, 128, 1} << QStringList{"1 Kbit", "8 Mbit", "EEP", "WSX"};

    QTest::newRow("mask ROM, unknown publisher, odd ROM code, EEPROM 8 Kbit")
        << int(kMaskRom) << 0 << bytes_of(make_rom(0x80000, 3, 0x09, 0x02, 0x05, 0x50)) << 0x0123
        << QStringList{"Can not fount a flash cart!", "", "--Cartridge information--", "Developer : unknow",
                       "MinimumSystem : WonderSwan Color", "ROM SIZE : 0", "RAM TYPE : EEP.", "RAM SIZE : 1024"}
        << QList<int>{0, 1024, 1} << QStringList{"8 Kbit", "EEP", "NONE", "WSX"};

    QTest::newRow("empty slot") << int(kEmpty) << 0 << QByteArray() << 0x0123
                                << (QStringList{"Can not fount a flash cart!", "", "--Cartridge information--"}
                                    + erased_header)
                                << QList<int>{0, 0, 0} << all_none;

    QTest::newRow("erased flash 64Mbit, firmware 110.05")
        << int(kFlashChip) << 1 << QByteArray() << 0x1A05
        << (QStringList{"Found Pellaxa (64Mbit)!", "", "--Cartridge information--"} + erased_header)
        << QList<int>{0, 0, 0} << all_none;

    QTest::newRow("erased flash 4Mbit") << int(kFlashChip) << 0 << QByteArray() << 0x0123
                                        << (QStringList{"Found Cindra (4Mbit)!", "", "--Cartridge information--"}
                                            + erased_header)
                                        << QList<int>{0, 0, 0} << all_none;

    QTest::newRow("erased flash C2 C2 A8 A8")
        << int(kFlashChip) << 3 << QByteArray() << 0x0123
        << (QStringList{"Found Pellaxa V3 Demo (32Mbit)!", "", "--Cartridge information--"} + erased_header)
        << QList<int>{0, 0, 0} << all_none;

    QTest::newRow("erased flash C2 C2, other device code")
        << int(kFlashOtherId) << 0x3333C2C2 << QByteArray() << 0x0123
        << (QStringList{"Found Pellaxa (64Mbit)!", "", "--Cartridge information--"} + erased_header)
        << QList<int>{0, 0, 0} << all_none;
}

void TestE2eInfo::first_start_shows_cart_info_whole()
{
    // No saved geometry: the window opens at its own size. The longest report: a blank
    // cartridge (its note wraps) after the start-up lines.
    Session s;
    sim::adapter().insert_flash(sim::kFlashChips[2], 0x8000);
    s.gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.gui.get()));
    s.gui->startup_info();
    QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
    QVERIFY2(s.console().contains(QStringLiteral("Version : 127")) && s.console().contains(QStringLiteral("Game id : 0xff")), qPrintable(s.console()));
    QApplication::processEvents();
    const Console *console = Access::console(*s.gui);
    QCOMPARE(console->verticalScrollBar()->maximum(), 0);
}

void TestE2eInfo::cartInfo()
{
    QFETCH(int, kind);
    QFETCH(int, chip);
    QFETCH(QByteArray, image);
    QFETCH(int, firmware);
    QFETCH(QStringList, flash_and_cart);
    QFETCH(QList<int>, profile);
    QFETCH(QStringList, shown);

    Session s;
    sim::EmulatedAdapter &a = sim::adapter();
    a.set_firmware_version(uint8_t(firmware >> 8), uint8_t(firmware));
    switch (kind) {
    case kEmpty:
        a.remove_cartridge();
        break;
    case kMaskRom:
        a.insert_mask_rom(to_bytes(image), 0);
        break;
    case kFlashChip:
        a.insert_flash(sim::kFlashChips[chip], 0x8000);
        if (!image.isEmpty())
            a.load_flash(to_bytes(image));
        break;
    case kFlashOtherId: {
        const uint8_t id[4] = {uint8_t(chip), uint8_t(chip >> 8), uint8_t(chip >> 16), uint8_t(chip >> 24)};
        a.insert_flash_with_id(id, 0x800000, 0);
        break;
    }
    }
    // A panel already set by hand: Cart Info overwrites every field, "not set" included.
    s.settings()->setRomSize(6);
    s.settings()->setSaveSize(5);
    s.settings()->setRamType(2);
    s.mark();

    QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);

    const QString version = firmware == 0x1A05 ? QStringLiteral(" 110.05") : QStringLiteral(" 01.23");
    // After the header's lines, the footer's ids from its raw bytes 6, 8 and 9 (0xFF when erased).
    const QByteArray footer = image.isEmpty() ? QByteArray(16, char(0xFF)) : image.right(16);
    const auto hex = [](char v) { return QStringLiteral("%1").arg(uint8_t(v), 2, 16, QLatin1Char('0')); };
    const QStringList ids{"Publisher id : 0x" + hex(footer[6]), "Game id : 0x" + hex(footer[8]),
                          QStringLiteral("Version : %1").arg(uint8_t(footer[9]) & 0x7F)};
    const QStringList expected =
        QStringList{"--Device information--", "Device firmware version:" + version, "", "--Flash information--"} +
        flash_and_cart + ids;
    QCOMPARE(s.appended(), lines_then_separator(expected));

    const CartProfile &p = s.settings()->profile();
    QCOMPARE((QList<int>{p.rom_size, p.save_size, p.save_type}), profile);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown_entries(s.settings()), shown);

    // Synchronous: the window never left the idle state, and no worker was involved.
    QVERIFY(s.idle());
    QVERIFY(s.log.results.isEmpty());
    QCOMPARE(a.open_handles(), 0);
    // Device query, probe (with its reset), header read: nothing that writes the cartridge.
    for (const sim::FrameRecord &f : a.frame_log())
        QVERIFY2(f.command != kCmdEraseFlash && f.command != kCmdProgramBlock && f.command != kCmdProgramBlockAlt,
                 qPrintable(QString::number(f.command)));
    QCOMPARE(count_frames(a.frame_log(), kCmdDeviceInfo), 1);
}

void TestE2eInfo::cartInfoFailure_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause"); // the line after the message; empty: none
    QTest::addColumn<int>("frames");

    // The device list is empty: nothing is plugged in.
    QTest::newRow("no adapter") << 0 << ">Error opening device." << cause::kNoAdapter << 0;
    QTest::newRow("device reply cut short") << 1 << ">Operation failure." << QString() << 1;
    QTest::newRow("adapter gone halfway through the reply") << 2 << ">Operation failure." << QString() << 1;
}

void TestE2eInfo::cartInfoFailure()
{
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(QString, cause);
    QFETCH(int, frames);

    Session s;
    sim::EmulatedAdapter &a = sim::adapter();
    a.insert_flash(sim::kFlashChips[0], 0x8000);
    if (fault == 0)
        a.faults().no_adapter = true;
    else if (fault == 1)
        a.faults().short_reply_at_frame = 1;
    else
        a.faults().unplug_after_bytes = 70; // half the reply, then gone
    s.settings()->setRomSize(2);
    s.settings()->setSaveSize(3);
    s.settings()->setRamType(2);
    s.mark();

    s.gui->show_info();

    // The result message, its cause line where it has one, and the idle reset; nothing else.
    QCOMPARE(s.appended(), lines_then_separator(cause.isEmpty() ? QStringList{message} : QStringList{message, cause}));
    QCOMPARE(int(a.frame_log().size()), frames);
    if (frames)
        QCOMPARE(int(a.frame_log()[0].command), int(kCmdDeviceInfo));
    const CartProfile &p = s.settings()->profile();
    QCOMPARE((QList<int>{p.rom_size, p.save_size, p.save_type}), (QList<int>{1048576, 131072, 2}));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(a.open_handles(), 0);
}

void TestE2eInfo::startupInfo_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("adapter present") << true << QStringList{"Device connected", "Device firmware version: 01.23"};
    QTest::newRow("no adapter") << false << QStringList{"Device not found!"};
}

void TestE2eInfo::startupInfo()
{
    QFETCH(bool, present);
    QFETCH(QStringList, expected);

    Session s;
    sim::adapter().faults().no_adapter = !present;
    s.gui->startup_info();

    QCOMPARE(s.appended(), lines_then_separator(expected));
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QCOMPARE(int(sim::adapter().frame_log().size()), present ? 1 : 0);
}

QTEST_MAIN(TestE2eInfo)
#include "tst_e2e_info.moc"
