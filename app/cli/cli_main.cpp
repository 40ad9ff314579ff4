// quorin-cli / quorin-demo-cli: the cartridge operations for scripts and build loops.
// Parses the command line, sets up the adapter, runs one subcommand, prints its result.
#include "adapter_choice.h"
#include "adapter_session.h"
#include "app_data.h"
#include "known_dumps.h"
#include "list_folder.h"
#include "cart_info.h"
#include "cli_args.h"
#include "cli_output.h"
#include "cli_support.h"
#include "console_setup.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "provenance.h"
#include "run_log.h"
#include "translation_choice.h"
#include "usb_port.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    prepare_console(false);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
    // The window's name: the same folders for known-dump lists and save backups.
    QCoreApplication::setApplicationName(QStringLiteral("Drussel"));
    use_system_settings();
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORIN_VERSION));
    // Taken now: the run started when the command was given.
    const Provenance started =
        provenance_now(QString::fromLatin1(cli_program_name()), QCoreApplication::arguments());

    CliArgs args;
    const CommandRow *command = nullptr;
    const int parsed = parse_cli(QCoreApplication::arguments(), &args, &command);
    if (parsed == kExitUsage && args.json)
        print_usage_json(started, args.command, args.usage_error);
    if (parsed >= 0)
        return parsed;

    // The texts the window also prints come out in the window's language, chosen as the
    // window chooses it (--lang standing for the window's own option).
    QTranslator translator;
    const LanguageChoice language =
        choose_language(language_inputs(args.lang), [](const QString &path) { return QFile::exists(path); });
    if (!language.missing.isEmpty())
        std::fprintf(stderr, "%s: no translation for --lang %s was found; going on in English.\n", cli_program_name(),
                     qPrintable(language.missing));
    install_translation_file(translator, language.file);

    // The daily logs of runs: those past their time go first.
    const QString logs = run_log_folder();
    prune_run_logs(logs, QDate::currentDate());

    // The lists folder is made on first start, with a note of what goes in it; a folder the
    // user chose is never made anew (a drive not plugged in must not get an empty one).
    if (list_folder() == KnownDumps::default_dir())
        (void)prepare_list_folder(KnownDumps::default_dir()); // the run needs no lists to go on

    install_interrupt_handler();
    // The adapter among several FT232R devices: as given, or as last chosen in the window.
    set_chosen_adapter(!args.adapter.isEmpty() ? args.adapter.toUtf8() : remembered_adapter());
    // Checked before anything runs: a refused report must not follow a changed cartridge.
    const QString report_refusal = report_problem(args);
    CliOutput out(args.command, args.json, args.quiet, report_refusal.isEmpty() ? args.report_path : QString(),
                  started);
    out.set_log_folder(logs);
    if (!report_refusal.isEmpty())
        return out.finish(out.fail(kExitFile, report_refusal,
                                   QStringLiteral("choose another report file (--force replaces only an unrelated "
                                                  "existing file)")));
    // The report's temporary file before anything else: a place where it cannot be written
    // refuses the run before the cartridge is touched.
    QString report_why;
    if (!out.prepare_report(output_mode(args), &report_why))
        return out.finish(out.fail(kExitFile,
                                   QStringLiteral("cannot write the report %1 (%2)").arg(args.report_path, report_why),
                                   QStringLiteral("check the folder, its permissions and its free space; nothing "
                                                  "was done")));
    QString error;
    if (!prepare_adapter(&error))
        return out.finish(out.fail(kExitFile, error));
    if (command->uses_adapter) {
        // One device-information exchange names the adapter and its firmware in the report; a
        // missing adapter is left to the command to tell.
        USBPortWin port;
        AdapterIdentity adapter;
        read_adapter_identity(&port, &adapter);
        out.set_adapter(adapter);
    }
    out.begin();
    ProgressPrinter progress(ProgressPrinter::mode_for_stderr(args.quiet));
    CliContext context{args, out, progress};
    int exit = command->run(context);
    if (!release_adapter(&error) && exit == kExitOk)
        exit = out.fail(kExitFile, error);
    return out.finish(exit);
}
