#ifndef QUORIN_GUI_H
#define QUORIN_GUI_H

#include <QString>
#include <QStringList>
#include <QMap>
#include <QWidget>

#include <cstdio>

#include <functional>
#include <memory>

#include "atomic_output.h"
#include "progress_text.h"
#include "save_backup.h"
#include "provenance.h"

class AbstractPort;
struct InputFile;
struct FlashProbe;
struct Refusal;
struct FlashModel;
class Console;
class Settings;
class QGridLayout;
class QVBoxLayout;
class QHBoxLayout;
class QProgressBar;
class QLabel;
class QThread;
class QPushButton;
class QDialog;
class QCloseEvent;
class WriteFlashThread;
class EraseFlashThread;
class ReadFlashThread;
class ReadRamThread;
class WriteRamThread;

// The program's main window. Construction, layout, button states, progress and
// result display live in ui/gui.cpp; the operation slots live in ui/*_slots.cpp.
class QMessageBox;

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
    // The phase of a run of several (a PhaseName, step of steps) and its own progress; the
    // bar's text names it. Arrives just before the setProgress of the same report.
    void setPhase(int step, int steps, int name, int value, int max);
    void print_report(const QStringList &lines);
    AbstractPort *create_port();
    // Cancel during an erase: the erase cannot be stopped; say so and how long it takes.
    void explain_cancel();
    // SIGTERM, SIGHUP or SIGINT: a running transfer stops as Cancel stops it and the window
    // closes without asking; a running erase is waited for first, as when closing.
    void quit_on_signal();

public:
    // The demo program: the title says the adapter is emulated.
    void mark_demo();
    // Files the program itself reads and writes (the demo's state): never a dump's or a
    // save's file, even when the user picks one.
    void keep_from_outputs(const QStringList &files) { reserved_outputs = files; }
    // Reads the last folder, the window geometry and the adapter chosen among several in
    // the previous run, and keeps them up to date from now on. Windows that never call this
    // touch no settings (tests). The demo does not remember an adapter: its own is emulated.
    void use_saved_session();
    // Appends every run's report, with its provenance, to the daily log in `folder`
    // (run_log.h). Windows that never call this write no log (tests).
    void use_run_log(const QString &folder);

protected:
    // During an operation: asks first; during an erase: waits for it in a small window.
    void closeEvent(QCloseEvent *event) override;

private slots:
    // A write run's result has been handled: a run with a sector erase is over, and the
    // window closes now if closing waited for it.
    void sector_run_ended();

private:
    // Opens a run's report in the console: what made it, when, and with which adapter.
    void begin_run(const AdapterIdentity &adapter);
    // The adapter `port` has open: its serial, and its firmware when the last device
    // information this window read came from the adapter of the same serial.
    AdapterIdentity identity_of(const AbstractPort *port) const;
    // A run's report, closed by the console: into the daily log, when there is one.
    void log_run(const QString &text);
    // The lines that open a saved log.
    QStringList log_header() const;
    // The line after a result's message that says why and what to do; empty when none.
    QString cause_line(int err);
    // The erase question: true when the user agrees to erase the named chip.
    bool confirm_erase(const QString &model_name, int seconds);
    // Write FLASH on a chip that is not blank: true when the user agrees to erase the
    // sectors the image needs and write it.
    bool confirm_sector_erase(const FlashModel &model);
    // Closing during a write with a sector erase: the run is cancelled and the window waits
    // for its end (true); false when no such run is under way.
    bool hold_close_for_sectors();
    // Cause lines for the write run's refusals of the image: too large, ragged size.
    void prepare_image_causes(qint64 size, const FlashModel &model);
    // Right after an fopen of file_path failed: the path and the system's reason.
    QString file_open_cause() const;
    // Whether any worker is running.
    bool busy_worker() const;
    // The idle reset after an operation's port failed to open: message, separator, idle.
    void report_open_failure();
    // Sets last_dir from file_path: the part before its last "/", or ".".
    void remember_dir();
    // Waits for a worker whose previous run has not yet returned before its fields are refilled.
    static void wait_idle(QThread *worker);
    // Once `worker` has finished its previous run, replaces its port with a new one and
    // opens it; on failure reports it with the idle reset and returns false.
    bool attach_open_port(QThread *worker, AbstractPort *&port);
    // With several FT232R devices present and none of them chosen (or the chosen one gone),
    // asks which one is the adapter and remembers it. False when the user would not say:
    // nothing may be opened then. True when there is nothing to ask.
    bool adapter_settled();
    // The flash probe on a port of the slot's own; a probe that did not reach the adapter
    // is reported with the idle reset and gives false.
    bool probe_reached_adapter(FlashProbe &probe);
    // After a suffix was added to the name the dialog returned: true when the name is
    // free or the user agrees to replace the file.
    bool may_replace(const QString &path);
    // What Read ROM does with a name that is taken: the user's answer to the one question
    // asked about it (Free when the name is not taken, and nothing is asked).
    enum class ExistingFile { Free, Compare, Replace, Keep };
    ExistingFile ask_about_existing(const QString &path);
    // A file, folder or link has the name (a dangling link too).
    static bool name_taken(const QString &path);
    // Prints a refusal of an operation (its message, then its hint); true when there is one.
    bool print_refusal(const Refusal &refusal);
    // Opens file_path for writing into `file` once the user agrees to replace what the added
    // suffix names; false (port closed) when they do not. A failed open is left to the worker.
    bool open_output_file(bool suffix_added, AbstractPort *port, std::unique_ptr<AtomicOutput> &output, FILE *&file);
    // Opens file_path as the output in `mode` into `output` and `file`; a failed open leaves
    // `file` null with the cause prepared, for the worker to report as -2.
    void open_output(AtomicOutput::Mode mode, std::unique_ptr<AtomicOutput> &output, FILE *&file);
    // An input refused by its checks: its result message and what is wrong, with the idle
    // reset; true when refused. Nothing has been sent to the adapter.
    bool print_input_refusal(const InputFile &input);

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
    // The name Read ROM's dialog proposes: the header's (dump_name.h) after Cart Info.
    QString proposed_rom_name;
    WriteFlashThread *write_flash_thread;
    EraseFlashThread *erase_flash_thread;
    ReadFlashThread *read_flash_thread;
    ReadRamThread *read_ram_thread;
    WriteRamThread *write_ram_thread;

    // Cause lines a slot prepared for the result codes its run may end with (file
    // errors, sizes); used once by print_error and then dropped.
    QMap<int, QString> pending_causes;
    // The system's reason of a file error inside the last transfer (0: none known).
    int file_errno = 0;
    // Typical duration of the erase that runs, for the Cancel explanation.
    int erase_seconds = 0;
    // The window closes once the running erase has ended.
    bool quit_after_erase = false;
    // From the erase's start until the window has handled its result (the thread itself may
    // have ended a moment earlier): Cancel and closing go by this, not by the thread.
    bool erase_in_progress = false;
    QDialog *erase_wait_window = nullptr;
    // From the start of a write with a sector erase until the window has handled its result.
    bool sector_run = false;
    // The window closes once that run has ended.
    bool quit_after_sectors = false;
    // The "still running, cancel and quit?" question while it is asked; a run that ends by
    // itself meanwhile takes it away (there is nothing left to cancel).
    QMessageBox *close_question = nullptr;
    bool persist_session = false;
    // The game in the slot as the last Cart Info read its footer, for the names of Write RAM's
    // backups. Forgotten when Cart Info fails and when the flash is erased or written, since
    // the footer then no longer is what was read.
    BackupGame slot_game;
    bool demo = false;
    // Closing because of a signal: no question, whatever runs.
    bool closing_on_signal = false;
    ProgressText progress_text;
    // "quorin", or "quorin-demo" once marked: the program the reports name.
    QString program_name = QStringLiteral("quorin");
    // The adapter of the last device information read (start-up, Cart Info).
    AdapterIdentity known_adapter;
    // The adapter of the last run, for the saved log's header.
    AdapterIdentity last_adapter;
    QString run_log_dir; // empty: no daily log
    QStringList reserved_outputs;
    bool run_log_failure_said = false;
    // Milliseconds of a monotonic clock for the progress text; tests put their own.
    std::function<qint64()> progress_clock;

    friend class GuiTestAccess; // tests inspect widgets and workers through this
};

// The version text appended untranslated wherever the version is shown.
extern const char *const kVersionText;

#endif
