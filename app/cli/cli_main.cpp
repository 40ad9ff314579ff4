// quorin-cli / quorin-demo-cli: the cartridge operations for scripts and build loops.
// Parses the command line, sets up the adapter, runs one subcommand, prints its result.
#include "adapter_choice.h"
#include "adapter_session.h"
#include "cli_args.h"
#include "cli_output.h"
#include "cli_support.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "progress_printer.h"
#include "translation_choice.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
    // The window's name: the same folders for known-dump lists and save backups.
    QCoreApplication::setApplicationName(QStringLiteral("Drussel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORIN_VERSION));

    // The texts the window also prints come out in the window's language.
    QTranslator translator;
    install_translation(translator, QCoreApplication::applicationDirPath());

    CliArgs args;
    const CommandRow *command = nullptr;
    const int parsed = parse_cli(QCoreApplication::arguments(), &args, &command);
    if (parsed >= 0)
        return parsed;

    install_interrupt_handler();
    // The adapter among several FT232R devices: as given, or as last chosen in the window.
    set_chosen_adapter(!args.adapter.isEmpty() ? args.adapter.toLatin1() : remembered_adapter());
    // Checked before anything runs: a refused report must not follow a changed cartridge.
    const QString report_refusal = report_problem(args);
    CliOutput out(args.command, args.json, args.quiet, report_refusal.isEmpty() ? args.report_path : QString());
    if (!report_refusal.isEmpty())
        return out.finish(out.fail(kExitFile, report_refusal,
                                   QStringLiteral("choose another report file (--force replaces only an unrelated "
                                                  "existing file)")));
    QString error;
    if (!prepare_adapter(&error))
        return out.finish(out.fail(kExitFile, error));
    ProgressPrinter progress(ProgressPrinter::mode_for_stderr(args.quiet));
    CliContext context{args, out, progress};
    int exit = command->run(context);
    if (!release_adapter(&error) && exit == kExitOk)
        exit = out.fail(kExitFile, error);
    return out.finish(exit);
}
