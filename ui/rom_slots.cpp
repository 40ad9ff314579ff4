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
#include <QMessageBox>
#include <QPushButton>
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
    // An existing name is asked about below, once the suffix rule has named the file.
    file_path = QFileDialog::getSaveFileName(this, tr("Save ROM to..."), start, filters, &filter,
                                             QFileDialog::DontConfirmOverwrite);
    remember_dir();
    if (file_path.isEmpty())
        return;
    // Cart Info's header tells a Color game: a bare name gets the suffix its proposed name has.
    file_path = with_dump_suffix(file_path, proposed_rom_name.endsWith(QLatin1String(".wsc")));
    const ExistingFile answer = ask_about_existing(file_path);
    if (answer == ExistingFile::Keep)
        return;

    ReadFlashThread *worker = read_flash_thread;
    if (!attach_open_port(worker, worker->port))
        return;
    // A name taken when the user was asked may be replaced; one taken only later, while the
    // run reads, never is.
    worker->compare = answer == ExistingFile::Compare;
    open_output(worker->compare                     ? AtomicOutput::Mode::Beside
                : answer == ExistingFile::Replace ? AtomicOutput::Mode::Replace
                                                  : AtomicOutput::Mode::New,
                worker->output, worker->file);
    if (worker->compare) {
        pending_causes[kResultDumpDiffers] = tr("Clean the cartridge contacts and dump again to see which is right. "
                                                "To replace %1, answer Yes when Read ROM asks about it.")
                                                 .arg(safe_text(file_path));
        pending_causes[kResultFileRead] = tr("Only a file that can be read and is no larger than a cartridge can be "
                                             "compared with. To replace it, answer Yes when Read ROM asks about it.");
    }
    worker->profile = settings->profile();
    worker->dat_dirs = QStringList{console->lists_folder};

    setEnabledButtons(false);
    worker->start(QThread::NormalPriority);
    console->print_line(tr("Reading data from ROM to file:") + QLatin1Char('\n') + safe_text(file_path));
}

Gui::ExistingFile Gui::ask_about_existing(const QString &path)
{
    if (!name_taken(path))
        return ExistingFile::Free;
    // Comparing is the default: of the three it is the one that changes nothing on disk.
    QMessageBox box(QMessageBox::Question, tr("Replace file?"),
                    tr("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Yes | QMessageBox::No, this);
    QPushButton *compare = box.addButton(tr("Compare with it"), QMessageBox::AcceptRole);
    box.setDefaultButton(compare);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    if (box.clickedButton() == compare)
        return ExistingFile::Compare;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? ExistingFile::Replace : ExistingFile::Keep;
}
