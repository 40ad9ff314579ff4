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
    QString output;       // the second file of a command that takes IN and OUT
    QStringList dat_dirs; // --dat, in order
    QString report_path;
    bool json = false;
    bool quiet = false;
    QString size;         // empty: the default
    QString type;         // empty: from the footer
    QString layout;       // --layout: empty for the default (adapter)
    QString to;           // --to of save convert
    bool twice = false;
    bool force = false;
    bool no_backup = false;
    bool yes = false;
    bool erase = false;
    bool no_verify = false;
    QString lang; // --lang: ja, zh, en, or empty
    // A usage error as said on stderr (without the program's name), for --json.
    QString usage_error;
    QString adapter;      // --adapter: the adapter's serial; empty: not given
};

// What a subcommand gets.
struct CliContext {
    const CliArgs &args;
    CliOutput &out;
    ProgressPrinter &progress;
};

// One subcommand: its words, the files it takes (0; 1: FILE; 2: IN OUT), whether it talks
// to an adapter, the options it accepts besides the common ones (space-separated names), its
// handler and its synopsis for --help.
struct CommandRow {
    const char *words;
    int files;
    bool uses_adapter;
    const char *options;
    int (*run)(CliContext &);
    const char *synopsis;
};
extern const CommandRow kCommands[];
extern const int kCommandCount;

// Parses `arguments` (argv as a list). Returns -1 to go on with *args and *command set,
// otherwise the exit code to end with (help and version printed: 0; a usage error
// already said on stderr: 1, with args->usage_error and args->json set).
int parse_cli(const QStringList &arguments, CliArgs *args, const CommandRow **command);

#endif
