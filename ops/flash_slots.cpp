// Erase FLASH and Write FLASH: identify the chip on the GUI thread, then hand the
// long work to the EraseFlashThread / WriteFlashThread.
#include "gui.h"

#include "abstract_port.h"
#include "console.h"
#include "erase_flash_thread.h"
#include "flash_probe.h"
#include "write_flash_thread.h"

#include <QFile>
#include <QFileDialog>
#include <cstdio>
#include <memory>

namespace {

// The probe's port belongs to the slot and goes when the probe is done.
FlashProbe probe_with_own_port(Gui *gui)
{
    const std::unique_ptr<AbstractPort> port(gui->create_port());
    return probe_flash(port.get(), false);
}

} // namespace

void Gui::erase_flash()
{
    const FlashProbe probe = probe_with_own_port(this);
    // An unrecognised chip is only warned about; the erase is still sent.
    if (!find_flash_model(probe.flash_id()).erase_accepts)
        console->print_line(tr("Can not fount a flash cart!"));

    EraseFlashThread *worker = erase_flash_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Erasing flash cartridge, please wait......"));
}

void Gui::write_flash()
{
    const FlashProbe probe = probe_with_own_port(this);
    const FlashModel &model = find_flash_model(probe.flash_id());
    if (model.capacity == 0) {
        console->print_line(tr("Can not fount a support flash cart!"));
        return;
    }
    if (!probe.blank()) {
        console->print_line(tr("Flash cartridge is not empty,Please erase first!"));
        return;
    }

    file_path = QFileDialog::getOpenFileName(this, tr("Open ROM ..."), last_dir,
                                             tr("WSx ROM files (*.ws *.wsc)"));
    remember_dir();
    if (file_path.isEmpty())
        return;

    WriteFlashThread *worker = write_flash_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    // The image is opened under the name the user picked; no suffix is added.
    worker->file = std::fopen(QFile::encodeName(file_path).constData(), "rb");
    worker->flash_size = model.capacity;
    worker->use_alt_program = model.command == ProgramCommand::Alt;

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Write flash from file:") + QLatin1Char('\n') + file_path);
}
