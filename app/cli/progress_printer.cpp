#include "progress_printer.h"

#include "cli_output.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 kBarIntervalMs = 100;   // at most ten redraws a second
constexpr qint64 kLineIntervalMs = 1000; // a plain line a second in a log
constexpr int kBarWidth = 24;

QString kib(qint64 bytes) { return QString::number(double(bytes) / 1024.0, 'f', 0); }

} // namespace

ProgressPrinter::Mode ProgressPrinter::mode_for_stderr(bool quiet)
{
    if (quiet)
        return Mode::Off;
    return isatty(STDERR_FILENO) ? Mode::Bar : Mode::Lines;
}

void ProgressPrinter::start(const QString &label, ProgressText::Kind kind)
{
    label_ = label;
    kind_ = kind;
    clock_.start();
    text_.start(kind, 0);
    last_ms_ = -1;
    last_len_ = 0;
    last_value_ = -1;
    last_max_ = -1;
    drawn_ = false;
    phase_step_ = 0;
    phase_changed_ = false;
}

TransferHooks ProgressPrinter::hooks(const std::atomic<bool> *cancel)
{
    TransferHooks h;
    h.ctx = this;
    h.progress = [](void *ctx, int value, int max) { static_cast<ProgressPrinter *>(ctx)->update(value, max); };
    h.phase = [](void *ctx, const PhaseReport &r) { static_cast<ProgressPrinter *>(ctx)->phase(r); };
    h.cancel = cancel;
    return h;
}

void ProgressPrinter::phase(const PhaseReport &report)
{
    if (mode_ == Mode::Off)
        return;
    text_.phase(report, clock_.elapsed());
    if (report.step != phase_step_)
        phase_changed_ = true;
    phase_step_ = report.step;
}

QString ProgressPrinter::line(int value, int max) const
{
    QString out = label_ + QStringLiteral(": ") + text_.text(value, max, clock_.elapsed());
    // The bytes of the phase under way, as its percent; none to tell when nothing is to move.
    text_.shown(&value, &max);
    if (kind_ == ProgressText::Kind::Transfer && max > 0)
        out += QStringLiteral(" · %1/%2 KiB").arg(kib(value), kib(max));
    return out;
}

void ProgressPrinter::update(int value, int max)
{
    if (mode_ == Mode::Off)
        return;
    const qint64 now = clock_.elapsed();
    const bool last = (max > 0 && value >= max) || phase_changed_;
    const qint64 interval = mode_ == Mode::Bar ? kBarIntervalMs : kLineIntervalMs;
    if (last_ms_ >= 0 && ((now - last_ms_ < interval && !last) || (value == last_value_ && max == last_max_)))
        return;
    phase_changed_ = false;
    last_ms_ = now;
    last_value_ = value;
    last_max_ = max;
    QString text = line(value, max);
    if (mode_ == Mode::Lines) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        check_written(stderr, std::fflush(stderr) == 0 && !std::ferror(stderr));
        return;
    }
    if (kind_ == ProgressText::Kind::Transfer) {
        const int filled = max > 0 ? int(qint64(value) * kBarWidth / max) : kBarWidth;
        text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'))
               + QStringLiteral("] ") + text;
    }
    const int len = text.size();
    if (len < last_len_)
        text += QString(last_len_ - len, QLatin1Char(' ')); // clears the rest of a longer line
    last_len_ = len;
    std::fprintf(stderr, "\r%s", text.toLocal8Bit().constData());
    check_written(stderr, std::fflush(stderr) == 0 && !std::ferror(stderr));
    drawn_ = true;
}

void ProgressPrinter::finish()
{
    if (mode_ == Mode::Bar && drawn_) {
        std::fputc('\n', stderr);
        check_written(stderr, std::fflush(stderr) == 0 && !std::ferror(stderr));
    }
    drawn_ = false;
}
