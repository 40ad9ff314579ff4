// Read ROM: dump the cartridge ROM into a .ws/.wsc file on the ReadFlashThread.
#include "gui.h"
#include "safe_text.h"

#include "abstract_port.h"
#include "atomic_output.h"
#include "cart_profile.h"
#include "console.h"
#include "known_dumps.h"
#include "operation_checks.h"
#include "read_flash_thread.h"
#include "result_codes.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <cstdio>

void Gui::read_flash()
{
    if (print_refusal(check_rom_profile(settings->profile())))
        return;

    // After Cart Info the dialog proposes the header's name, with the filter of its suffix.
    const QString filters = tr("WSC Rom Dumps (*.wsc);;WS Rom Dumps (*.ws)");
    QString start = last_dir;
    QString filter = filters.section(QLatin1String(";;"), 0, 0);
    if (!proposed_rom_name.isEmpty()) {
        start = QDir(last_dir).filePath(proposed_rom_name);
        if (!proposed_rom_name.endsWith(QLatin1String(".wsc")))
            filter = filters.section(QLatin1String(";;"), 1, 1);
    }
    file_path = QFileDialog::getSaveFileName(this, tr("Save ROM to..."), start, filters, &filter);
    remember_dir();
    if (file_path.isEmpty())
        return;

    ReadFlashThread *worker = read_flash_thread;
    if (!attach_open_port(worker, worker->port))
        return;

    // Cart Info's header tells a Color game: a bare name gets the suffix its proposed name has.
    bool suffix_added = false;
    file_path = with_dump_suffix(file_path, proposed_rom_name.endsWith(QLatin1String(".wsc")), &suffix_added);
    if (!open_output_file(suffix_added, worker->port, worker->output, worker->file))
        return;
    worker->profile = settings->profile();
    worker->dat_dirs = QStringList{console->lists_folder};

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Reading data from ROM to file:") + QLatin1Char('\n') + safe_text(file_path));
}
