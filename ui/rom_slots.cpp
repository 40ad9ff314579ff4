// Read ROM: dump the cartridge ROM into a .ws/.wsc file on the ReadFlashThread.
#include "gui.h"

#include "abstract_port.h"
#include "cart_profile.h"
#include "console.h"
#include "known_dumps.h"
#include "operation_checks.h"
#include "read_flash_thread.h"
#include "result_codes.h"
#include "settings.h"

#include <QFile>
#include <QFileDialog>
#include <cstdio>

void Gui::read_flash()
{
    const Refusal refusal = check_rom_profile(settings->profile());
    if (refusal.refused()) {
        console->print_line(tr(refusal.message));
        console->print_line(tr(refusal.hint));
        return;
    }

    file_path = QFileDialog::getSaveFileName(this, tr("Save ROM to..."), last_dir,
                                             tr("WSC Rom Dumps (*.wsc);;WS Rom Dumps (*.ws)"));
    remember_dir();
    if (file_path.isEmpty())
        return;

    ReadFlashThread *worker = read_flash_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    bool suffix_added = false;
    file_path = with_dump_suffix(file_path, &suffix_added);
    if (suffix_added) {
        // The dialog asked about the name without the suffix; this one is new to the user.
        if (!may_replace(file_path)) {
            worker->port->close();
            return;
        }
    }
    // A null stream is handed over as is: the worker reports it as -2.
    worker->file = std::fopen(QFile::encodeName(file_path).constData(), "wb");
    if (!worker->file)
        pending_causes[kResultFileOpen] = file_open_cause();
    worker->profile = settings->profile();
    worker->dat_dirs = QStringList{KnownDumps::default_dir()};

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Reading data from ROM to file:") + QLatin1Char('\n') + file_path);
}
