#ifndef QUORIN_RUN_LOG_H
#define QUORIN_RUN_LOG_H

// The daily log of runs: every run's report, with its provenance, appended to
// <AppDataLocation>/logs/quorin-YYYY-MM-DD.log by the window and the command line alike.
// Kept for kRunLogDays days; a log that cannot be written never fails a run.

#include <QByteArray>
#include <QDate>
#include <QString>

constexpr int kRunLogDays = 90; // today and the 89 days before it

// <AppDataLocation>/logs
QString run_log_folder();
// The day's file in `folder`: quorin-YYYY-MM-DD.log.
QString run_log_path(const QString &folder, const QDate &day);
// The day a file name of the log stands for; invalid for any other name.
QDate run_log_day(const QString &file_name);

// Appends `text` to the day's log in one write, creating the folder and the file when
// needed. What the file held stays: it is opened for appending only (never through a link),
// and never replaced. A name taken by anything but a regular file is left alone. A write cut
// short (a full disk) is taken back, so that no torn entry is left for the next one to be
// glued to. False with *why on failure, the system's own reason.
bool append_run_log(const QString &folder, const QDate &day, const QByteArray &text, QString *why);

// The day's log opened when a run starts, so that a log that cannot be written is known
// before anything changes; the entry is appended at the end as above.
class RunLogFile
{
public:
    RunLogFile() = default;
    ~RunLogFile();
    RunLogFile(const RunLogFile &) = delete;
    RunLogFile &operator=(const RunLogFile &) = delete;
    bool open(const QString &folder, const QDate &day, QString *why);
    bool is_open() const { return fd_ >= 0; }
    const QString &path() const { return path_; }
    bool append(const QByteArray &text, QString *why);

private:
    int fd_ = -1;
    QString path_;
};

// Deletes the logs of `folder` older than kRunLogDays days before `today`; other files stay.
// Returns how many were deleted.
int prune_run_logs(const QString &folder, const QDate &today);

#endif
