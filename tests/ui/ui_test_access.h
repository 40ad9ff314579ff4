/*
 * Static getters that hand a UI test the child widgets held by a Settings or an About object it
 * has built. Each returns the stored pointer as it is: nothing is copied or created, and the
 * dialog keeps ownership.
 */
#ifndef QUORIN_TESTS_UI_TEST_ACCESS_H
#define QUORIN_TESTS_UI_TEST_ACCESS_H

// Friends of the settings panel and the About dialog, for the UI tests.

#include "about.h"
#include "settings.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// A returned pointer is good only while the Settings passed in is alive and still has that widget.
class SettingsTestAccess
{
public:
    static QComboBox *rom_size_box(Settings &s) { return s.rom_size_box; }
    static QComboBox *save_size_box(Settings &s) { return s.save_size_box; }
    static QComboBox *save_type_box(Settings &s) { return s.save_type_box; }
    static QComboBox *sys_type_box(Settings &s) { return s.sys_type_box; }
    static QLabel *rom_size_label(Settings &s) { return s.rom_size_label; }
    static QLabel *save_size_label(Settings &s) { return s.save_size_label; }
    static QLabel *save_type_label(Settings &s) { return s.save_type_label; }
    static QLabel *sys_type_label(Settings &s) { return s.sys_type_label; }
};

// About names this class as a friend, so renaming it here means changing that declaration too.
class AboutTestAccess
{
public:
    static QGroupBox *group(About &a) { return a.group; }
    static QLabel *version_label(About &a) { return a.version_label; }
    static QLabel *copyright_label(About &a) { return a.copyright_label; }
    static QLabel *website_label(About &a) { return a.website_label; }
    static QLabel *description_label(About &a) { return a.description_label; }
    static QPushButton *close_button(About &a) { return a.close_button; }
};

#endif
