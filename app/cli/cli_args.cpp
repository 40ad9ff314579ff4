#include "cli_args.h"

#include "adapter_session.h"
#include "cli_commands.h"
#include "exit_codes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

const CommandRow kCommands[] = {
    {"info", false, "adapter", run_info, "adapter firmware, flash model, decoded header and sizes"},
    {"dump", true, "size twice force adapter", run_dump, "dump the ROM into FILE"},
    {"save read", true, "size type force adapter", run_save_read, "read the save memory into FILE"},
    {"save write", true, "size type no-backup adapter", run_save_write, "write FILE into the save memory"},
    {"erase", false, "yes adapter", run_erase, "erase the flash cartridge"},
    {"program", true, "erase no-verify adapter", run_program, "program FILE into the flash cartridge"},
    {"check", true, "", run_check, "the dump report of FILE, without an adapter"},
    {"list", false, "adapter", run_list, "the adapters present, with their serial numbers"},
};
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

namespace {

// Accepted by every subcommand.
const char *const kCommonOptions[] = {"dat", "report", "json", "quiet", "force"};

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
    {"adapter", nullptr, "SERIAL", "The adapter to use, by the serial 'list' shows; needed when more than one FT232R "
                                   "device is plugged in (default: the one last chosen in the window)."},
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

// One line on stderr: what is wrong, then what to do (by default: read --help).
int usage(const QString &what, const QString &todo = QString())
{
    QString cause = what;
    if (cause.endsWith(QLatin1Char('.')))
        cause.chop(1);
    const QString next = !todo.isEmpty() ? todo
                                         : QStringLiteral("run '%1 --help' for the commands and options")
                                               .arg(QString::fromLocal8Bit(cli_program_name()));
    std::fprintf(stderr, "%s: %s; %s.\n", cli_program_name(), qPrintable(cause), qPrintable(next));
    return kExitUsage;
}

// Every --dat must be a folder: a mistyped one would otherwise leave the dump unverified
// with no word of why.
int check_dat_dirs(const QStringList &dirs)
{
    for (const QString &d : dirs) {
        const QFileInfo info(d);
        if (!info.exists())
            return usage(QStringLiteral("--dat %1: no such folder").arg(d),
                         QStringLiteral("create it, or name the folder that holds the known-dump lists (*.dat, *.xml)"));
        if (!info.isDir())
            return usage(QStringLiteral("--dat %1: not a folder").arg(d),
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
    if (!parser.parse(arguments))
        return usage(parser.errorText());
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
        return usage(QStringLiteral("no command given"));
    int used = 0;
    const CommandRow *row = find_command(words, &used);
    if (!row)
        return usage(QStringLiteral("unknown command '%1'").arg(words.join(QLatin1Char(' '))));
    const QStringList rest = words.mid(used);
    if (row->takes_file && rest.size() != 1)
        return usage(QStringLiteral("'%1' needs one FILE").arg(QLatin1String(row->words)));
    if (!row->takes_file && !rest.isEmpty())
        return usage(QStringLiteral("'%1' takes no argument '%2'").arg(QLatin1String(row->words), rest.first()));
    for (const OptionRow &o : kOptions) {
        const QString name = QString::fromLatin1(o.name);
        if (parser.isSet(name) && !allowed(*row, name))
            return usage(QStringLiteral("'%1' does not take --%2").arg(QLatin1String(row->words), name));
    }

    const int dat = check_dat_dirs(parser.values(QStringLiteral("dat")));
    if (dat >= 0)
        return dat;
    const QString adapter = parser.value(QStringLiteral("adapter"));
    if (parser.isSet(QStringLiteral("adapter")) && adapter.isEmpty())
        return usage(QStringLiteral("--adapter needs the adapter's serial"),
                     QStringLiteral("run '%1 list' to see the serials").arg(QString::fromLocal8Bit(cli_program_name())));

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
    args->adapter = adapter;
    *command = row;
    return -1;
}
