// Private helpers shared by the window's operation slots.
#include "gui.h"
#include "safe_text.h"
#include "input_file.h"

#include "abstract_port.h"
#include "adapter_dialog.h"
#include "atomic_output.h"
#include "console.h"
#include "flash_probe.h"
#include "operation_checks.h"
#include "result_codes.h"
#include "usb_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>

void Gui::report_open_failure()
{
    // Same line and idle reset as a worker reporting -8.
    print_error(kResultDeviceOpen);
}

void Gui::remember_dir()
{
    const int slash = file_path.lastIndexOf(QLatin1Char('/'));
    last_dir = slash < 0 ? QStringLiteral(".") : file_path.left(slash);
    console->log_folder = last_dir;
    if (persist_session && !file_path.isEmpty())
        QSettings().setValue(QStringLiteral("last_dir"), last_dir);
}

void Gui::wait_idle(QThread *worker)
{
    // error() is the run's last signal but not its last instruction: the thread
    // may still be returning from run() when the window is already idle again.
    worker->wait();
}

bool Gui::adapter_settled()
{
    const AdapterSelection s = select_adapter();
    if (s.pick != AdapterPick::ChoiceNeeded && s.pick != AdapterPick::ChosenAbsent && s.pick != AdapterPick::Ambiguous)
        return true;
    AdapterDialog dialog(s, this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return false;
    set_chosen_adapter(dialog.chosen());
    if (persist_session && !demo)
        QSettings().setValue(QLatin1String(kAdapterSettingKey), dialog.chosen());
    console->print_line(tr("Adapter chosen: serial %1.").arg(QString::fromLatin1(dialog.chosen())));
    return true;
}

bool Gui::probe_reached_adapter(FlashProbe &probe)
{
    if (!adapter_settled()) {
        print_error(kResultDeviceOpen);
        return false;
    }
    // The probe's port belongs to the slot and goes when the probe is done.
    const std::unique_ptr<AbstractPort> port(create_port());
    probe = probe_flash(port.get(), false);
    if (probe.result == kResultSuccess)
        return true;
    // Nothing answered: no claim about the cartridge can be made.
    AdapterIdentity adapter;
    adapter.opened = probe.result != kResultDeviceOpen;
    begin_run(adapter);
    print_error(probe.result);
    return false;
}

bool Gui::print_refusal(const Refusal &refusal)
{
    if (!refusal.refused())
        return false;
    console->print_line(tr(refusal.message));
    if (refusal.hint)
        console->print_line(tr(refusal.hint));
    return true;
}

bool Gui::open_output_file(bool suffix_added, AbstractPort *port, std::unique_ptr<AtomicOutput> &output, FILE *&file)
{
    // The dialog asked about the name without the suffix; this one is new to the user.
    if (suffix_added && !may_replace(file_path)) {
        port->close();
        return false;
    }
    // A name taken when the user was asked (the dialog or the question above) may be replaced;
    // one that is taken only later, while the run reads, never is.
    open_output(name_taken(file_path) ? AtomicOutput::Mode::Replace : AtomicOutput::Mode::New, output, file);
    return true;
}

bool Gui::name_taken(const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

void Gui::open_output(AtomicOutput::Mode mode, std::unique_ptr<AtomicOutput> &output, FILE *&file)
{
    // The data goes to a file beside the target and lands only once whole. A null stream is
    // handed over as is: the worker reports it as -2.
    output.reset();
    file = nullptr;
    for (const QString &own : reserved_outputs) {
        if (same_file(file_path, own)) {
            pending_causes[kResultFileOpen] =
                tr("File %1: the program itself reads and writes it (the demo's state); choose another name.")
                    .arg(safe_text(file_path));
            return;
        }
    }
    output.reset(new AtomicOutput(file_path, mode));
    if (output->open())
        file = output->stream();
    else
        pending_causes[kResultFileOpen] = tr("File %1: %2").arg(safe_text(file_path), output->error());
}

bool Gui::print_input_refusal(const InputFile &input)
{
    if (input.ok())
        return false;
    pending_causes[input.code] = input.problem;
    print_error(input.code);
    return true;
}

bool Gui::may_replace(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Replace file?"),
                              tr("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool Gui::attach_open_port(QThread *worker, AbstractPort *&port)
{
    wait_idle(worker);
    delete port;
    port = create_port();
    if (!adapter_settled() || !port->open()) {
        begin_run(AdapterIdentity());
        report_open_failure();
        return false;
    }
    begin_run(identity_of(port));
    // With more than one candidate plugged in, the user must be able to see which one is used.
    if (listed_adapters() > 1) {
        if (auto *usb = qobject_cast<USBPortWin *>(port))
            console->print_line(tr("Using the adapter %1.").arg(usb->opened_device()));
    }
    return true;
}

QString Gui::file_open_cause() const
{
    return tr("File %1: %2").arg(safe_text(file_path), QString::fromLocal8Bit(std::strerror(errno)));
}
