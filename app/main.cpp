// Quorin's entry point: identity, command line, translation, the main window and the event loop.
#include "app_data.h"
#include "known_dumps.h"
#include "list_folder.h"
#include "console_setup.h"
#include "gui.h"
#include "provenance.h"
#include "run_log.h"
#include "stop_signals.h"
#include "translation_choice.h"
#include "window_args.h"
#ifdef QUORIN_DEMO_PROGRAM
#include "demo_state.h"
#endif

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTranslator>

namespace {
#ifdef QUORIN_DEMO_PROGRAM
const char kProgram[] = "quorin-demo";
#else
const char kProgram[] = "quorin";
#endif
} // namespace

int main(int argc, char *argv[])
{
    prepare_console(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
    QCoreApplication::setApplicationName(QStringLiteral("Drussel"));
    QCoreApplication::setApplicationVersion(program_version());
    use_system_settings();

    // --help and --version answer without a display: the command line is read before the
    // QApplication, which needs one, exists.
    WindowArgs options;
    {
        QCoreApplication reader(argc, argv);
        const int early = parse_window_args(QLatin1String(kProgram), QCoreApplication::arguments(), &options);
        if (early >= 0)
            return early;
    }

    QApplication app(argc, argv);
#ifndef QUORIN_DEMO_PROGRAM
    // Wayland's application id: the desktop entry's name (on X11 its StartupWMClass matches
    // the window class, which Qt takes from the application name).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.quorin"));
#endif
    QApplication::setStyle(QStringLiteral("cleanlooks")); // silently ignored where absent

    // Installed before the window exists, so every caption comes out translated.
    QTranslator translator;
    QTranslator qt_translator; // Qt's own texts (file dialogs, message boxes) in the same language
    const LanguageChoice language =
        choose_language(language_inputs(options.lang), [](const QString &path) { return QFile::exists(path); });
    if (!language.missing.isEmpty())
        qWarning("%s: no translation for --lang %s was found; the window stays in English.", kProgram,
                 qPrintable(language.missing));
    if (install_translation_file(translator, language.file))
        install_qt_translation(qt_translator, language.file);

    // The daily logs of runs: those past their time go at start.
    const QString logs = run_log_folder();
    prune_run_logs(logs, QDate::currentDate());

    // The lists folder is made on first start, with a note of what goes in it; a folder the
    // user chose is never made anew (a drive not plugged in must not get an empty one).
    if (list_folder() == KnownDumps::default_dir()) {
        const QString why = prepare_list_folder(KnownDumps::default_dir());
        if (!why.isEmpty())
            qWarning("%s: %s", kProgram, qPrintable(why));
    }

#ifdef QUORIN_DEMO_PROGRAM
    // A damaged state file is said and left alone; the demo cartridge is used instead.
    const QString state = demo_state_path();
    QString state_error;
    // Locked for the whole run: a second demo on the same state would lose this one's changes.
    const bool state_loaded =
        state.isEmpty() || (lock_demo_state(state, &state_error) && load_demo_state(state, &state_error));
    if (!state_loaded)
        qWarning("%s", qPrintable(state_error));
#endif
    int code = 0;
    {
        Gui window;
#ifdef QUORIN_DEMO_PROGRAM
        window.mark_demo();
        if (!state.isEmpty())
            window.keep_from_outputs({state, demo_state_lock_path(state)});
#endif
        window.use_saved_session(); // last folder, geometry and chosen adapter of the previous run
        window.use_run_log(logs);
        // Stopped by a signal, the window ends like Cancel and closes, so the kernel's serial
        // driver is given back on the way out; quit() also leaves a dialog that is open.
        StopSignals stop_signals;
        QObject::connect(&stop_signals, &StopSignals::received, &window, [&window] {
            window.quit_on_signal();
            if (!window.isVisible())
                QCoreApplication::quit();
        });
        window.show();
        code = app.exec();
    } // the window waits for its workers here, so the cartridge is final below
#ifdef QUORIN_DEMO_PROGRAM
    if (!state.isEmpty() && state_loaded && !save_demo_state(state, &state_error))
        qWarning("%s", qPrintable(state_error));
#endif
    return code;
    // translators and app are destroyed in that order on the way out
}
