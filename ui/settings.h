#ifndef QUORIN_SETTINGS_H
#define QUORIN_SETTINGS_H

#include "cart_profile.h"

#include <QGroupBox>
#include <cstdint>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// One entry of a drop-down box: its position, the value it stands for, and its shown text.
struct SettingsEntry {
    int index;
    int32_t value;
    const char *text; // shown as it stands, not translated
};

extern const SettingsEntry kRomSizeEntries[];
extern const int kRomSizeEntryCount;
extern const SettingsEntry kSaveSizeEntries[];
extern const int kSaveSizeEntryCount;
extern const SettingsEntry kSaveTypeEntries[];
extern const int kSaveTypeEntryCount;

// The cartridge settings panel: what the user says is in the slot.
class Settings : public QGroupBox
{
    Q_OBJECT
public:
    explicit Settings(QWidget *parent = nullptr);

    // The profile the operations copy when they start.
    const CartProfile &profile() const { return cart; }

public slots:
    // Each takes an entry's index (a pick in the box) or its value (a size from the header).
    void setRomSize(int size_rom);
    void setSaveSize(int size_save);
    void setRamType(int ram_type);

private:
    QVBoxLayout *main_layout;
    QHBoxLayout *row;
    QVBoxLayout *label_column;
    QVBoxLayout *box_column;
    QLabel *rom_size_label;
    QLabel *save_size_label;
    QLabel *save_type_label;
    QLabel *sys_type_label;
    QComboBox *rom_size_box;
    QComboBox *save_size_box;
    QComboBox *save_type_box;
    QComboBox *sys_type_box;
    CartProfile cart;

    friend class SettingsTestAccess;
};

#endif
