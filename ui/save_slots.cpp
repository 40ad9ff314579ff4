// Read RAM / Write RAM: copy battery-backed save memory to and from a .sav file.
#include "gui.h"

#include "abstract_port.h"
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
    if (!open_output_file(suffix_added, worker->port, worker->file))
        return;
    worker->profile = settings->profile();

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Reading data from RAM to file:") + QLatin1Char('\n') + file_path);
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

    WriteRamThread *worker = write_ram_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    worker->file = std::fopen(QFile::encodeName(file_path).constData(), "rb");
    if (!worker->file)
        pending_causes[kResultFileOpen] = file_open_cause();
    worker->profile = settings->profile();

    long size = 0;
    if (worker->file) {
        size = file_length(worker->file);
        if (size != long(worker->profile.save_size)) {
            pending_causes[kResultBadFileSize] =
                tr("The file is %1 bytes; a save of the chosen RAM SIZE is %2 bytes. Choose the matching file or "
                   "set RAM SIZE.")
                    .arg(size)
                    .arg(worker->profile.save_size);
            print_error(kResultBadFileSize);
            worker->port->close();
            std::fclose(worker->file);
            worker->file = nullptr;
            return;
        }
    }

    // Nothing is overwritten without a backup of what the save memory holds now.
    QString backup_path;
    if (worker->file) {
        QString why;
        backup_path = new_save_backup_path(&why);
        worker->backup = why.isEmpty() ? std::fopen(QFile::encodeName(backup_path).constData(), "wb") : nullptr;
        if (!worker->backup) {
            if (why.isEmpty())
                why = QString::fromLocal8Bit(std::strerror(errno));
            console->print_line(tr("Could not create the save backup %1: %2").arg(backup_path, why));
            print_error(kResultBackupFailed);
            worker->port->close();
            std::fclose(worker->file);
            worker->file = nullptr;
            return;
        }
    }
    worker->backup_path = backup_path;

    // Taken before the start: from then on the file belongs to the running worker.
    const bool file_open = worker->file != nullptr;
    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Writing data to RAM from file:") + QLatin1Char('\n') + file_path);
    // A file that did not open gets no size line; the worker reports it.
    if (file_open)
        console->print_line(tr("Save size: ") + QString::number(size) + QLatin1Char('B'));
    if (file_open)
        console->print_line(tr("Backing up the save memory first to:") + QLatin1Char('\n') + backup_path);
}

void Gui::erase_ram()
{
    console->print_line(tr("Not supported!\n") + QString::number(settings->profile().sys_type));
}
