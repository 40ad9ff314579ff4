#include "progress_text.h"

#include <QCoreApplication>

namespace {

struct PhaseWord {
    PhaseName name;
    const char *text; // context "Gui"
};
const PhaseWord kPhaseWords[] = {
    {PhaseName::Backup, QT_TRANSLATE_NOOP("Gui", "backup")},
    {PhaseName::Write, QT_TRANSLATE_NOOP("Gui", "write")},
    {PhaseName::Verify, QT_TRANSLATE_NOOP("Gui", "verify")},
    {PhaseName::Erase, QT_TRANSLATE_NOOP("Gui", "erase")},
};

} // namespace

QString duration_text(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
    return QString::asprintf("%lld:%02lld", m, s);
}

QString phase_label(const PhaseReport &report)
{
    if (report.step < 1 || report.steps < report.step)
        return QString();
    for (const PhaseWord &w : kPhaseWords) {
        if (w.name == report.name)
            return QStringLiteral("%1 %2/%3")
                .arg(QCoreApplication::translate("Gui", w.text))
                .arg(report.step)
                .arg(report.steps);
    }
    return QString();
}

void ProgressText::start(Kind k, qint64 now_ms)
{
    kind = k;
    started_ms = now_ms;
    current = PhaseReport();
}

void ProgressText::phase(const PhaseReport &report, qint64 now_ms)
{
    if (report.step != current.step || report.name != current.name)
        started_ms = now_ms;
    current = report;
}

void ProgressText::shown(int *value, int *max) const
{
    if (!in_phase())
        return;
    // The whole run done is its last phase done, whatever that phase's last report said.
    const bool done = *max > 0 && *value >= *max;
    *value = done ? current.max : current.value;
    *max = current.max;
}

QString ProgressText::figures(int value, int max, qint64 elapsed_ms) const
{
    // Nothing to move is done as soon as it starts.
    const int percent = max > 0 ? int(qint64(value) * 100 / max) : 100;
    const QString pct = QString::number(percent) + QLatin1Char('%');
    // Nothing moved yet, no time passed, or done: a speed would say nothing.
    if (value <= 0 || elapsed_ms <= 0 || value >= max)
        return pct;
    const double bytes_per_ms = double(value) / double(elapsed_ms);
    const qint64 left_s = qint64(double(max - value) / bytes_per_ms / 1000.0 + 0.5);
    return QCoreApplication::translate("Gui", "%1 · %2 KiB/s · %3 left")
        .arg(pct)
        .arg(bytes_per_ms * 1000.0 / 1024.0, 0, 'f', 1)
        .arg(duration_text(left_s));
}

QString ProgressText::text(int value, int max, qint64 now_ms) const
{
    const qint64 elapsed_ms = now_ms - started_ms;
    if (kind == Kind::Erase)
        return QCoreApplication::translate("Gui", "%1 elapsed").arg(duration_text(elapsed_ms / 1000));
    shown(&value, &max);
    const QString numbers = figures(value, max, elapsed_ms);
    const QString label = in_phase() ? phase_label(current) : QString();
    if (label.isEmpty())
        return numbers;
    return label + QStringLiteral(" · ") + numbers;
}
