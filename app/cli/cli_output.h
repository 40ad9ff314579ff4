#ifndef QUORIN_CLI_OUTPUT_H
#define QUORIN_CLI_OUTPUT_H

#include "provenance.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Everything a run tells: text lines on stdout (none with --json or --quiet), one error
// line on stderr, the --report file and the one --json object, written at the end. Every
// report opens with the run's provenance (program, version, time, adapter, command line),
// and every run is added to the day's log (run_log.h).
class CliOutput
{
public:
    CliOutput(const QString &command, bool json, bool quiet, const QString &report_path,
              const Provenance &provenance);

    // The adapter the run uses (before begin()).
    void set_adapter(const AdapterIdentity &adapter) { provenance_.adapter = adapter; }
    // Prints the provenance: the first lines of the run's text.
    void begin();
    // A line of the run's text: printed and kept for the report.
    void say(const QString &line);
    void say(const QStringList &lines);
    // A field of the JSON object.
    void set(const QString &key, const QJsonValue &value);
    // One line on stderr: the cause, then what to do. Returns `exit`.
    int fail(int exit, const QString &cause, const QString &todo = QString());
    // The failure of an operation's result code: its window message, `detail`, the next step
    // (`todo`, or the result's usual one when empty).
    int fail_result(int result, const QString &detail = QString(), const QString &todo = QString());
    // Writes the report file, the JSON object and the day's log; the exit code (kExitFile
    // when the report could not be written; a log that cannot be written is said on stderr
    // and changes nothing).
    int finish(int exit);
    // Where finish() appends the run; empty: no log.
    void set_log_folder(const QString &folder) { log_folder_ = folder; }

private:
    QStringList report_lines() const;

    QString command_;
    bool json_;
    bool quiet_;
    QString report_path_;
    Provenance provenance_;
    QString log_folder_;
    QStringList lines_;
    QString error_;
    QJsonObject object_;
};

// The JSON object of a usage error (--json): the provenance, the command as far as it was
// understood, exit code 1 and the error line. Printed on stdout.
void print_usage_json(const Provenance &provenance, const QString &command, const QString &error);

#endif
