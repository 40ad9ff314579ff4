// Read RAM / Write RAM: copy battery-backed save memory to and from a .sav file.
#include "gui.h"
#include "safe_text.h"

#include "abstract_port.h"
#include "atomic_output.h"
#include "cart_profile.h"
#include "console.h"
#include "operation_checks.h"
#include "read_ram_thread.h"
#include "result_codes.h"
#include "save_backup.h"
#include "settings.h"
#include "write_ram_thread.h"

#include <QFile>
#include <QFileDialog>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>


void Gui::read_ram()
{
    if (print_refusal(check_save_profile(settings->profile())))
        return;

    file_path = QFileDialog::getSaveFileName(this, tr("Write to file..."), last_dir, tr("WSx Save (*.sav)"));
    remember_dir();
    if (file_path.isEmpty())
        return;

    ReadRamThread *worker = read_ram_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    bool suffix_added = false;
    file_path = with_save_suffix(file_path, &suffix_added);
    if (!open_output_file(suffix_added, worker->port, worker->output, worker->file))
        return;
    worker->profile = settings->profile();

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Reading data from RAM to file:") + QLatin1Char('\n') + safe_text(file_path));
}

void Gui::write_ram()
{
    if (print_refusal(check_save_profile(settings->profile())))
        return;

    file_path = QFileDialog::getOpenFileName(this, tr("Read Save from..."), last_dir,
                                             tr("WSx save files (*.sav)"));
    remember_dir();
    if (file_path.isEmpty())
        return;

    // The file is checked whole before the backup or any write.
    const CartProfile profile = settings->profile();
    InputFile input = open_save_file(file_path, profile);
    if (print_input_refusal(input))
        return;
    const long size = long(input.size);

    // Nothing is overwritten without a backup of what the save memory holds now; the backup
    // lands in its folder only once it is whole.
    QString why;
    QString backup_path;
    std::unique_ptr<AtomicOutput> backup = open_new_save_backup(slot_game, &backup_path, &why);
    if (!backup) {
        input.close();
        console->print_line(tr("Could not create the save backup %1: %2").arg(backup_path, why));
        print_error(kResultBackupFailed);
        return;
    }

    WriteRamThread *worker = write_ram_thread;
    if (!attach_open_port(worker, worker->port)) {
        input.close();
        return;
    }
    worker->file = input.file;
    worker->profile = profile;
    worker->backup_output = std::move(backup);
    worker->backup_path = backup_path;

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Writing data to RAM from file:") + QLatin1Char('\n') + safe_text(file_path));
    console->print_line(tr("Save size: ") + QString::number(size) + QLatin1Char('B'));
    console->print_line(tr("Backing up the save memory first to:") + QLatin1Char('\n') + safe_text(backup_path));
}

void Gui::erase_ram()
{
    console->print_line(tr("Not supported!\n") + QString::number(settings->profile().sys_type));
}
