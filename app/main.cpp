// Quorin's entry point: identity, translation, the main window and the event loop.
#include "gui.h"
#include "stop_signals.h"
#include "translation_choice.h"
#ifdef QUORIN_DEMO_PROGRAM
#include "demo_state.h"
#endif

#include <QApplication>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("cleanlooks")); // silently ignored where absent
    QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
    QCoreApplication::setApplicationName(QStringLiteral("Drussel"));

    // Installed before the window exists, so every caption comes out translated.
    QTranslator translator;
    QTranslator qt_translator; // Qt's own texts (file dialogs, message boxes) in the same language
    const QString folder = QCoreApplication::applicationDirPath();
    if (install_translation(translator, folder))
        install_qt_translation(qt_translator, translation_file(folder));

#ifdef QUORIN_DEMO_PROGRAM
    // A damaged state file is said and left alone; the demo cartridge is used instead.
    const QString state = demo_state_path();
    QString state_error;
    const bool state_loaded = state.isEmpty() || load_demo_state(state, &state_error);
    if (!state_loaded)
        qWarning("%s", qPrintable(state_error));
#endif
    int code = 0;
    {
        Gui window;
#ifdef QUORIN_DEMO_PROGRAM
        window.mark_demo();
#endif
        window.use_saved_session(); // last folder, geometry and chosen adapter of the previous run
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
