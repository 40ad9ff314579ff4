#ifndef QUORIN_PROGRESS_TEXT_H
#define QUORIN_PROGRESS_TEXT_H

#include "transfer_hooks.h"

#include <QString>
#include <QtGlobal>

// The text on the progress bar. A transfer shows percent, speed and time left; the
// erase, whose progress is only a clock, shows the time elapsed. Progress units are
// bytes moved (sectors erased, for a sector erase). A run of several phases (program +
// read-back; backup, write, read-back; sector erase, write, read-back)
// names the phase it is in ("verify 2/2") and gives that phase's own percent, speed and
// time left: each phase starts its own clock.
// Times are passed in (milliseconds of any monotonic clock), so tests need no waiting.
class ProgressText
{
public:
    enum class Kind { Transfer, Erase };

    // A new run: no phase yet.
    void start(Kind kind, qint64 now_ms);
    // A report of a phase; a step other than the last one starts the phase's clock.
    void phase(const PhaseReport &report, qint64 now_ms);
    // The text for a report of (value, max); inside a phase, the phase's own progress is
    // shown instead, and (value, max) is only the whole run's.
    QString text(int value, int max, qint64 now_ms) const;
    // Inside a phase: its own progress (all of it once the whole run is done); else (value,
    // max) as given.
    void shown(int *value, int *max) const;
    bool in_phase() const { return current.step > 0; }

private:
    QString figures(int value, int max, qint64 elapsed_ms) const;

    Kind kind = Kind::Transfer;
    qint64 started_ms = 0;
    PhaseReport current;
};

// "verify 2/2" for a phase report; empty for none (never "0/0").
QString phase_label(const PhaseReport &report);

// "m:ss" (or "h:mm:ss" from an hour on).
QString duration_text(qint64 seconds);

#endif
