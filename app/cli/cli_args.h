#ifndef QUORIN_CLI_ARGS_H
#define QUORIN_CLI_ARGS_H

#include <QString>
#include <QStringList>

class CliOutput;
class ProgressPrinter;

// What the command line asked for, once parsed.
struct CliArgs {
    QString command; // "save read", "dump", …
    QString file;
    QStringList dat_dirs; // --dat, in order
    QString report_path;
    bool json = false;
    bool quiet = false;
    QString size;         // empty: the default
    QString type;         // empty: from the footer
    bool twice = false;
    bool force = false;
    bool no_backup = false;
    bool yes = false;
    bool erase = false;
    bool no_verify = false;
    QString adapter;      // --adapter: the adapter's serial; empty: not given
};

// What a subcommand gets.
struct CliContext {
    const CliArgs &args;
    CliOutput &out;
    ProgressPrinter &progress;
};

// One subcommand: its words, whether it takes FILE, the options it accepts besides the
// common ones (space-separated names), its handler and its synopsis for --help.
struct CommandRow {
    const char *words;
    bool takes_file;
    const char *options;
    int (*run)(CliContext &);
    const char *synopsis;
};
extern const CommandRow kCommands[];
extern const int kCommandCount;

// Parses `arguments` (argv as a list). Returns -1 to go on with *args and *command set,
// otherwise the exit code to end with (help and version printed: 0; a usage error
// already said on stderr: 1).
int parse_cli(const QStringList &arguments, CliArgs *args, const CommandRow **command);

#endif
