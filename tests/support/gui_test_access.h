#ifndef QUORIN_TESTS_GUI_TEST_ACCESS_H
#define QUORIN_TESTS_GUI_TEST_ACCESS_H

// Read/write access to the main window's private parts for tests. Gui declares
// this class a friend; nothing in the program itself uses it.

#include "gui.h"

#include <QString>
#include <functional>

class Console;
class Settings;
class QGridLayout;
class QVBoxLayout;
class QHBoxLayout;
class QProgressBar;
class QLabel;
class QPushButton;
class WriteFlashThread;
class EraseFlashThread;
class ReadFlashThread;
class ReadRamThread;
class WriteRamThread;

class GuiTestAccess
{
public:
    // Panels and layouts
    static Settings *settings(Gui &g) { return g.settings; }
    static Console *console(Gui &g) { return g.console; }
    static QGridLayout *grid(Gui &g) { return g.grid; }
    static QVBoxLayout *left_column(Gui &g) { return g.left_column; }
    static QVBoxLayout *middle_column(Gui &g) { return g.middle_column; }
    static QVBoxLayout *right_column(Gui &g) { return g.right_column; }
    static QHBoxLayout *progress_row(Gui &g) { return g.progress_row; }
    static QProgressBar *progress_bar(Gui &g) { return g.progress_bar; }
    static QLabel *logo(Gui &g) { return g.logo; }

    // Buttons
    static QPushButton *cancel_button(Gui &g) { return g.cancel_button; }
    static QPushButton *cart_info_button(Gui &g) { return g.cart_info_button; }
    static QPushButton *read_rom_button(Gui &g) { return g.read_rom_button; }
    static QPushButton *write_flash_button(Gui &g) { return g.write_flash_button; }
    static QPushButton *read_ram_button(Gui &g) { return g.read_ram_button; }
    static QPushButton *write_ram_button(Gui &g) { return g.write_ram_button; }
    static QPushButton *erase_flash_button(Gui &g) { return g.erase_flash_button; }
    static QPushButton *about_button(Gui &g) { return g.about_button; }

    // Workers (the window keeps them for the life of the process)
    static WriteFlashThread *write_flash_thread(Gui &g) { return g.write_flash_thread; }
    static EraseFlashThread *erase_flash_thread(Gui &g) { return g.erase_flash_thread; }
    static ReadFlashThread *read_flash_thread(Gui &g) { return g.read_flash_thread; }
    static ReadRamThread *read_ram_thread(Gui &g) { return g.read_ram_thread; }
    static WriteRamThread *write_ram_thread(Gui &g) { return g.write_ram_thread; }

    // File dialog memory (returned by reference, so tests may also preset them)
    static QString &file_path(Gui &g) { return g.file_path; }
    static QString &last_dir(Gui &g) { return g.last_dir; }

    // The progress text's clock (milliseconds); tests put a clock of their own.
    static std::function<qint64()> &progress_clock(Gui &g) { return g.progress_clock; }
    static QDialog *erase_wait_window(Gui &g) { return g.erase_wait_window; }
    static bool &erase_in_progress(Gui &g) { return g.erase_in_progress; }
    static bool &quit_after_erase(Gui &g) { return g.quit_after_erase; }

    // The console's whole text as plain text, one line per paragraph.
    static QString console_text(Gui &g);
};

#include "console.h"

inline QString GuiTestAccess::console_text(Gui &g) { return g.console->toPlainText(); }

#endif
