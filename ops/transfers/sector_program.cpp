#include "sector_program.h"

#include "result_codes.h"

#include <QCoreApplication>

namespace {

// The whole run on one bar: each phase spans as many units as the image has bytes, so
// the erase (whose own units are the bytes of the sectors erased) takes a third of it.
struct RunBar {
    const TransferHooks *outer;
    int64_t part;  // the image's size
    int steps;     // 3 with the read-back, else 2
    bool verify;   // program_flash then names its own two phases
};

void erase_progress(void *ctx, int value, int max)
{
    const RunBar *bar = static_cast<const RunBar *>(ctx);
    bar->outer->report_phase({1, bar->steps, PhaseName::Erase, value, max});
    // Nothing to erase is done as soon as it starts.
    const int64_t at = max > 0 ? int64_t(value) * bar->part / max : bar->part;
    bar->outer->report(int(at), int(bar->part * bar->steps));
}

void program_phase(void *ctx, const PhaseReport &r)
{
    const RunBar *bar = static_cast<const RunBar *>(ctx);
    bar->outer->report_phase({r.step + 1, r.steps + 1, r.name, r.value, r.max});
}

void program_progress(void *ctx, int value, int max)
{
    const RunBar *bar = static_cast<const RunBar *>(ctx);
    if (!bar->verify)
        bar->outer->report_phase({2, 2, PhaseName::Write, value, max});
    bar->outer->report(int(bar->part + value), int(bar->part * bar->steps));
}

} // namespace

int erase_sectors_and_program(AbstractPort *port, FILE *image, const SectorProgramTarget &target, bool verify,
                              const TransferHooks &hooks, SectorProgramRecord *record,
                              const std::function<void(const SectorEraseRecord &)> &erased)
{
    SectorProgramRecord &r = *record;
    std::fseek(image, 0, SEEK_END);
    const long size = std::ftell(image);
    std::fseek(image, 0, SEEK_SET);
    const RunBar bar{&hooks, size > 0 ? int64_t(size) : 0, verify ? 3 : 2, verify};

    TransferHooks erase_hooks;
    erase_hooks.ctx = const_cast<RunBar *>(&bar);
    erase_hooks.progress = erase_progress;
    erase_hooks.cancel = hooks.cancel;
    const int code = erase_for_image(port, image, target.capacity, target.flash_id, erase_hooks, &r.erase);
    if (code != kResultSuccess)
        return code;
    // Erasing the whole chip instead is the user's own choice, never made for them here.
    if (!r.erase.geometry.known)
        return kResultNoSectorTable;
    if (erased)
        erased(r.erase);
    // A cancel during the last sector is honoured before the first block.
    if (hooks.canceled())
        return kResultCanceled;

    r.programming = true;
    TransferHooks program_hooks;
    program_hooks.ctx = const_cast<RunBar *>(&bar);
    program_hooks.progress = program_progress;
    program_hooks.phase = program_phase;
    program_hooks.cancel = hooks.cancel;
    return program_flash(port, image, int32_t(target.capacity), target.use_alt_program, program_hooks, &r.program,
                         verify);
}

QString sectors_erased_line(const SectorEraseRecord &record, bool translated)
{
    const char *english =
        QT_TRANSLATE_NOOP("Gui", "Erased %1 sector(s) the image needs; %2 more of its area already read blank.");
    return (translated ? QCoreApplication::translate("Gui", english) : QString::fromLatin1(english))
        .arg(record.erased)
        .arg(record.already_blank);
}
