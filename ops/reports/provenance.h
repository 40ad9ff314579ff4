#ifndef QUORIN_PROVENANCE_H
#define QUORIN_PROVENANCE_H

// What opens every report: which program made it, when, with which adapter, and (for the
// command line) from which command. A report found later in a folder or a bug report must
// say where it came from.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct DeviceInfo;

// The adapter a run used. `opened` false: none (not plugged in, or the run needs none).
struct AdapterIdentity {
    bool opened = false;
    QString serial;   // as the driver lists it; empty when unknown
    QString firmware; // "01.23"; empty when not read
};

struct Provenance {
    QString program; // "quorin-cli", "quorin-demo", …
    QString version; // the project's version
    QDateTime time;  // when the run started, local time
    AdapterIdentity adapter;
    QStringList arguments; // the command line as given (argv); empty for the window
};

// The version of these programs ("3.2").
QString program_version();

// A provenance for `program` started now, no adapter yet.
Provenance provenance_now(const QString &program, const QStringList &arguments = QStringList());

// "2026-12-16T12:24:04+01:00": ISO 8601 with the offset of `time` from UTC, never "Z", so
// that a report says which clock it was read from.
QString iso_time_with_offset(const QDateTime &time);

// The arguments as a shell would take them back: each one that holds anything but letters,
// digits and -_./=:,+@% is put in single quotes (an empty one is ''), and one that holds a
// control character in $'…' with escapes (\n, \t, \xHH), so that it stays on its line.
QString quoted_command_line(const QStringList &arguments);

// "01.23" from the device information.
QString firmware_text(const DeviceInfo &info);

// The opening lines of a report, translated (context "Gui").
QStringList provenance_lines(const Provenance &p);
// "Working folder: …", native separators, made safe to print.
QString working_folder_line(const QString &folder);
// The line that names the adapter alone ("Adapter: serial …, firmware …" or "no adapter").
QString adapter_line(const AdapterIdentity &adapter);

// The same as JSON fields: program, version, time, adapter ({serial, firmware}, or null
// when none was opened) and, when there are arguments, command_line.
void put_provenance(QJsonObject &object, const Provenance &p);

#endif
