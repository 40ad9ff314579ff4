#ifndef QUORIN_CLI_OUTPUT_H
#define QUORIN_CLI_OUTPUT_H

#include "atomic_output.h"
#include "provenance.h"
#include "run_log.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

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
    // Opens the day's log in `folder` now, before anything changes; finish() appends the run
    // to it. One that cannot be opened is said at the end and changes nothing.
    void set_log_folder(const QString &folder);
    // Creates the --report file's temporary file now, so that a place where it cannot be
    // written refuses the run before the cartridge is touched. False with *why.
    bool prepare_report(AtomicOutput::Mode mode, QString *why);

private:
    // The provenance, the run's lines and its error; for the log also the working folder.
    QStringList report_lines(bool with_folder = false) const;

    QString command_;
    bool json_;
    bool quiet_;
    QString report_path_;
    Provenance provenance_;
    QString working_folder_; // where the run started
    std::unique_ptr<AtomicOutput> report_;
    RunLogFile log_;
    QString log_problem_; // why the log could not be opened; empty when it is open or unused
    bool log_wanted_ = false;
    QStringList lines_;
    QString error_;
    QJsonObject object_;
};

// After a write to stdout or stderr: a stream that takes no more (a closed pipe, a full disk)
// stops the run as a stop signal does, and finish() then ends it as a failure. `ok` is
// whether the write and its flush succeeded; errno is read when not.
void check_written(FILE *stream, bool ok);

// The JSON object of a usage error (--json): the provenance, the command as far as it was
// understood, exit code 1 and the error line. Printed on stdout.
void print_usage_json(const Provenance &provenance, const QString &command, const QString &error);

#endif
