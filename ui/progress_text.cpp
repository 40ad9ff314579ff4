#include "progress_text.h"

#include <QCoreApplication>

QString duration_text(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QString::asprintf("%lld:%02lld:%02lld", h, m, s);
    return QString::asprintf("%lld:%02lld", m, s);
}

void ProgressText::start(Kind k, qint64 now_ms)
{
    kind = k;
    started_ms = now_ms;
}

QString ProgressText::text(int value, int max, qint64 now_ms) const
{
    const qint64 elapsed_ms = now_ms - started_ms;
    if (kind == Kind::Erase)
        return QCoreApplication::translate("Gui", "%1 elapsed").arg(duration_text(elapsed_ms / 1000));
    const int percent = max > 0 ? int(qint64(value) * 100 / max) : 0;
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
