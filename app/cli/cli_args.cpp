#include "cli_args.h"

#include "adapter_session.h"
#include "cli_commands.h"
#include "exit_codes.h"
#include "translation_choice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

const CommandRow kCommands[] = {
    {"info", false, true, "", run_info, "adapter firmware, flash model, decoded header and sizes"},
    {"dump", true, true, "size twice force", run_dump, "dump the ROM into FILE"},
    {"save read", true, true, "size type force", run_save_read, "read the save memory into FILE"},
    {"save write", true, true, "size type no-backup", run_save_write, "write FILE into the save memory"},
    {"erase", false, true, "yes", run_erase, "erase the flash cartridge"},
    {"program", true, true, "erase no-verify", run_program, "program FILE into the flash cartridge"},
    {"check", true, false, "", run_check, "the dump report of FILE, without an adapter"},
    {"list", false, false, "", run_list, "the adapters present, with their serial numbers"},
};
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

namespace {

// Accepted by every subcommand.
const char *const kCommonOptions[] = {"dat", "report", "json", "quiet", "force", "lang"};

// Options that take a value: name, value name, help.
struct OptionRow {
    const char *name;
    const char *short_name; // nullptr: long form only
    const char *value;
    const char *help;
};
const OptionRow kOptions[] = {
    {"dat", nullptr, "DIR", "Also look for known-dump lists (*.dat, *.xml) in DIR; may be repeated."},
    {"report", nullptr, "FILE", "Write the run's report as text into FILE (never the run's own FILE)."},
    {"json", nullptr, nullptr, "Print one JSON object on stdout with the result, hashes and figures."},
    {"quiet", "q", nullptr, "No progress and no text; errors only."},
    {"size", nullptr, "SIZE", "dump: auto|4M|8M|16M|32M|64M|128M (Mbit); save: 8K|32K|64K|128K|256K|512K|1M (bytes) or one of these as a byte count."},
    {"type", nullptr, "TYPE", "save: sram or eeprom (default: from the cartridge footer)."},
    {"twice", nullptr, nullptr, "dump: read the ROM a second time and compare."},
    {"force", nullptr, nullptr, "Replace an existing output: FILE of dump and save read, and the --report file."},
    {"no-backup", nullptr, nullptr, "save write: do not back up the save memory first."},
    {"yes", "y", nullptr, "erase: do not ask for confirmation."},
    {"erase", nullptr, nullptr, "program: erase the chip first."},
    {"no-verify", nullptr, nullptr, "program: do not read back and compare."},
    {"lang", nullptr, "LANG", "Language of the texts the window also shows: ja, zh or en (default: a translation file "
                              "beside the program, else the window's Language menu, else the system's)."},
};

QString description()
{
    QString text = QStringLiteral("WonderSwan cartridges through the USB cartridge adapter.\n\nCommands:\n");
    for (const CommandRow &row : kCommands) {
        const QString words = QString::fromLatin1(row.words) + (row.takes_file ? QStringLiteral(" FILE") : QString());
        text += QStringLiteral("  %1  %2\n").arg(words, -16).arg(QLatin1String(row.synopsis));
    }
    text += QStringLiteral("\nExit codes:\n");
    for (int i = 0; i < kExitCodeCount; ++i)
        text += QStringLiteral("  %1  %2\n").arg(kExitCodes[i].exit, 3).arg(QLatin1String(kExitCodes[i].meaning));
    return text;
}

// One line on stderr: what is wrong, then what to do (by default: read --help). Kept in
// args->usage_error for the JSON object.
int usage(CliArgs *args, const QString &what, const QString &todo = QString())
{
    QString cause = what;
    if (cause.endsWith(QLatin1Char('.')))
        cause.chop(1);
    const QString next = !todo.isEmpty() ? todo
                                         : QStringLiteral("run '%1 --help' for the commands and options")
                                               .arg(QString::fromLocal8Bit(cli_program_name()));
    args->usage_error = QStringLiteral("%1; %2.").arg(cause, next);
    std::fprintf(stderr, "%s: %s\n", cli_program_name(), qPrintable(args->usage_error));
    return kExitUsage;
}

// Every --dat must be a folder: a mistyped one would otherwise leave the dump unverified
// with no word of why.
int check_dat_dirs(CliArgs *args, const QStringList &dirs)
{
    for (const QString &d : dirs) {
        const QFileInfo info(d);
        if (!info.exists())
            return usage(args, QStringLiteral("--dat %1: no such folder").arg(d),
                         QStringLiteral("create it, or name the folder that holds the known-dump lists (*.dat, *.xml)"));
        if (!info.isDir())
            return usage(args, QStringLiteral("--dat %1: not a folder").arg(d),
                         QStringLiteral("name the folder that holds the known-dump lists (*.dat, *.xml), not a file"));
    }
    return -1;
}

const CommandRow *find_command(const QStringList &words, int *used)
{
    for (const CommandRow &row : kCommands) {
        const QStringList need = QString::fromLatin1(row.words).split(QLatin1Char(' '));
        if (words.size() >= need.size() && words.mid(0, need.size()) == need) {
            *used = need.size();
            return &row;
        }
    }
    return nullptr;
}

bool allowed(const CommandRow &row, const QString &option)
{
    for (const char *common : kCommonOptions) {
        if (option == QLatin1String(common))
            return true;
    }
    return QString::fromLatin1(row.options).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(option);
}

} // namespace

int parse_cli(const QStringList &arguments, CliArgs *args, const CommandRow **command)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const OptionRow &o : kOptions) {
        QStringList names{QString::fromLatin1(o.name)};
        if (o.short_name)
            names.prepend(QString::fromLatin1(o.short_name));
        QCommandLineOption option(names, QString::fromLatin1(o.help));
        if (o.value)
            option.setValueName(QString::fromLatin1(o.value));
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands above."),
                                 QStringLiteral("<command> [FILE]"));
    const bool parsed = parser.parse(arguments);
    // Known even when the rest is wrong: a script that asked for JSON gets its error as JSON.
    args->json = parser.isSet(QStringLiteral("json"));
    if (!parsed) {
        int used = 0;
        if (const CommandRow *row = find_command(parser.positionalArguments(), &used))
            args->command = QString::fromLatin1(row->words);
        return usage(args, parser.errorText());
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return kExitOk;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", cli_program_name(),
                    qPrintable(QCoreApplication::applicationVersion()));
        return kExitOk;
    }

    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return usage(args, QStringLiteral("no command given"));
    int used = 0;
    const CommandRow *row = find_command(words, &used);
    if (!row)
        return usage(args, QStringLiteral("unknown command '%1'").arg(words.join(QLatin1Char(' '))));
    args->command = QString::fromLatin1(row->words);
    const QStringList rest = words.mid(used);
    if (row->takes_file && rest.size() != 1)
        return usage(args, QStringLiteral("'%1' needs one FILE").arg(QLatin1String(row->words)));
    if (!row->takes_file && !rest.isEmpty())
        return usage(args, QStringLiteral("'%1' takes no argument '%2'").arg(QLatin1String(row->words), rest.first()));
    for (const OptionRow &o : kOptions) {
        const QString name = QString::fromLatin1(o.name);
        if (parser.isSet(name) && !allowed(*row, name))
            return usage(args, QStringLiteral("'%1' does not take --%2").arg(QLatin1String(row->words), name));
    }

    const int dat = check_dat_dirs(args, parser.values(QStringLiteral("dat")));
    if (dat >= 0)
        return dat;
    const QString lang = parser.value(QStringLiteral("lang"));
    if (parser.isSet(QStringLiteral("lang")) && !language_row(lang))
        return usage(args, QStringLiteral("--lang %1: not a language of the program").arg(lang),
                     QStringLiteral("use ja, zh or en"));

    args->command = QString::fromLatin1(row->words);
    args->file = rest.value(0);
    args->dat_dirs = parser.values(QStringLiteral("dat"));
    args->report_path = parser.value(QStringLiteral("report"));
    args->json = parser.isSet(QStringLiteral("json"));
    args->quiet = parser.isSet(QStringLiteral("quiet"));
    args->size = parser.value(QStringLiteral("size"));
    args->type = parser.value(QStringLiteral("type"));
    args->twice = parser.isSet(QStringLiteral("twice"));
    args->force = parser.isSet(QStringLiteral("force"));
    args->no_backup = parser.isSet(QStringLiteral("no-backup"));
    args->yes = parser.isSet(QStringLiteral("yes"));
    args->erase = parser.isSet(QStringLiteral("erase"));
    args->no_verify = parser.isSet(QStringLiteral("no-verify"));
    args->lang = lang;
    *command = row;
    return -1;
}
