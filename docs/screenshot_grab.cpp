// Makes docs/screenshot.png: the demo program's window (emulated adapter) after Cart Info,
// drawn by Qt itself and saved with QWidget::grab(). tools/screenshot.sh runs it under Xvfb.
// It reads and writes no settings of the user (QStandardPaths test mode).
#include "gui.h"

#include <QApplication>
#include <QPixmap>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("cleanlooks")); // as the programs do; ignored where absent
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
    QCoreApplication::setApplicationName(QStringLiteral("Drussel"));

    Gui window;
    window.mark_demo();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    window.show_info(); // synchronous: the console holds the demo cartridge's information
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
