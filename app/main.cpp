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
    install_translation(translator, QCoreApplication::applicationDirPath());

    Gui window;
    window.show();
    return app.exec();
    // window, translator and app are destroyed in that order on the way out
}
