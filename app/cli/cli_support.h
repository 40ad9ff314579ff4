#ifndef QUORIN_CLI_SUPPORT_H
#define QUORIN_CLI_SUPPORT_H

// Steps the subcommands share: the adapter's failures, the cartridge query, the checks
// before writing a file, and the dump report of a file on disk.

#include "cli_args.h"
#include "dump_digest.h"
#include "dump_report.h"
#include "known_dumps.h"
#include "operation_checks.h"
#include "save_layout.h"

#include <QString>
#include <QStringList>

#include "adapter_choice.h"
#include "atomic_output.h"

#include <QJsonArray>

#include <vector>

class USBPortWin;
struct CartInfo;

// Save types by name, as --type takes them and the JSON gives them.
struct SaveTypeName {
    const char *name;
    int32_t type;
};
extern const SaveTypeName kSaveTypeNames[];
extern const int kSaveTypeNameCount;
// "sram", "eeprom" or "none".
const char *save_type_name(int32_t type);
// The type of a --type name (sram, eeprom); -1 for any other.
int32_t save_type_named(const QString &name);

// A window text (English key, context "Gui"), translated like the window's.
QString gui_text(const char *key);

// The exit for a failed adapter step: a missing adapter is told from one that did not open,
// and from several FT232R devices none of which is chosen (listed with the way to choose).
int adapter_failure(CliContext &c, int result);
// The devices present as the JSON output lists them.
QJsonArray adapters_json(const std::vector<ListedAdapter> &present, const QByteArray &chosen);
// The cartridge query of Cart Info; false with *exit set when the adapter did not answer.
bool query_cartridge(CliContext &c, CartInfo *info, int *exit);
// Opens `port`; false with *exit set when it does not open.
bool open_port(CliContext &c, USBPortWin &port, int *exit);
// An operation refused before it started (exit 1): its message and hint, or `todo`.
int refuse(CliContext &c, const Refusal &refusal, const QString &todo = QString());
// Output files are never replaced unless --force: false with *exit set when `path` exists.
bool may_write(CliContext &c, const QString &path, int *exit);
// An input that cannot be used whatever the cartridge (missing, a folder, a device, a pipe):
// false with *exit set, before the adapter is asked anything.
bool input_usable(CliContext &c, const QString &path, int *exit);
// Why `path` may not be an output even with --force ("" when it may): a known-dump list the
// run loads (or a new one it would load next time), the day's log, a file in the save
// backups folder, the demo state.
QString read_file_problem(const CliArgs &args, const QString &path);
// Why `path` may not be written as an output ("" when it may): not a regular file, or an
// existing file without --force.
QString output_problem(const CliArgs &args, const QString &path);
// How an output is put in place: over what has its name only with --force.
AtomicOutput::Mode output_mode(const CliArgs &args);
// The failure of an output's commit: the name taken meanwhile (where the data is kept), or
// the system's reason, then `untouched`. Exit code kExitFile.
int output_failure(CliContext &c, const AtomicOutput &output, const QString &untouched);
// Why the --report file may not be written ("" when it may): as any output, and never the
// run's own input or output.
QString report_problem(const CliArgs &args);
// The bank order named on the command line ("adapter" or "emulator", any case); false for
// another name. An empty name is the adapter's order.
bool save_layout_named(const QString &name, SaveLayout *layout);
// Its name as the command line and the JSON give it.
QString save_layout_name(SaveLayout layout);
// The lists folder (the window's choice, else the default) and every --dat folder.
QStringList known_dump_dirs(const CliArgs &args);

// The run's lists from known_dump_dirs: loaded at the first call and kept for the rest of the
// run (a dump weighs its data and then its written file against the same lists). Ctrl-C stops
// the loading; the lists then say stopped().
const KnownDumps &run_lists(const CliArgs &args);
// The stop of the loading, as a failure: exit kExitInterrupted with `untouched` said.
int lists_stopped(CliContext &c, const QString &untouched);

// The report of `path` as check gives it; facts.size is -1 and *error set when unreadable.
DumpReport file_report(const QString &path, DumpKind kind, const KnownDumps &lists, QString *error);
// The report of a file read whole at check time.
DumpReport bytes_report(const QByteArray &bytes, DumpKind kind, const KnownDumps &lists);
// Size, hashes, checksum, mirroring and list match into the JSON object.
void put_facts(CliOutput &out, const DumpReport &report);
// Elapsed time and speed into the JSON object.
void put_timing(CliOutput &out, qint64 elapsed_ms, qint64 bytes);

#endif
