// The settings panel: tables, the walk by index or by value, and the wiring of the boxes.
#include "settings.h"
#include "ui_test_access.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

using Slot = void (Settings::*)(int);
using Field = int32_t CartProfile::*;
using Box = QComboBox *(*)(Settings &);

struct Target {
    Slot slot;
    Field field;
    Box box;
};

Target target(const QString &name)
{
    if (name == QLatin1String("rom"))
        return {&Settings::setRomSize, &CartProfile::rom_size, &SettingsTestAccess::rom_size_box};
    if (name == QLatin1String("save"))
        return {&Settings::setSaveSize, &CartProfile::save_size, &SettingsTestAccess::save_size_box};
    return {&Settings::setRamType, &CartProfile::save_type, &SettingsTestAccess::save_type_box};
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void built_with_defaults();
    void layout_pairs_labels_with_boxes();
    void walk_data();
    void walk();
    void unmatched_value_changes_nothing_data();
    void unmatched_value_changes_nothing();
    void user_pick_goes_through_slot_data();
    void user_pick_goes_through_slot();
    void setting_from_code_does_not_emit_activated();
    void sys_type_pick_changes_nothing();
};

void TestSettings::built_with_defaults()
{
    Settings s;
    QCOMPARE(s.title(), QStringLiteral("Settings"));
    QCOMPARE(SettingsTestAccess::rom_size_label(s)->text(), QStringLiteral("ROM SIZE:"));
    QCOMPARE(SettingsTestAccess::save_size_label(s)->text(), QStringLiteral("RAM SIZE:"));
    QCOMPARE(SettingsTestAccess::save_type_label(s)->text(), QStringLiteral("RAM TYPE:"));
    QCOMPARE(SettingsTestAccess::sys_type_label(s)->text(), QStringLiteral("SYS TYPE:"));

    QCOMPARE(items(SettingsTestAccess::rom_size_box(s)),
             (QStringList{"NONE", "4 Mbit", "8 Mbit", "16 Mbit", "32 Mbit", "64 Mbit", "128 Mbit"}));
    QCOMPARE(items(SettingsTestAccess::save_size_box(s)),
             (QStringList{"NONE", "64 Kbit", "256 Kbit", "1 Mbit", "2 Mbit", "4 Mbit", "1 Kbit", "16 Kbit", "8 Kbit"}));
    QCOMPARE(items(SettingsTestAccess::save_type_box(s)), (QStringList{"NONE", "EEP", "SRAM"}));
    QCOMPARE(items(SettingsTestAccess::sys_type_box(s)), (QStringList{"WSX"}));
    // Where the save type is chosen, the EEPROM entry says that it cannot be transferred.
    const QString eeprom_tip = SettingsTestAccess::save_type_box(s)->itemData(1, Qt::ToolTipRole).toString();
    QVERIFY2(eeprom_tip.contains(QStringLiteral("EEPROM")) && eeprom_tip.contains(QStringLiteral("no command")),
             qPrintable(eeprom_tip));
    QVERIFY(SettingsTestAccess::save_type_box(s)->itemData(2, Qt::ToolTipRole).toString().isEmpty());

    for (Box box : {&SettingsTestAccess::rom_size_box, &SettingsTestAccess::save_size_box,
                    &SettingsTestAccess::save_type_box, &SettingsTestAccess::sys_type_box})
        QCOMPARE(box(s)->currentIndex(), 0);

    const CartProfile &p = s.profile();
    QCOMPARE(p.rom_size, 0);
    QCOMPARE(p.save_size, 0);
    QCOMPARE(p.save_type, 0);
    QCOMPARE(p.sys_type, 0);
}

void TestSettings::layout_pairs_labels_with_boxes()
{
    Settings s;
    auto *outer = qobject_cast<QVBoxLayout *>(s.layout());
    QVERIFY(outer);
    QCOMPARE(outer->count(), 1);
    auto *row = qobject_cast<QHBoxLayout *>(outer->itemAt(0)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 2);
    QLayout *labels = row->itemAt(0)->layout();
    QLayout *boxes = row->itemAt(1)->layout();
    QVERIFY(labels && boxes);
    QCOMPARE(labels->count(), 4);
    QCOMPARE(boxes->count(), 4);
    QCOMPARE(labels->itemAt(0)->widget(), SettingsTestAccess::rom_size_label(s));
    QCOMPARE(labels->itemAt(3)->widget(), SettingsTestAccess::sys_type_label(s));
    QCOMPARE(boxes->itemAt(0)->widget(), SettingsTestAccess::rom_size_box(s));
    QCOMPARE(boxes->itemAt(1)->widget(), SettingsTestAccess::save_size_box(s));
    QCOMPARE(boxes->itemAt(2)->widget(), SettingsTestAccess::save_type_box(s));
    QCOMPARE(boxes->itemAt(3)->widget(), SettingsTestAccess::sys_type_box(s));
}

void TestSettings::walk_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("arg");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("rom index 3") << "rom" << 3 << 2097152 << "16 Mbit";
    QTest::newRow("rom bytes 16 Mbit") << "rom" << 2097152 << 2097152 << "16 Mbit";
    QTest::newRow("rom index 1") << "rom" << 1 << 524288 << "4 Mbit";
    QTest::newRow("rom index 6") << "rom" << 6 << 16777216 << "128 Mbit";
    QTest::newRow("rom bytes 128 Mbit") << "rom" << 16777216 << 16777216 << "128 Mbit";
    QTest::newRow("rom 0 is none") << "rom" << 0 << 0 << "NONE";
    QTest::newRow("save index 1") << "save" << 1 << 8192 << "64 Kbit";
    QTest::newRow("save bytes 256 Kbit") << "save" << 32768 << 32768 << "256 Kbit";
    QTest::newRow("save index 5") << "save" << 5 << 524288 << "4 Mbit";
    QTest::newRow("save index 6") << "save" << 6 << 128 << "1 Kbit";
    QTest::newRow("save index 7") << "save" << 7 << 2048 << "16 Kbit";
    QTest::newRow("save index 8") << "save" << 8 << 1024 << "8 Kbit";
    QTest::newRow("save bytes 128") << "save" << 128 << 128 << "1 Kbit";
    QTest::newRow("save bytes 1024") << "save" << 1024 << 1024 << "8 Kbit";
    QTest::newRow("save bytes 2048") << "save" << 2048 << 2048 << "16 Kbit";
    QTest::newRow("save 0 is none") << "save" << 0 << 0 << "NONE";
    QTest::newRow("type eeprom") << "type" << 1 << 1 << "EEP";
    QTest::newRow("type sram") << "type" << 2 << 2 << "SRAM";
    QTest::newRow("type none") << "type" << 0 << 0 << "NONE";
}

void TestSettings::walk()
{
    QFETCH(QString, which);
    QFETCH(int, arg);
    QFETCH(int, stored);
    QFETCH(QString, shown);

    Settings s;
    const Target t = target(which);
    // Start away from the expected entry, so "nothing happened" cannot pass.
    (s.*t.slot)(stored == 0 ? 2 : 0);
    (s.*t.slot)(arg);
    QCOMPARE(int(s.profile().*t.field), stored);
    QCOMPARE(t.box(s)->currentText(), shown);
}

void TestSettings::unmatched_value_changes_nothing_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("arg");
    QTest::newRow("rom 4096") << "rom" << 4096;
    QTest::newRow("rom index 7") << "rom" << 7;
    QTest::newRow("rom negative") << "rom" << -1;
    QTest::newRow("save 4096") << "save" << 4096;
    QTest::newRow("save index 9") << "save" << 9;
    QTest::newRow("save 16 Mbit") << "save" << 2097152;
    QTest::newRow("type 3") << "type" << 3;
    QTest::newRow("type negative") << "type" << -1;
}

void TestSettings::unmatched_value_changes_nothing()
{
    QFETCH(QString, which);
    QFETCH(int, arg);
    Settings s;
    const Target t = target(which);
    (s.*t.slot)(2);
    const int32_t before = s.profile().*t.field;
    QVERIFY(before != 0);
    (s.*t.slot)(arg);
    QCOMPARE(s.profile().*t.field, before);
    QCOMPARE(t.box(s)->currentIndex(), 2);
}

void TestSettings::user_pick_goes_through_slot_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::newRow("rom 32 Mbit") << "rom" << 4 << 4194304;
    QTest::newRow("save 8 Kbit") << "save" << 8 << 1024;
    QTest::newRow("type SRAM") << "type" << 2 << 2;
}

void TestSettings::user_pick_goes_through_slot()
{
    QFETCH(QString, which);
    QFETCH(int, index);
    QFETCH(int, stored);
    Settings s;
    const Target t = target(which);
    QComboBox *box = t.box(s);
    // What the box emits when the user picks an entry.
    box->setCurrentIndex(index);
    emit box->activated(index);
    QCOMPARE(int(s.profile().*t.field), stored);

    // Picking the shown entry again stores the same value again.
    emit box->activated(index);
    QCOMPARE(int(s.profile().*t.field), stored);
    QCOMPARE(box->currentIndex(), index);
}

void TestSettings::setting_from_code_does_not_emit_activated()
{
    Settings s;
    QSignalSpy rom(SettingsTestAccess::rom_size_box(s), SIGNAL(activated(int)));
    QSignalSpy save(SettingsTestAccess::save_size_box(s), SIGNAL(activated(int)));
    QSignalSpy type(SettingsTestAccess::save_type_box(s), SIGNAL(activated(int)));
    s.setSaveSize(32768);
    s.setRomSize(4194304);
    s.setRamType(2);
    QCOMPARE(rom.count() + save.count() + type.count(), 0);
}

void TestSettings::sys_type_pick_changes_nothing()
{
    Settings s;
    s.setRomSize(1);
    QComboBox *sys = SettingsTestAccess::sys_type_box(s);
    emit sys->activated(0);
    QCOMPARE(s.profile().sys_type, 0);
    QCOMPARE(s.profile().rom_size, 524288);
}

QTEST_MAIN(TestSettings)
#include "tst_ui_settings.moc"
