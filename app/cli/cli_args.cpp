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
    {"info", 0, true, "adapter", run_info, "adapter firmware, flash model, decoded header and sizes"},
    {"dump", 1, true, "size twice force adapter", run_dump, "dump the ROM into FILE, or into DIR/ named after the game"},
    {"save read", 1, true, "size type force layout adapter", run_save_read, "read the save memory into FILE"},
    {"save write", 1, true, "size type no-backup layout adapter", run_save_write, "write FILE into the save memory"},
    {"save convert", 2, false, "size to", run_save_convert, "IN into OUT in the other bank order, without an adapter"},
    {"save backups", 0, false, "", run_save_backups, "the save backups, newest first, without an adapter"},
    {"erase", 0, true, "yes adapter", run_erase, "erase the flash cartridge"},
    {"program", 1, true, "erase no-verify adapter", run_program, "program FILE into the flash cartridge"},
    {"check", 1, false, "", run_check, "the dump report of FILE, without an adapter"},
    {"list", 0, false, "adapter", run_list, "the adapters present, with their serial numbers"},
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
    {"dat", nullptr, "DIR", "Also look for known-dump lists (*.dat, *.xml; Logiqx XML or clrmamepro text) in DIR; may be repeated."},
    {"report", nullptr, "FILE", "Write the run's report as text into FILE (never the run's own FILE)."},
    {"json", nullptr, nullptr, "Print one JSON object on stdout with the result, hashes and figures."},
    {"quiet", "q", nullptr, "No progress and no text; errors only."},
    {"size", nullptr, "SIZE",
     "A number with Kbit, Mbit, KiB or MiB (any case), or a byte count: 4Mbit, 512KiB, 256Kbit, 32KiB, 32768. "
     "dump: auto (the default) or 512 KiB (4 Mbit) to 16 MiB (128 Mbit); a bare M or K is Mbit or Kbit (4M = 4 Mbit). "
     "save: 8 KiB (64 Kbit) to 1 MiB (8 Mbit); a bare K or M is KiB or MiB (32K = 32 KiB)."},
    {"type", nullptr, "TYPE",
     "save: sram or eeprom (default: from the cartridge footer). EEPROM saves cannot be read or written: "
     "the adapter has no command to reach them."},
    {"layout", nullptr, "ORDER",
     "save read, save write: the bank order of FILE, adapter (the default, as this program has always made them) "
     "or emulator (the chip's own order, as emulators load it). Matters for saves of more than 64 KiB."},
    {"to", nullptr, "ORDER", "save convert: the bank order OUT gets, emulator or adapter (IN is in the other one)."},
    {"twice", nullptr, nullptr, "dump: read the ROM a second time and compare."},
    {"force", nullptr, nullptr, "Replace an existing output: FILE of dump and save read, OUT of save convert, and the --report file."},
    {"no-backup", nullptr, nullptr, "save write: do not back up the save memory first."},
    {"yes", "y", nullptr, "erase: do not ask for confirmation."},
    {"erase", nullptr, nullptr,
     "program: erase first, only the sectors the image needs when the chip describes its sectors (CFI), "
     "else the whole chip."},
    {"no-verify", nullptr, nullptr, "program: do not read back and compare."},
    {"lang", nullptr, "LANG", "Language of the texts the window also shows: ja, zh or en (default: a translation file "
                              "beside the program, else the window's Language menu, else the system's)."},
    {"adapter", nullptr, "SERIAL", "The adapter to use, by the serial 'list' shows; needed when more than one FT232R "
                                   "device is plugged in (default: the one last chosen in the window)."},
};

QString description()
{
    QString text = QStringLiteral("WonderSwan cartridges through the USB cartridge adapter.\n\nCommands:\n");
    for (const CommandRow &row : kCommands) {
        const QString files = row.files == 2 ? QStringLiteral(" IN OUT") : row.files == 1 ? QStringLiteral(" FILE")
                                                                                        : QString();
        const QString words = QString::fromLatin1(row.words) + files;
        text += QStringLiteral("  %1  %2\n").arg(words, -20).arg(QLatin1String(row.synopsis));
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

// `COMMAND --help`: that command's usage and the options it takes, each with its help.
QString command_help(const CommandRow &row)
{
    const QString files = row.files == 2 ? QStringLiteral(" IN OUT") : row.files == 1 ? QStringLiteral(" FILE") : QString();
    QString text = QStringLiteral("Usage: %1 %2%3 [options]\n%4.\n\nOptions:\n")
                       .arg(QString::fromLocal8Bit(cli_program_name()), QLatin1String(row.words), files,
                            QString(QLatin1String(row.synopsis)).left(1).toUpper() + QLatin1String(row.synopsis + 1));
    for (const OptionRow &o : kOptions) {
        if (!allowed(row, QString::fromLatin1(o.name)))
            continue;
        QString names = QStringLiteral("--%1").arg(QLatin1String(o.name));
        if (o.short_name)
            names = QStringLiteral("-%1, ").arg(QLatin1String(o.short_name)) + names;
        if (o.value)
            names += QStringLiteral(" <%1>").arg(QLatin1String(o.value));
        text += QStringLiteral("  %1\n      %2\n").arg(names, QLatin1String(o.help));
    }
    text += QStringLiteral("  -h, --help\n      This help; '%1 --help' lists every command.\n")
                .arg(QString::fromLocal8Bit(cli_program_name()));
    return text;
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
        int used = 0;
        const CommandRow *row = find_command(parser.positionalArguments(), &used);
        std::fputs(qPrintable(row ? command_help(*row) : parser.helpText()), stdout);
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
    if (row->files == 1 && rest.size() != 1)
        return usage(args, QStringLiteral("'%1' needs one FILE").arg(QLatin1String(row->words)));
    if (row->files == 2 && rest.size() != 2)
        return usage(args, QStringLiteral("'%1' needs IN and OUT").arg(QLatin1String(row->words)));
    if (row->files == 0 && !rest.isEmpty())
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
    const QString adapter = parser.value(QStringLiteral("adapter"));
    if (parser.isSet(QStringLiteral("adapter")) && adapter.isEmpty())
        return usage(args, QStringLiteral("--adapter needs the adapter's serial"),
                     QStringLiteral("run '%1 list' to see the serials").arg(QString::fromLocal8Bit(cli_program_name())));

    args->command = QString::fromLatin1(row->words);
    args->file = rest.value(0);
    args->output = rest.value(1);
    args->dat_dirs = parser.values(QStringLiteral("dat"));
    args->report_path = parser.value(QStringLiteral("report"));
    args->json = parser.isSet(QStringLiteral("json"));
    args->quiet = parser.isSet(QStringLiteral("quiet"));
    args->size = parser.value(QStringLiteral("size"));
    args->type = parser.value(QStringLiteral("type"));
    args->layout = parser.value(QStringLiteral("layout"));
    args->to = parser.value(QStringLiteral("to"));
    args->twice = parser.isSet(QStringLiteral("twice"));
    args->force = parser.isSet(QStringLiteral("force"));
    args->no_backup = parser.isSet(QStringLiteral("no-backup"));
    args->yes = parser.isSet(QStringLiteral("yes"));
    args->erase = parser.isSet(QStringLiteral("erase"));
    args->no_verify = parser.isSet(QStringLiteral("no-verify"));
    args->lang = lang;
    args->adapter = adapter;
    *command = row;
    return -1;
}
