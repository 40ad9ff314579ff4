#include "settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

const SettingsEntry kRomSizeEntries[] = {
    {0, 0, "NONE"},
    {1, 0x80000, "4 Mbit"},
    {2, 0x100000, "8 Mbit"},
    {3, 0x200000, "16 Mbit"},
    {4, 0x400000, "32 Mbit"},
    {5, 0x800000, "64 Mbit"},
    {6, 0x1000000, "128 Mbit"},
};
const int kRomSizeEntryCount = int(sizeof(kRomSizeEntries) / sizeof(kRomSizeEntries[0]));

// The small sizes were added after the SRAM ones, hence their place at the end.
const SettingsEntry kSaveSizeEntries[] = {
    {0, 0, "NONE"},
    {1, 0x2000, "64 Kbit"},
    {2, 0x8000, "256 Kbit"},
    {3, 0x20000, "1 Mbit"},
    {4, 0x40000, "2 Mbit"},
    {5, 0x80000, "4 Mbit"},
    {6, 0x80, "1 Kbit"},
    {7, 0x800, "16 Kbit"},
    {8, 0x400, "8 Kbit"},
};
const int kSaveSizeEntryCount = int(sizeof(kSaveSizeEntries) / sizeof(kSaveSizeEntries[0]));

const SettingsEntry kSaveTypeEntries[] = {
    {0, kSaveNone, "NONE"},
    {1, kSaveEeprom, "EEP"},
    {2, kSaveSram, "SRAM"},
};
const int kSaveTypeEntryCount = int(sizeof(kSaveTypeEntries) / sizeof(kSaveTypeEntries[0]));

namespace {

void fill_box(QComboBox *box, const SettingsEntry *entries, int count)
{
    for (int i = 0; i < count; ++i)
        box->addItem(QString::fromLatin1(entries[i].text));
}

// Finds the entry that `v` names, by index first, then by value, entry by entry.
// An index (0..8) and a byte size (0 or >= 128) never collide, except 0, which is both.
const SettingsEntry *match_entry(const SettingsEntry *entries, int count, int v)
{
    for (int i = 0; i < count; ++i) {
        if (entries[i].index == v || entries[i].value == v)
            return &entries[i];
    }
    return nullptr;
}

} // namespace

Settings::Settings(QWidget *parent) : QGroupBox(parent)
{
    setTitle(tr("Settings"));

    main_layout = new QVBoxLayout(this);
    row = new QHBoxLayout;
    label_column = new QVBoxLayout;
    box_column = new QVBoxLayout;

    rom_size_label = new QLabel(tr("ROM SIZE:"), this);
    save_size_label = new QLabel(tr("RAM SIZE:"), this);
    save_type_label = new QLabel(tr("RAM TYPE:"), this);
    sys_type_label = new QLabel(tr("SYS TYPE:"), this);

    rom_size_box = new QComboBox(this);
    save_size_box = new QComboBox(this);
    save_type_box = new QComboBox(this);
    sys_type_box = new QComboBox(this);
    fill_box(rom_size_box, kRomSizeEntries, kRomSizeEntryCount);
    fill_box(save_size_box, kSaveSizeEntries, kSaveSizeEntryCount);
    fill_box(save_type_box, kSaveTypeEntries, kSaveTypeEntryCount);
    sys_type_box->addItem(tr("WSX"));
    // Where the save type is chosen, the one that cannot be transferred says so.
    const QString no_eeprom = tr("EEPROM saves cannot be read or written: the adapter has no command to reach them.");
    save_type_box->setItemData(kSaveTypeEntries[1].index, no_eeprom, Qt::ToolTipRole);
    save_type_box->setToolTip(no_eeprom);

    label_column->addWidget(rom_size_label);
    label_column->addWidget(save_size_label);
    label_column->addWidget(save_type_label);
    label_column->addWidget(sys_type_label);
    box_column->addWidget(rom_size_box);
    box_column->addWidget(save_size_box);
    box_column->addWidget(save_type_box);
    box_column->addWidget(sys_type_box);
    row->addLayout(label_column);
    row->addLayout(box_column);
    main_layout->addLayout(row);

    // The SYS TYPE box offers a single system and needs no handler.
    connect(rom_size_box, SIGNAL(activated(int)), this, SLOT(setRomSize(int)));
    connect(save_size_box, SIGNAL(activated(int)), this, SLOT(setSaveSize(int)));
    connect(save_type_box, SIGNAL(activated(int)), this, SLOT(setRamType(int)));
}

void Settings::setRomSize(int size_rom)
{
    if (const SettingsEntry *e = match_entry(kRomSizeEntries, kRomSizeEntryCount, size_rom)) {
        cart.rom_size = e->value;
        rom_size_box->setCurrentIndex(e->index);
    }
}

void Settings::setSaveSize(int size_save)
{
    if (const SettingsEntry *e = match_entry(kSaveSizeEntries, kSaveSizeEntryCount, size_save)) {
        cart.save_size = e->value;
        save_size_box->setCurrentIndex(e->index);
    }
}

void Settings::setRamType(int ram_type)
{
    // Codes and positions coincide (0 none, 1 EEPROM, 2 SRAM), so only the value is compared.
    for (int i = 0; i < kSaveTypeEntryCount; ++i) {
        if (kSaveTypeEntries[i].value == ram_type) {
            cart.save_type = kSaveTypeEntries[i].index;
            save_type_box->setCurrentIndex(kSaveTypeEntries[i].index);
            return;
        }
    }
}
