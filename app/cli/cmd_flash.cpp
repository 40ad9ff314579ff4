// erase and program: the flash cartridge.
#include "cli_output.h"
#include "cli_support.h"
#include "cli_commands.h"
#include "adapter_session.h"
#include "exit_codes.h"
#include "flash_probe.h"
#include "image_check.h"
#include "input_file.h"
#include "operation_checks.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "result_codes.h"
#include "run_outcome.h"
#include "run_report.h"
#include "sector_erase.h"
#include "sector_program.h"
#include "transfers.h"
#include "usb_port.h"
#include "worker_support.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The identification sequence on a port of its own; false with *exit when nothing answered.
bool probe(CliContext &c, FlashProbe *out, int *exit)
{
    // The port lives for this call only; the erase and the programming each make their own
    // afterwards.
    USBPortWin port;
    *out = probe_flash(&port, false);
    // *out is filled on failure too, so callers use it only after true.
    if (out->result == kResultSuccess)
        return true;
    *exit = adapter_failure(c, out->result);
    return false;
}

// On a terminal the user answers; elsewhere only --yes lets the erase go ahead.
bool confirmed(CliContext &c, const FlashModel &model, int *exit)
{
    if (c.args.yes)
        return true;
    // Without a terminal, whatever is piped into stdin could pass for an answer, so the erase is
    // refused instead of reading it.
    if (!isatty(STDIN_FILENO)) {
        *exit = c.out.fail(kExitUsage, QStringLiteral("erase asks for confirmation and there is no terminal to ask"),
                           QStringLiteral("pass --yes to erase without asking"));
        return false;
    }
    const QString name = model.name ? QString::fromLatin1(model.name) : gui_text("unrecognised");
    std::fprintf(stderr, "%s [y/N] ",
                 qPrintable(gui_text("Erase the whole %1 flash chip? Everything on it is lost.\nAn erase typically "
                                     "takes about %2 seconds and cannot be stopped once started.")
                                .arg(name)
                                .arg(model.erase_seconds)));
    std::fflush(stderr);
    char answer[16] = {};
    // Only the first character counts: "y" and "Yes" go ahead, while an empty line, end of input
    // or anything else declines.
    if (!std::fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y')) {
        *exit = c.out.fail(kExitUsage, QStringLiteral("erase not confirmed"), QStringLiteral("nothing was changed"));
        return false;
    }
    return true;
}

// The chip erase; Ctrl-C meanwhile only says it cannot be cancelled.
int erase_chip(CliContext &c, const FlashModel &model, int *exit)
{
    USBPortWin port;
    // open_port has already set *exit; the code returned only tells the caller that no erase took
    // place.
    if (!open_port(c, port, exit))
        return kResultDeviceOpen;
    c.out.say(gui_text("Erasing flash cartridge, please wait......"));
    if (model.erase_seconds > 0)
        c.out.say(QStringLiteral("An erase takes about %1 s and cannot be cancelled.").arg(model.erase_seconds));
    // No return lies between setting and clearing this flag, so a failed erase clears it as well.
    set_erase_running(true);
    c.progress.start(QStringLiteral("erase"), ProgressText::Kind::Erase);
    // No interrupt flag is handed over, unlike in run_program, so the hooks give Ctrl-C no way to
    // stop the erase.
    const int code = erase_flash_chip(&port, c.progress.hooks(nullptr));
    c.progress.finish();
    set_erase_running(false);
    port.close();
    if (code != kResultSuccess)
        *exit = adapter_failure(c, code);
    return code;
}

// The end of a programming run: its report, and the exit. `erased`: an erase came first.
int finish_program(CliContext &c, int code, const TransferRecord &record, int file_errno, qint64 elapsed, qint64 size,
                   bool erased)
{
    c.out.say(write_report_lines(code, record, elapsed, size));
    c.out.set(QStringLiteral("verified"), record.verified);
    c.out.set(QStringLiteral("retries"), record.retries);
    if (record.mismatch.found)
        c.out.set(QStringLiteral("mismatch_offset"), double(record.mismatch.offset));
    if (code != kResultSuccess) {
        if (code == kResultDeviceOpen)
            return adapter_failure(c, code);
        QString detail = file_errno ? QString::fromLocal8Bit(std::strerror(file_errno)) : QString();
        SaveWriteOutcome outcome =
            program_outcome(code, record, c.args.file, size, QString::fromLatin1(cli_program_name()));
        // After an erase, "nothing was written" would hide that the chip is now blank.
        if (erased && !record.cartridge_changed)
            outcome.state = gui_text("The flash chip is erased and blank; nothing was programmed.");
        if (!outcome.state.isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral(". ")) + outcome.state;
        if (outcome.todo.isEmpty())
            return c.out.fail_result(code, detail);
        const bool link = code == kResultDeviceTransfer || code == kResultTimeout || code == kResultFailure;
        return c.out.fail_result(code, detail,
                                 link ? QStringLiteral("check the cable and the cartridge contacts, then ") + outcome.todo
                                      : outcome.todo);
    }
    put_timing(c.out, elapsed, size);
    return kExitOk;
}

// The programming's opening lines: the file and what its footer says.
void say_image(CliContext &c, const QString &image_check)
{
    c.out.set(QStringLiteral("file"), c.args.file);
    c.out.say(gui_text("Write flash from file:") + QLatin1Char(' ') + c.args.file);
    if (!image_check.isEmpty())
        c.out.say(image_check);
}

// program --erase: only the sectors the image needs are erased, and the image is programmed
// on the same port (erase_sectors_and_program). Returns kResultNoSectorTable with *problem,
// nothing changed or said, when the chip does not describe its sectors (the caller erases
// the whole chip); otherwise the run is over and *exit says how it ended. The caller
// closes `image`.
int program_by_sectors(CliContext &c, const FlashModel &model, uint32_t flash_id, const InputFile &image,
                       const char **problem, int *exit)
{
    const QString image_check = image_checksum_text(image.file);
    std::fseek(image.file, 0, SEEK_SET);
    USBPortWin port;
    if (!open_port(c, port, exit))
        return kResultDeviceOpen;
    SectorProgramRecord record;
    const SectorProgramTarget target{uint32_t(model.capacity), flash_id, model.command == ProgramCommand::Alt};
    QElapsedTimer clock;
    // One run of three phases (erase, write, verify), named on the progress line.
    c.progress.start(QStringLiteral("program"), ProgressText::Kind::Transfer);
    const int code = erase_sectors_and_program(
        &port, image.file, target, !c.args.no_verify, c.progress.hooks(interrupt_flag()), &record,
        [&](const SectorEraseRecord &erased) {
            c.progress.finish();
            c.out.say(sectors_erased_line(erased));
            say_image(c, image_check);
            c.progress.start(QStringLiteral("program"), ProgressText::Kind::Transfer);
            clock.start();
        });
    const int file_errno = file_error_reason(code, image.file);
    const qint64 elapsed = record.programming ? clock.elapsed() : 0;
    c.progress.finish();
    port.close();
    if (code == kResultNoSectorTable) {
        *problem = record.erase.geometry.problem;
        return code;
    }
    if (record.erase.geometry.known)
        c.out.set(QStringLiteral("erased_sectors"), record.erase.erased);
    if (record.programming) {
        TransferRecord programmed = record.program;
        programmed.retries = record.retries();
        *exit = finish_program(c, code, programmed, file_errno, elapsed, image.size, true);
        return code;
    }
    if (record.erase.failure == SectorFailure::None) {
        // A stop during the erase is honoured once it has ended: nothing is programmed.
        *exit = c.out.fail_result(kResultCanceled,
                                  gui_text("The flash chip is erased and blank; nothing was programmed."),
                                  QStringLiteral("program it with '%1 program %2'")
                                      .arg(QLatin1String(cli_program_name()), c.args.file));
        return code;
    }
    const QString again = QStringLiteral("erase the whole chip with `%1 erase`, or run the same command again")
                              .arg(QLatin1String(cli_program_name()));
    const bool link = code == kResultDeviceTransfer || code == kResultTimeout;
    *exit = c.out.fail_result(code, sector_erase_state(code, record.erase),
                              link ? QStringLiteral("check the cable and the cartridge contacts, then ") + again : again);
    return code;
}

} // namespace

int run_erase(CliContext &c)
{
    int exit = kExitOk;
    FlashProbe probed;
    if (!probe(c, &probed, &exit))
        return exit;
    // An unrecognised chip is only warned about; the erase is still sent, as the window does.
    const FlashModel &model = find_flash_model(probed.flash_id());
    if (!model.erase_accepts)
        c.out.say(gui_text("Can not fount a flash cart!"));
    if (!confirmed(c, model, &exit))
        return exit;
    if (interrupted())
        return c.out.fail_result(kResultCanceled, gui_text("Nothing was written to the cartridge."));
    if (erase_chip(c, model, &exit) != kResultSuccess)
        return exit;
    c.out.say(gui_text(">Erase flash OK."));
    return kExitOk;
}

int run_program(CliContext &c)
{
    int exit = kExitOk;
    // What can be told without the adapter is told first (a missing file, a device).
    if (!input_usable(c, c.args.file, &exit))
        return exit;
    FlashProbe probed;
    if (!probe(c, &probed, &exit))
        return exit;
    // Every check comes before the erase: a typo in the name must not cost the cartridge.
    const Refusal target = c.args.erase ? check_program_after_erase(probed) : plan_flash_write(probed).refusal;
    if (target.refused())
        return refuse(c, target,
                      probed.blank() || c.args.erase ? QString()
                                                     : QStringLiteral("pass --erase to erase it before programming"));
    const FlashModel &chip = find_flash_model(probed.flash_id());
    InputFile image = open_flash_image(c.args.file, chip);
    if (!image.ok())
        return c.out.fail(kExitFile, image.problem, QStringLiteral("nothing was changed on the cartridge"));
    // A stop that came during the checks ends the run before anything changes.
    if (interrupted()) {
        image.close();
        return c.out.fail_result(kResultCanceled, gui_text("Nothing was written to the cartridge."));
    }
    if (c.args.erase) {
        const char *problem = "";
        const int by_sectors = program_by_sectors(c, chip, probed.flash_id(), image, &problem, &exit);
        if (by_sectors != kResultNoSectorTable) {
            image.close();
            return exit;
        }
        c.out.say(QStringLiteral("Erasing the whole chip, not only the image's sectors: %1.").arg(QLatin1String(problem)));
        if (erase_chip(c, chip, &exit) != kResultSuccess || !probe(c, &probed, &exit)) {
            image.close();
            return exit;
        }
        // A stop during the erase is honoured now that it has ended: nothing is programmed.
        if (interrupted()) {
            image.close();
            return c.out.fail_result(kResultCanceled,
                                     probed.blank() ? gui_text("The flash chip is erased and blank; nothing was "
                                                               "programmed.")
                                                    : gui_text("The erase ended but the chip does not read blank; "
                                                               "nothing was programmed."),
                                     QStringLiteral("program it with '%1 program %2'%3")
                                         .arg(QLatin1String(cli_program_name()), c.args.file,
                                              probed.blank() ? QString() : QStringLiteral(" --erase")));
        }
    }
    const FlashWritePlan plan = plan_flash_write(probed);
    if (plan.refusal.refused()) {
        image.close();
        return refuse(c, plan.refusal);
    }
    const FlashModel &model = *plan.model;
    FILE *file = image.file;
    const qint64 size = image.size;
    const QString image_check = image_checksum_text(file);
    std::fseek(file, 0, SEEK_SET);
    USBPortWin port;
    if (!open_port(c, port, &exit)) {
        std::fclose(file);
        return exit;
    }
    say_image(c, image_check);
    TransferRecord record;
    c.progress.start(QStringLiteral("program"), ProgressText::Kind::Transfer);
    QElapsedTimer clock;
    clock.start();
    const int code = program_flash(&port, file, model.capacity, model.command == ProgramCommand::Alt,
                                   c.progress.hooks(interrupt_flag()), &record, !c.args.no_verify);
    const int file_errno = file_error_reason(code, file);
    const qint64 elapsed = clock.elapsed();
    c.progress.finish();
    port.close();
    std::fclose(file);
    return finish_program(c, code, record, file_errno, elapsed, size, c.args.erase);
}
