#ifndef QUORIN_CLI_PROGRESS_PRINTER_H
#define QUORIN_CLI_PROGRESS_PRINTER_H

#include "progress_text.h"
#include "transfer_hooks.h"

#include <QElapsedTimer>
#include <QString>

// Progress of a transfer on stderr: on a terminal a bar redrawn in place at most ten
// times a second; otherwise one plain line about every second; nothing when off.
class ProgressPrinter
{
public:
    enum class Mode { Off, Bar, Lines };
    static Mode mode_for_stderr(bool quiet);

    explicit ProgressPrinter(Mode mode) : mode_(mode) {}
    // A new phase: `label` names it; an erase shows the time elapsed instead of bytes.
    void start(const QString &label, ProgressText::Kind kind);
    // Hooks that report here and cancel through `cancel`.
    TransferHooks hooks(const std::atomic<bool> *cancel);
    void update(int value, int max);
    // A phase's own progress, reported just before the same report on update().
    void phase(const PhaseReport &report);
    // Ends the bar's line (call once the phase is over).
    void finish();

private:
    QString line(int value, int max) const;

    Mode mode_;
    QString label_;
    ProgressText::Kind kind_ = ProgressText::Kind::Transfer;
    ProgressText text_;
    QElapsedTimer clock_;
    qint64 last_ms_ = -1;
    int last_len_ = 0;
    int last_value_ = -1; // a repeated report is not printed twice
    int last_max_ = -1;
    bool drawn_ = false;
    int phase_step_ = 0;         // the phase of the last report
    bool phase_changed_ = false; // a new phase is shown at once, not after the interval
};

#endif
