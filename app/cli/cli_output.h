#ifndef QUORIN_CLI_OUTPUT_H
#define QUORIN_CLI_OUTPUT_H

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Everything a run tells: text lines on stdout (none with --json or --quiet), one error
// line on stderr, the --report file and the one --json object, written at the end.
class CliOutput
{
public:
    CliOutput(const QString &command, bool json, bool quiet, const QString &report_path);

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
    // Writes the report file and the JSON object; the exit code (kExitFile when the report
    // could not be written).
    int finish(int exit);

private:
    QString command_;
    bool json_;
    bool quiet_;
    QString report_path_;
    QStringList lines_;
    QString error_;
    QJsonObject object_;
};

#endif
