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
// needed. What the file held stays: it is opened for appending only, and never replaced. A
// name taken by anything but a regular file is left alone. False with *why on failure.
bool append_run_log(const QString &folder, const QDate &day, const QByteArray &text, QString *why);

// Deletes the logs of `folder` older than kRunLogDays days before `today`; other files stay.
// Returns how many were deleted.
int prune_run_logs(const QString &folder, const QDate &today);

#endif
