// Quorin's entry point: identity, translation, the main window and the event loop.
#include "gui.h"
#include "translation_choice.h"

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

    Gui window;
#ifdef QUORIN_DEMO_PROGRAM
    window.mark_demo();
#endif
    window.use_saved_session(); // last folder and geometry of the previous run
    window.show();
    return app.exec();
    // window, translators and app are destroyed in that order on the way out
}
