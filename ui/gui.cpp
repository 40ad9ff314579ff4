#include "gui.h"

#include "about.h"
#include "console.h"
#include "erase_flash_thread.h"
#include "read_flash_thread.h"
#include "read_ram_thread.h"
#include "result_codes.h"
#include "settings.h"
#include "usb_port.h"
#include "write_flash_thread.h"
#include "write_ram_thread.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <vector>

const char *const kVersionText = "for WSx 3.2 build 180817";

namespace {
#include "logo.xpm"

// The workers have no parent and outlive their window: they belong to the process. They
// go, each with the last port it used, when the application object does; every window
// has waited for its own workers before then.
struct KeptWorker {
    QThread *thread;
    AbstractPort **port;
};

std::vector<KeptWorker> &kept_workers()
{
    static std::vector<KeptWorker> kept;
    return kept;
}

void release_workers()
{
    for (const KeptWorker &w : kept_workers()) {
        delete *w.port;
        delete w.thread;
    }
    kept_workers().clear();
}

template <class Worker>
Worker *process_worker()
{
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

    console->print_line(tr("Quorin Dumper ") + QString::fromLatin1(kVersionText) + tr(" started."));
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
}

void Gui::setEnabledButtons(bool stan)
{
    cart_info_button->setEnabled(stan);
    read_rom_button->setEnabled(stan);
    write_flash_button->setEnabled(stan);
    erase_flash_button->setEnabled(stan);
    cancel_button->setEnabled(!stan);
    read_ram_button->setEnabled(stan);
    write_ram_button->setEnabled(stan);
}

void Gui::setRamTypeButtons()
{
    // Cart Info is disabled exactly while an operation runs.
    if (!cart_info_button->isEnabled())
        return;
    setEnabledButtons(true);
}

void Gui::print_error(int err)
{
    if (const char *message = result_message(err))
        console->print_line(tr(message));

    console->print_separator();
    progress_bar->setMinimum(0);
    progress_bar->setMaximum(1);
    progress_bar->setValue(0);
    setEnabledButtons(true);
}

void Gui::print_report(const QStringList &lines)
{
    console->print_line(lines.join(QLatin1Char('\n')));
}

void Gui::about()
{
    About dialog(this);
    dialog.exec();
}

void Gui::setProgress(int ile, int max)
{
    progress_bar->setMinimum(0);
    progress_bar->setMaximum(max);
    progress_bar->setValue(ile);
}

AbstractPort *Gui::create_port()
{
    return new USBPortWin;
}
