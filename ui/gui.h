#ifndef QUORIN_GUI_H
#define QUORIN_GUI_H

#include <QString>
#include <QStringList>
#include <QWidget>

class AbstractPort;
struct FlashProbe;
class Console;
class Settings;
class QGridLayout;
class QVBoxLayout;
class QHBoxLayout;
class QProgressBar;
class QLabel;
class QThread;
class QPushButton;
class WriteFlashThread;
class EraseFlashThread;
class ReadFlashThread;
class ReadRamThread;
class WriteRamThread;

// The program's main window. Construction, layout, button states, progress and
// result display live in ui/gui.cpp; the operation slots live in ops/*_slots.cpp.
class Gui : public QWidget
{
    Q_OBJECT
public:
    explicit Gui(QWidget *parent = nullptr);
    ~Gui() override;

public slots:
    void startup_info();
    void setEnabledButtons(bool stan);
    void setRamTypeButtons();
    void print_error(int err);
    void write_flash();
    void read_flash();
    void read_ram();
    void write_ram();
    void show_info();
    void erase_flash();
    void erase_ram();
    void about();
    void setProgress(int ile, int max);
    void print_report(const QStringList &lines);
    AbstractPort *create_port();

private:
    // The idle reset after an operation's port failed to open: message, separator, idle.
    void report_open_failure();
    // Sets last_dir from file_path: the part before its last "/", or ".".
    void remember_dir();
    // Waits for a worker whose previous run has not yet returned before its fields are refilled.
    static void wait_idle(QThread *worker);
    // Once `worker` has finished its previous run, replaces its port with a new one and
    // opens it; on failure reports it with the idle reset and returns false.
    bool attach_open_port(QThread *worker, AbstractPort *&port);
    // The flash probe on a port of the slot's own; a probe that did not reach the adapter
    // is reported with the idle reset and gives false.
    bool probe_reached_adapter(FlashProbe &probe);
    // After a suffix was added to the name the dialog returned: true when the name is
    // free or the user agrees to replace the file.
    bool may_replace(const QString &path);

    Settings *settings;
    Console *console;
    QGridLayout *grid;
    QVBoxLayout *left_column;
    QVBoxLayout *right_column;
    QVBoxLayout *middle_column;
    QHBoxLayout *progress_row;
    QProgressBar *progress_bar;
    QLabel *logo;
    QPushButton *cancel_button;
    QPushButton *cart_info_button;
    QPushButton *read_rom_button;
    QPushButton *write_flash_button;
    QPushButton *read_ram_button;
    QPushButton *write_ram_button;
    QPushButton *erase_flash_button;
    QPushButton *about_button;
    QString file_path;
    QString last_dir;
    WriteFlashThread *write_flash_thread;
    EraseFlashThread *erase_flash_thread;
    ReadFlashThread *read_flash_thread;
    ReadRamThread *read_ram_thread;
    WriteRamThread *write_ram_thread;

    friend class GuiTestAccess; // tests inspect widgets and workers through this
};

// The version text appended untranslated wherever the version is shown.
extern const char *const kVersionText;

#endif
