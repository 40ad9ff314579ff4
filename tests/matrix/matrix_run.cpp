/*
 * Runs one cell of the matrix on the emulated adapter and gathers what it left behind. run() loads
 * the cartridge, prepares the panel and files for the operation, lets arm() set the fault, then
 * clicks the button and waits if a worker started. The Outcome is filled only after that, from the
 * console, the reports, the files and the adapter. The adapter is reached through sim::adapter(),
 * so arm() and run() act on the same fault settings.
 */
#include "matrix_run.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace matrix {

namespace {

// k counts frames from 1, as script_of() lists them; None and EndlessErase ignore it.
void arm(Fault fault, int k)
{
    sim::Faults &f = sim::adapter().faults();
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Unplug:
        // With k = 3 frames 1 to 3 are answered and frame 4 is not. With k = 0 no frame can be the
        // trigger, so a byte count of zero is used.
        if (k == 0)
            f.unplug_after_bytes = 0; // gone before anything is opened
        else
            f.unplug_after_frames = k;
        break;
    case Fault::DropAck:
        f.drop_ack_at_frame = k;
        break;
    case Fault::ShortReply:
        f.short_reply_at_frame = k;
        break;
    case Fault::LateByte:
        f.late_byte_at_frame = k;
        f.late_delay_us = kLateUs;
        break;
    case Fault::CorruptReply:
        f.corrupt_reply_at_frame = k;
        break;
    case Fault::EndlessErase:
        f.endless_erase = true;
        break;
    }
}

} // namespace

Outcome run(Op op, Fault fault, int k)
{
    Outcome out;
    Session s;
    sim::EmulatedAdapter &a = sim::adapter();
    a.insert_flash(sim::kFlashChips[kChipCindra], kSaveSize);
    // Write FLASH starts without the game, since its script expects the probe to find sixteen 0xFF
    // at the end of the cartridge.
    if (op != Op::WriteFlash)
        a.load_flash(game());
    a.load_sram(old_save());

    // The directory is deleted when run() returns, so the Outcome carries the file's contents and
    // not just its path.
    QTemporaryDir dir;
    QStringList answers;
    QPushButton *button = nullptr;
    switch (op) {
    case Op::CartInfo:
        // A panel set by hand beforehand: Cart Info overwrites it unless the query fails.
        s.settings()->setRomSize(2);
        s.settings()->setSaveSize(3);
        s.settings()->setRamType(2);
        button = Access::cart_info_button(*s.gui);
        break;
    case Op::ReadRom:
        s.settings()->setRomSize(1);
        out.path = dir.filePath(QStringLiteral("dump.ws"));
        button = Access::read_rom_button(*s.gui);
        break;
    case Op::ReadRam:
        s.settings()->setSaveSize(1);
        s.settings()->setRamType(2);
        out.path = dir.filePath(QStringLiteral("backup.sav"));
        button = Access::read_ram_button(*s.gui);
        break;
    case Op::WriteRam:
        s.settings()->setSaveSize(1);
        s.settings()->setRamType(2);
        out.path = dir.filePath(QStringLiteral("restore.sav"));
        // The input must be on disk before the click, because the dialog only hands over its path.
        write_file(out.path, new_save());
        button = Access::write_ram_button(*s.gui);
        break;
    case Op::EraseFlash:
        button = Access::erase_flash_button(*s.gui);
        break;
    case Op::WriteFlash:
        out.path = dir.filePath(QStringLiteral("homebrew.ws"));
        write_file(out.path, homebrew());
        button = Access::write_flash_button(*s.gui);
        break;
    }
    if (!out.path.isEmpty())
        answers << out.path;
    arm(fault, k);
    s.mark();

    FileDialogAnswerer answerer(answers);
    // A chip the fault makes look not empty is offered the sector erase: declined, the run
    // ends at the refusal, as the cell expects.
    if (op == Op::WriteFlash)
        answerer.answer_questions_with(QMessageBox::No);
    const int64_t start = a.now_us();
    QTest::mouseClick(button, Qt::LeftButton);
    // The slot has returned: a worker runs exactly when the window went busy.
    if (s.busy())
        s.wait_result(1, 60000);
    out.elapsed_us = a.now_us() - start;

    out.console = s.appended_without_reports();
    out.raw_console = s.appended();
    out.reports = s.log.reports;
    out.backup_path = backup_path_in(out.raw_console);
    if (!out.backup_path.isEmpty()) {
        // Stays false with an empty backup when the console announced no path.
        out.backup_exists = QFileInfo::exists(out.backup_path);
        out.backup = read_file(out.backup_path);
        QFile::remove(out.backup_path); // test folder; keep it from growing over the cells
    }
    out.results = s.log.results;
    out.idle = s.idle();
    out.bar_reset = s.bar_reset();
    out.open_handles = a.open_handles();
    // Cart Info and Erase FLASH use no file, so their file fields keep the defaults.
    if (!out.path.isEmpty()) {
        out.file_open = file_is_open(out.path);
        out.file_exists = QFileInfo::exists(out.path);
        out.file = read_file(out.path);
    }
    // The two save operations report the save memory, the other four the ROM or flash.
    out.cart = (op == Op::ReadRam || op == Op::WriteRam) ? a.sram_contents() : a.rom_contents();
    out.profile = s.settings()->profile();
    out.dialogs = int(answerer.dialogs().size());
    out.unexpected_dialogs = answerer.unexpected_dialogs();
    out.popups = answerer.other_popups();
    out.log = a.frame_log();
    return out;
}

} // namespace matrix
