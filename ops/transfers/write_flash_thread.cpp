#include "write_flash_thread.h"

#include "operation_checks.h"
#include "run_outcome.h"
#include "run_report.h"
#include "sector_program.h"
#include "transfers.h"
#include "worker_support.h"

#include <QCoreApplication>

namespace {

// The erase ended well, the programming did not change the chip.
QString erased_not_programmed_line(const SectorProgramRecord &r)
{
    return QCoreApplication::translate("Gui", "The %1 sector(s) the image needs were erased; nothing was programmed.")
        .arg(r.erase.erased);
}

// A run with a sector erase that stopped before anything was programmed: where the chip
// stands and the way on. The chip without a sector table has its result's message and cause.
QStringList unprogrammed_lines(int code, const SectorProgramRecord &r)
{
    QStringList lines;
    if (code == kResultNoSectorTable)
        return lines;
    if (r.erase.failure == SectorFailure::None) {
        lines << erased_not_programmed_line(r);
    } else {
        lines << sector_erase_state(code, r.erase, true)
              << QCoreApplication::translate("Gui", "To write the image, use Write FLASH again (it erases the sectors "
                                                    "still needed), or Erase FLASH and then Write FLASH.");
    }
    const QString retried = retries_line(r.retries(), code);
    if (!retried.isEmpty())
        lines << retried;
    return lines;
}

} // namespace

void WriteFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteFlashThread::run()
{
    TransferRecord record;
    SectorProgramRecord sectors;
    long bytes = 0;
    run_file_worker(
        this, file,
        [&] {
            bytes = file_length(file);
            if (!erase_sectors)
                return program_flash(port, file, flash_size, use_alt_program, phased_worker_hooks(this), &record,
                                     verify);
            const SectorProgramTarget target{uint32_t(flash_size), flash_id, use_alt_program};
            const int code = erase_sectors_and_program(
                port, file, target, verify, phased_worker_hooks(this), &sectors,
                [this](const SectorEraseRecord &erased) { emit stage({sectors_erased_line(erased, true)}); });
            record = sectors.program;
            record.retries = sectors.retries();
            return code;
        },
        [&](int code, qint64 elapsed, QStringList *lines) {
            if (erase_sectors && !sectors.programming) {
                *lines = unprogrammed_lines(code, sectors);
                return code;
            }
            *lines = write_report_lines(code, record, elapsed, bytes);
            const QString outcome = program_outcome_line(code, record);
            if (!outcome.isEmpty())
                *lines << outcome;
            else if (erase_sectors && code != kResultSuccess && !record.cartridge_changed)
                *lines << erased_not_programmed_line(sectors);
            return code;
        });
}
