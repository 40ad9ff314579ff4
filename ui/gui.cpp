#include "gui.h"

#include "known_dumps.h"
#include "list_folder.h"
#include "safe_text.h"

#include "about.h"
#include "adapter_words.h"
#include "abstract_port.h"
#include "adapter_choice.h"
#include "console.h"
#include "erase_flash_thread.h"
#include "read_flash_thread.h"
#include "read_ram_thread.h"
#include "result_codes.h"
#include "run_log.h"
#include "settings.h"
#include "usb_port.h"
#include "write_flash_thread.h"
#include "write_ram_thread.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

// A const at namespace scope would be private to this file; the extern declaration in gui.h gives
// it the linkage other files need.
const char *const kVersionText = "for WSx 3.2 build 180817";

namespace {
#include "logo.xpm"

// The workers have no parent and outlive their window: they belong to the process. They
// go, each with the last port it used, when the application object does; every window
// has waited for its own workers before then.
struct KeptWorker {
    // `port` is the address of the worker's own port field, not the port: the field is refilled
    // between runs, and the release must find whichever port is there last.
    QThread *thread;
    AbstractPort **port;
};

// Function-local, so the list is constructed at the first call and needs no ordering against other
// statics.
std::vector<KeptWorker> &kept_workers()
{
    static std::vector<KeptWorker> kept;
    return kept;
}

// Called from the application object's destructor. The port goes first because `w.port` points
// into the worker and would dangle once the thread object is deleted. No worker may still be
// running here: destroying a running QThread aborts the program.
void release_workers()
{
    for (const KeptWorker &w : kept_workers()) {
        delete *w.port;
        delete w.thread;
    }
    // An empty list makes process_worker() register the routine again should another application
    // object be created later in the same process.
    kept_workers().clear();
}

// `Worker` must derive from QThread and have an `AbstractPort *port` member. The list owns the
// result, so a window must not delete it or give it a parent.
template <class Worker>
Worker *process_worker()
{
    // One registration serves the whole list. The first window's five workers register it once; a
    // second window adds five more to a list that is no longer empty and registers nothing.
    if (kept_workers().empty())
        qAddPostRoutine(release_workers);
    auto *worker = new Worker;
    kept_workers().push_back({worker, &worker->port});
    return worker;
}
} // namespace

Gui::Gui(QWidget *parent) : QWidget(parent)
{
    QThread::currentThread()->setPriority(QThread::NormalPriority);
    last_dir = QStringLiteral(".");
    progress_clock = [] {
        static QElapsedTimer since_start = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return since_start.elapsed();
    };
    setWindowTitle(tr("Quorin Cart Dumper ") + QString::fromLatin1(kVersionText));

    grid = new QGridLayout(this);
    left_column = new QVBoxLayout;
    right_column = new QVBoxLayout;
    middle_column = new QVBoxLayout;
    progress_row = new QHBoxLayout;

    logo = new QLabel(this);
    logo->setFixedSize(200, 162);

    settings = new Settings(this);

    left_column->addWidget(settings);
    left_column->addWidget(logo);
    left_column->addStretch(1);
    grid->addLayout(left_column, 0, 0);

    console = new Console(this);

    logo->setPixmap(QPixmap(quorin_logo_xpm));

    right_column->addWidget(console);

    progress_bar = new QProgressBar(this);
    progress_row->addWidget(progress_bar);

    cancel_button = new QPushButton(tr("Cancel"), this);
    cancel_button->setEnabled(false);
    progress_row->addWidget(cancel_button);
    right_column->addLayout(progress_row);
    grid->addLayout(right_column, 0, 2);

    // Creation order is the keyboard focus order.
    cart_info_button = new QPushButton(tr("Cart Info"), this);
    read_rom_button = new QPushButton(tr("Read ROM"), this);
    write_flash_button = new QPushButton(tr("Write FLASH"), this);
    read_ram_button = new QPushButton(tr("Read RAM"), this);
    write_ram_button = new QPushButton(tr("Write RAM"), this);
    erase_flash_button = new QPushButton(tr("Erase FLASH"), this);
    about_button = new QPushButton(tr("About"), this);

    middle_column->addSpacing(10);
    middle_column->addWidget(cart_info_button);
    middle_column->addWidget(read_rom_button);
    middle_column->addWidget(erase_flash_button);
    middle_column->addWidget(write_flash_button);
    middle_column->addWidget(read_ram_button);
    middle_column->addWidget(write_ram_button);
    middle_column->addSpacing(20);
    middle_column->addWidget(about_button);
    middle_column->addStretch(1);
    grid->addLayout(middle_column, 0, 1);

    // Kept for the life of the process and reused for every run of their kind.
    write_flash_thread = process_worker<WriteFlashThread>();
    read_flash_thread = process_worker<ReadFlashThread>();
    erase_flash_thread = process_worker<EraseFlashThread>();
    read_ram_thread = process_worker<ReadRamThread>();
    write_ram_thread = process_worker<WriteRamThread>();

    connect(cancel_button, SIGNAL(clicked()), read_flash_thread, SLOT(canceled()));
    connect(cancel_button, SIGNAL(clicked()), write_flash_thread, SLOT(canceled()));
    connect(cancel_button, SIGNAL(clicked()), read_ram_thread, SLOT(canceled()));
    connect(cancel_button, SIGNAL(clicked()), write_ram_thread, SLOT(canceled()));
    connect(cancel_button, SIGNAL(clicked()), erase_flash_thread, SLOT(canceled()));
    connect(cancel_button, SIGNAL(clicked()), this, SLOT(explain_cancel()));

    connect(write_flash_button, SIGNAL(clicked()), this, SLOT(write_flash()));
    connect(read_rom_button, SIGNAL(clicked()), this, SLOT(read_flash()));
    connect(cart_info_button, SIGNAL(clicked()), this, SLOT(show_info()));
    connect(erase_flash_button, SIGNAL(clicked()), this, SLOT(erase_flash()));
    connect(read_ram_button, SIGNAL(clicked()), this, SLOT(read_ram()));
    connect(write_ram_button, SIGNAL(clicked()), this, SLOT(write_ram()));
    connect(about_button, SIGNAL(clicked()), this, SLOT(about()));

    connect(write_flash_thread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(read_flash_thread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(erase_flash_thread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(read_ram_thread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(write_ram_thread, SIGNAL(set_progress(int, int)), this, SLOT(setProgress(int, int)));
    connect(write_flash_thread, SIGNAL(set_phase(int, int, int, int, int)), this,
            SLOT(setPhase(int, int, int, int, int)));
    connect(write_ram_thread, SIGNAL(set_phase(int, int, int, int, int)), this,
            SLOT(setPhase(int, int, int, int, int)));

    connect(read_flash_thread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(write_flash_thread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(read_ram_thread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(write_ram_thread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    connect(erase_flash_thread, SIGNAL(error(int)), this, SLOT(print_error(int)));
    // The report of a run arrives just before its result, in the order of emission.
    connect(read_flash_thread, SIGNAL(report(QStringList)), this, SLOT(print_report(QStringList)));
    connect(write_flash_thread, SIGNAL(report(QStringList)), this, SLOT(print_report(QStringList)));
    connect(read_ram_thread, SIGNAL(report(QStringList)), this, SLOT(print_report(QStringList)));
    connect(write_ram_thread, SIGNAL(report(QStringList)), this, SLOT(print_report(QStringList)));

    progress_bar->setMinimum(0);
    progress_bar->setMaximum(1);
    progress_bar->setValue(0);

    console->run_ended = [this](const QString &text) { log_run(text); };
    console->lists_folder = KnownDumps::default_dir();
    console->log_header = [this] { return log_header(); };
    console->print_line(tr("Quorin Dumper ") + QString::fromLatin1(kVersionText) + tr(" started."));

    // The first start (no saved geometry) opens at the layout's own size, whose console holds
    // a whole Cart Info report; left alone, Qt caps a new window at two thirds of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(sizeHint().boundedTo(screen->availableGeometry().size()));
}

Gui::~Gui()
{
    // A worker still running owns an open port and file; let it close them before the
    // process ends. The transfers stop within one block once cancelled. An erase cannot
    // be cancelled: it is waited for until the adapter reports the end (the erase run
    // bounds that wait itself), so the demo's in-process erase is not cut off either.
    QThread *const workers[] = {write_flash_thread, read_flash_thread, erase_flash_thread, read_ram_thread,
                                write_ram_thread};
    write_flash_thread->canceled();
    read_flash_thread->canceled();
    erase_flash_thread->canceled();
    read_ram_thread->canceled();
    write_ram_thread->canceled();
    for (QThread *worker : workers)
        worker->wait();
    // A run cancelled by closing the window has sent its report and result, queued for an
    // event loop that has ended: handled here, they close the run as any result does, and
    // its outcome reaches the day's log.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A report that never got its closing separator still goes to the log.
    console->end_run();
}

// `stan` is true for idle, false for busy; Cancel takes the opposite value. The clock is started
// as a Transfer here, so erase_flash() must start it as an Erase after this call: the other way
// round, the Transfer kind would replace it.
void Gui::setEnabledButtons(bool stan)
{
    cart_info_button->setEnabled(stan);
    read_rom_button->setEnabled(stan);
    write_flash_button->setEnabled(stan);
    erase_flash_button->setEnabled(stan);
    cancel_button->setEnabled(!stan);
    read_ram_button->setEnabled(stan);
    write_ram_button->setEnabled(stan);
    // Every run starts by disabling the buttons: its clock starts here.
    if (!stan)
        progress_text.start(ProgressText::Kind::Transfer, progress_clock());
}

// Does nothing during a run: enabling the buttons then would disable Cancel and let a second
// operation start over the first.
void Gui::setRamTypeButtons()
{
    // Cart Info is disabled exactly while an operation runs.
    if (!cart_info_button->isEnabled())
        return;
    setEnabledButtons(true);
}

void Gui::print_error(int err)
{
    // The reason of a worker's file error is read once its result is here.
    const struct {
        const QObject *worker;
        int reason;
    } reasons[] = {{read_flash_thread, read_flash_thread->file_errno},
                   {write_flash_thread, write_flash_thread->file_errno},
                   {read_ram_thread, read_ram_thread->file_errno},
                   {write_ram_thread, write_ram_thread->file_errno}};
    for (const auto &r : reasons) {
        if (sender() == r.worker && r.reason != 0)
            file_errno = r.reason;
    }
    if (const char *message = result_message(err))
        console->print_line(tr(message));
    const QString cause = cause_line(err);
    if (!cause.isEmpty())
        console->print_line(cause);
    pending_causes.clear();
    file_errno = 0;

    console->print_separator();
    progress_bar->setMinimum(0);
    progress_bar->setMaximum(1);
    progress_bar->setValue(0);
    progress_bar->resetFormat();
    setEnabledButtons(true);
    // The run ended by itself while the user was asked whether to cancel it: the window
    // stays, with the result in view.
    if (close_question)
        close_question->done(QMessageBox::No);

    if (sender() == erase_flash_thread)
        erase_in_progress = false;
    if (quit_after_erase && sender() == erase_flash_thread) {
        wait_idle(erase_flash_thread);
        quit_after_erase = false;
        if (erase_wait_window)
            erase_wait_window->close();
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void Gui::print_report(const QStringList &lines)
{
    // Sent as one text; print_line() makes a paragraph of each line.
    console->print_line(lines.join(QLatin1Char('\n')));
}

void Gui::about()
{
    About dialog(this);
    dialog.exec();
}

// Only records the phase; the bar's text changes with the setProgress() that follows.
void Gui::setPhase(int step, int steps, int name, int value, int max)
{
    PhaseReport report;
    report.step = step;
    report.steps = steps;
    // The phase travels as a plain int, which a queued connection can carry without a registered
    // type, and becomes a PhaseName again here.
    report.name = PhaseName(name);
    report.value = value;
    report.max = max;
    progress_text.phase(report, progress_clock());
}

// The range is set before the value because QProgressBar ignores a value outside its range. Coming
// from the idle 0 to 1, a report of 5 of 16 would be lost if setValue(5) ran before
// setMaximum(16).
void Gui::setProgress(int ile, int max)
{
    progress_bar->setMinimum(0);
    progress_bar->setMaximum(max);
    progress_bar->setValue(ile);
    // QProgressBar reads %p, %v and %m in its format; a lone % followed by a space is left alone.
    progress_bar->setFormat(progress_text.text(ile, max, progress_clock()));
}

// Ownership passes to the caller. A port stored in a worker's `port` field is deleted by
// release_workers() if it is still there at the end.
AbstractPort *Gui::create_port()
{
    return new USBPortWin;
}

namespace {

// Causes that need nothing from the run: the same words every time.
struct FixedCause {
    int code;
    const char *text; // English key, context "Gui"
};
// QT_TRANSLATE_NOOP only marks the text for extraction. It is translated when cause_line() hands
// it to tr(), because no translator can be installed yet when this table is initialised. The
// context must stay "Gui" to match that tr().
const FixedCause kFixedCauses[] = {
    {kResultEepromUnsupported,
     QT_TRANSLATE_NOOP("Gui", "EEPROM saves cannot be reached through this adapter: its firmware reads and writes "
                              "SRAM saves only.")},
};

// The codes for which naming the file helps. kResultBadFileSize is not among them: its explanation
// comes from `pending_causes`.
bool is_file_error(int code)
{
    return code == kResultFileOpen || code == kResultFileTransfer || code == kResultFileRead;
}

} // namespace

QString Gui::cause_line(int err)
{
    if (err == kResultDeviceOpen) {
        // The driver's device list tells a missing adapter from one that is refused, and
        // from several of which none could be taken for the adapter.
        const AdapterSelection s = select_adapter();
        const QString chosen = QString::fromLatin1(chosen_adapter());
        switch (s.pick) {
        case AdapterPick::NoneFound:
            if (const QString driver = driver_problem_text(); !driver.isEmpty())
                return driver;
            return tr("No adapter found: the USB device list is empty. Plug the adapter in (with a data cable) "
                      "and try again.");
        case AdapterPick::ChoiceNeeded:
            return tr("Several FT232R devices are plugged in and none was chosen as the adapter, so nothing was "
                      "sent to any of them. Choose the adapter when asked, or unplug the other FT232R cables.");
        case AdapterPick::ChosenAbsent:
            return tr("The adapter chosen before (serial %1) is not plugged in, so nothing was sent to the devices "
                      "present. Plug it in, or choose another one when asked.")
                .arg(chosen);
        case AdapterPick::Ambiguous:
            return tr("More than one device carries the serial %1 of the chosen adapter, so nothing was sent to "
                      "them. Unplug the ones that are not the adapter.")
                .arg(chosen);
        case AdapterPick::Use:
            break;
        }
        return refused_adapter_text();
    }
    if (pending_causes.contains(err))
        return pending_causes.value(err);
    if (is_file_error(err) && !file_path.isEmpty()) {
        if (file_errno != 0)
            return tr("File %1: %2").arg(safe_text(file_path), QString::fromLocal8Bit(std::strerror(file_errno)));
        return tr("File %1").arg(safe_text(file_path));
    }
    for (const FixedCause &c : kFixedCauses) {
        if (c.code == err)
            return tr(c.text);
    }
    return QString();
}

// Prints and closes widgets, so it has to run on the GUI thread as a normal slot, not inside a raw
// signal handler.
void Gui::quit_on_signal()
{
    // Set before close(), because closeEvent() reads it to skip the question. It does not skip the
    // wait for an erase: close() is then refused and print_error() closes the window later.
    closing_on_signal = true;
    // What Cancel does: every transfer stops after its current bank or block.
    write_flash_thread->canceled();
    read_flash_thread->canceled();
    read_ram_thread->canceled();
    write_ram_thread->canceled();
    erase_flash_thread->canceled();
    explain_cancel();
    close();
}

void Gui::explain_cancel()
{
    if (!erase_in_progress)
        return;
    console->print_line(tr("An erase cannot be stopped once it has started; it usually takes about %1 seconds. "
                           "Please wait for it to finish.")
                            .arg(erase_seconds));
}

// No is the default, so a stray Enter erases nothing. On anything but Yes, erase_flash() returns
// before it touches the worker.
bool Gui::confirm_erase(const QString &model_name, int seconds)
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Erase flash?"),
        tr("Erase the whole %1 flash chip? Everything on it is lost.\nAn erase typically takes about %2 seconds "
           "and cannot be stopped once started.")
            .arg(model_name)
            .arg(seconds),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// start_run() comes before the provenance is printed, so those lines are part of the report and
// reach the daily log with it.
void Gui::begin_run(const AdapterIdentity &adapter)
{
    last_adapter = adapter;
    console->start_run();
    Provenance p = provenance_now(program_name);
    p.adapter = adapter;
    console->print_line(provenance_lines(p).join(QLatin1Char('\n')));
}

// `port` must already be open: `opened` is set without asking it. The empty check matters because
// two adapters without a serial would compare equal and one would be given the other's firmware.
AdapterIdentity Gui::identity_of(const AbstractPort *port) const
{
    AdapterIdentity id;
    id.opened = true;
    id.serial = port->opened_serial();
    // Only an adapter told apart by its serial is taken to be the one read before.
    if (!id.serial.isEmpty() && known_adapter.opened && known_adapter.serial == id.serial)
        id.firmware = known_adapter.firmware;
    return id;
}

void Gui::use_run_log(const QString &folder) { run_log_dir = folder; }

void Gui::log_run(const QString &text)
{
    if (run_log_dir.isEmpty())
        return;
    QString why;
    // The append comes first in the condition, so every run is tried even after a failure has been
    // reported; the flag only silences the message. If runs 1 and 2 fail and run 3 succeeds, run 1
    // prints the line, run 2 is silent and run 3 is written.
    if (append_run_log(run_log_dir, QDate::currentDate(), (text + QStringLiteral("\n\n")).toUtf8(), &why)
        || run_log_failure_said)
        return;
    run_log_failure_said = true;
    console->print_line(tr("Could not add this run to the log (%1). The run itself is not affected; this is said "
                           "only once.")
                            .arg(why));
}

// Built anew at each save: the provenance is that of the moment of saving, the adapter that of the
// last run.
QStringList Gui::log_header() const
{
    Provenance p = provenance_now(program_name);
    p.adapter = last_adapter;
    return provenance_lines(p);
}

// Call it once, and before use_saved_session(), which checks `demo` to decide whether to load the
// remembered adapter. A second call would append the suffix to the title again.
void Gui::mark_demo()
{
    program_name = QStringLiteral("quorin-demo");
    demo = true;
    setWindowTitle(windowTitle() + tr(" — demo (emulated adapter)"));
}

namespace {
// Keys in the user's stored settings: renaming one makes the value saved by earlier runs
// unreachable.
const char kLastDirKey[] = "last_dir";
const char kGeometryKey[] = "window_geometry";
} // namespace

void Gui::use_saved_session()
{
    persist_session = true;
    QSettings saved;
    last_dir = saved.value(QLatin1String(kLastDirKey), QStringLiteral(".")).toString();
    console->log_folder = last_dir;
    console->lists_folder = list_folder();
    console->remember_lists_folder = true;
    const QByteArray geometry = saved.value(QLatin1String(kGeometryKey)).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    if (!demo)
        set_chosen_adapter(saved.value(QLatin1String(kAdapterSettingKey)).toByteArray());
}

// Uses Cancel as a flag beside the threads. With a worker finished but its result still queued,
// isRunning() is false and Cancel is still enabled, so the window counts as busy until
// print_error() has run.
bool Gui::busy_worker() const
{
    const QThread *const workers[] = {write_flash_thread, read_flash_thread, erase_flash_thread, read_ram_thread,
                                      write_ram_thread};
    for (const QThread *worker : workers) {
        if (worker->isRunning())
            return true;
    }
    // A run that has just ended still counts until the window has handled its result.
    return cancel_button->isEnabled();
}

void Gui::closeEvent(QCloseEvent *event)
{
    if (erase_in_progress) {
        // Cutting an erase short leaves the chip half erased: stay until it ends.
        event->ignore();
        quit_after_erase = true;
        if (!erase_wait_window) {
            erase_wait_window = new QDialog(this);
            erase_wait_window->setWindowTitle(tr("Erasing"));
            auto *layout = new QVBoxLayout(erase_wait_window);
            layout->addWidget(new QLabel(tr("Waiting for the erase to finish (about %1 seconds in all).\n"
                                            "Quorin closes when it is done.")
                                             .arg(erase_seconds),
                                         erase_wait_window));
        }
        erase_wait_window->show();
        return;
    }
    if (busy_worker() && !closing_on_signal) {
        QMessageBox box(QMessageBox::Question, tr("Operation running"),
                        tr("An operation is still running. Cancel it and quit?"), QMessageBox::Yes | QMessageBox::No,
                        this);
        box.button(QMessageBox::Yes)->setText(tr("Cancel and quit"));
        box.button(QMessageBox::No)->setText(tr("Keep working"));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        close_question = &box;
        const int answer = box.exec();
        close_question = nullptr;
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    if (hold_close_for_sectors()) { // flash_slots.cpp: the sector erase is not cut short
        event->ignore();
        return;
    }
    if (persist_session)
        QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
    event->accept(); // the destructor cancels a running transfer and waits for it
}
