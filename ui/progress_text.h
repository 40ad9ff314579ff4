#ifndef QUORIN_PROGRESS_TEXT_H
#define QUORIN_PROGRESS_TEXT_H

#include <QString>
#include <QtGlobal>

// The text on the progress bar. A transfer shows percent, speed and time left; the
// erase, whose progress is only a clock, shows the time elapsed. Progress units are
// bytes moved, so a maximum that spans several phases (program + read-back) still
// gives the speed of the whole run and a time left that counts every phase.
// Times are passed in (milliseconds of any monotonic clock), so tests need no waiting.
class ProgressText
{
public:
    enum class Kind { Transfer, Erase };

    void start(Kind kind, qint64 now_ms);
    QString text(int value, int max, qint64 now_ms) const;

private:
    Kind kind = Kind::Transfer;
    qint64 started_ms = 0;
};

// "m:ss" (or "h:mm:ss" from an hour on).
QString duration_text(qint64 seconds);

#endif
