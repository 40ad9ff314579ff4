// Erase FLASH and Write FLASH: identify the chip on the GUI thread, then hand the
// long work to the EraseFlashThread / WriteFlashThread.
#include "gui.h"
#include "safe_text.h"

#include "abstract_port.h"
#include "console.h"
#include "erase_flash_thread.h"
#include "flash_probe.h"
#include "operation_checks.h"
#include "image_check.h"
#include "result_codes.h"
#include "write_flash_thread.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// The image's own footer checksum, said before programming. Only a warning when it does
// not match: development kits often leave it 0 and the console does not check it.
QString image_checksum_line(FILE *file)
{
    if (!file)
        return QString();
    const QString line = image_checksum_text(file);
    std::fseek(file, 0, SEEK_SET);
    return line;
}

} // namespace

void Gui::prepare_image_causes(qint64 size, const FlashModel &model)
{
    // program_flash refuses an image larger than the chip (-2) or not made of whole banks (-9).
    pending_causes[kResultFileOpen] = tr("The image is %1 bytes; the %2 flash chip holds %3 bytes. Choose an image "
                                         "that fits the chip.")
                                          .arg(size)
                                          .arg(QString::fromLatin1(model.name))
                                          .arg(model.capacity);
    pending_causes[kResultBadFileSize] =
        tr("The image is %1 bytes; it must be a whole number of 64 KiB banks.").arg(size);
}

void Gui::erase_flash()
{
    FlashProbe probe;
    if (!probe_reached_adapter(probe))
        return;
    // An unrecognised chip is only warned about; the erase is still sent.
    const FlashModel &model = find_flash_model(probe.flash_id());
    if (!model.erase_accepts)
        console->print_line(tr("Can not fount a flash cart!"));
    const QString name = model.name ? QString::fromLatin1(model.name) : tr("unrecognised");
    if (!confirm_erase(name, model.erase_seconds))
        return;

    EraseFlashThread *worker = erase_flash_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    erase_seconds = model.erase_seconds;
    erase_in_progress = true;
    slot_game = BackupGame(); // the footer goes with the erase
    setEnabledButtons(false);
    progress_text.start(ProgressText::Kind::Erase, progress_clock());
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Erasing flash cartridge, please wait......"));
}

bool Gui::confirm_sector_erase(const FlashModel &model)
{
    QMessageBox box(QMessageBox::Question, tr("Erase sectors and write?"),
                    tr("The %1 flash chip is not empty. Erase only the sectors the image needs, then write the image "
                       "and verify it?\nWhat those sectors hold now is lost; the rest of the chip keeps its contents.")
                        .arg(QString::fromLatin1(model.name)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(tr("Erase sectors and write"));
    box.button(QMessageBox::No)->setText(tr("Cancel"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool Gui::hold_close_for_sectors()
{
    if (!sector_run)
        return false;
    // Cancel is looked at before each sector: the one under way is erased to its end, and
    // the run's own report then says where the chip stands before the window goes.
    write_flash_thread->canceled();
    if (!quit_after_sectors)
        console->print_line(tr("Stopping the write: a sector erase under way runs to its end. Quorin closes once the "
                               "write has stopped."));
    quit_after_sectors = true;
    return true;
}

void Gui::sector_run_ended()
{
    // Queued after print_error, which handled the same result.
    if (!sector_run)
        return;
    sector_run = false;
    if (!quit_after_sectors)
        return;
    quit_after_sectors = false;
    wait_idle(write_flash_thread);
    QTimer::singleShot(0, this, &QWidget::close);
}

void Gui::write_flash()
{
    FlashProbe probe;
    if (!probe_reached_adapter(probe))
        return;
    const FlashWritePlan plan = plan_flash_write(probe);
    const FlashModel &chip = find_flash_model(probe.flash_id());
    bool by_sectors = false;
    if (plan.refusal.refused()) {
        console->print_line(tr(plan.refusal.message));
        // A chip that can be programmed but is not blank: only the user's yes erases any of it.
        by_sectors = !probe.blank() && !check_program_after_erase(probe).refused();
        if (!by_sectors || !confirm_sector_erase(chip))
            return;
    }
    const FlashModel &model = by_sectors ? chip : *plan.model;

    file_path = QFileDialog::getOpenFileName(this, tr("Open ROM ..."), last_dir,
                                             tr("WSx ROM files (*.ws *.wsc)"));
    remember_dir();
    if (file_path.isEmpty())
        return;

    // The image is checked against the chip before anything is sent; it is opened under
    // the name the user picked (no suffix is added).
    InputFile image = open_flash_image(file_path, model);
    if (print_input_refusal(image))
        return;

    WriteFlashThread *worker = write_flash_thread;
    if (!attach_open_port(worker, worker->port)) {
        image.close();
        return;
    }
    worker->file = image.file;
    prepare_image_causes(image.size, model);
    worker->flash_size = model.capacity;
    worker->use_alt_program = model.command == ProgramCommand::Alt;
    worker->verify = true;
    worker->erase_sectors = by_sectors;
    worker->flash_id = probe.flash_id();
    if (by_sectors) {
        pending_causes[kResultNoSectorTable] =
            tr("Use Erase FLASH to erase the whole chip, then Write FLASH to write the image.");
        connect(worker, &WriteFlashThread::stage, this, &Gui::print_report, Qt::UniqueConnection);
        connect(worker, &WriteFlashThread::error, this, &Gui::sector_run_ended, Qt::UniqueConnection);
        sector_run = true;
    }
    const QString image_check = image_checksum_line(worker->file);
    slot_game = BackupGame(); // the footer is the image's from now on

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Write flash from file:") + QLatin1Char('\n') + safe_text(file_path));
    if (!image_check.isEmpty())
        console->print_line(image_check);
    if (by_sectors)
        console->print_line(tr("Erasing the sectors the image needs, then writing and verifying it."));
}
