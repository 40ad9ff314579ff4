// The About dialog: texts, fixed width, modality, Close; opened the way the window opens it.
#include "about.h"
#include "gui.h"
#include "gui_test_access.h"
#include "ui_test_access.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {

const char kDescription[] = "This program and device, called set, enables to:\n"
                            "- make game backups from owned cartridges and play them on PC,\n"
                            "- transfer game saves between cartridge and PC,\n"
                            "- test written by yourself games directly on console \n"
                            "  (rewritable cartridge required).\n";

// Runs `inspect` on the modal About dialog once it is up, then closes it with its button.
// Returns false when no dialog appeared.
bool with_open_about(Gui &gui, const std::function<void(About &)> &inspect)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto *dialog = qobject_cast<About *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        inspect(*dialog);
        QTest::mouseClick(AboutTestAccess::close_button(*dialog), Qt::LeftButton);
    });
    QTimer guard; // never leave the suite hanging in a modal loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(10000);
    gui.about();
    return seen;
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void texts_and_layout();
    void modal_over_window_and_gone_after_close();
    void about_button_opens_it();
    void escape_closes_it();
};

void TestAbout::texts_and_layout()
{
    About about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QGroupBox *group = AboutTestAccess::group(about);
    QCOMPARE(group->title(), QStringLiteral("Quorin Cartridge dumper"));
    QCOMPARE(group->width(), 400);
    QCOMPARE(group->minimumWidth(), 400);
    QCOMPARE(group->maximumWidth(), 400);

    // The line names the system the program was built for.
#ifdef Q_OS_WIN
    const QString system = QStringLiteral("Windows");
#else
    const QString system = QStringLiteral("Linux");
#endif
    QCOMPARE(AboutTestAccess::version_label(about)->text(),
             QStringLiteral("Quorin Cartridge dumper for ") + system + QStringLiteral(" for WSx 3.2 build 180817"));
    const QString copyright = AboutTestAccess::copyright_label(about)->text();
    QVERIFY(copyright.startsWith(QLatin1String("Copyright")));
    QVERIFY(!copyright.contains(QLatin1Char('\n')));

    QLabel *web = AboutTestAccess::website_label(about);
    QVERIFY(web->openExternalLinks());
    QVERIFY(web->text().contains(QLatin1String("<a href=\"https://quorin.example.org/\">")));
    QVERIFY(Qt::mightBeRichText(web->text()));

    QLabel *description = AboutTestAccess::description_label(about);
    QCOMPARE(description->text(), QString::fromLatin1(kDescription));
    QCOMPARE(description->textFormat(), Qt::PlainText);
    // The box width is fixed, so long lines must wrap rather than be cut off.
    QVERIFY(description->wordWrap());
    QVERIFY(AboutTestAccess::version_label(about)->wordWrap());
    // At the size the dialog asks for (the test screen is small and caps a window's
    // first size), every label gets the height its wrapped text needs.
    about.resize(about.sizeHint());
    QTRY_COMPARE(about.size(), about.sizeHint());
    for (QLabel *label : {description, AboutTestAccess::version_label(about)}) {
        QVERIFY(label->width() < 400);
        QVERIFY(label->height() >= label->heightForWidth(label->width())); // nothing cut off
    }

    // Labels in the group box in order; the button below the group.
    QLayout *inner = group->layout();
    QCOMPARE(inner->count(), 4);
    QCOMPARE(inner->itemAt(0)->widget(), AboutTestAccess::version_label(about));
    QCOMPARE(inner->itemAt(1)->widget(), AboutTestAccess::copyright_label(about));
    QCOMPARE(inner->itemAt(2)->widget(), web);
    QCOMPARE(inner->itemAt(3)->widget(), description);
    QLayout *outer = about.layout();
    QCOMPARE(outer->count(), 2);
    QCOMPARE(outer->itemAt(0)->widget(), group);
    QCOMPARE(outer->itemAt(1)->widget(), AboutTestAccess::close_button(about));
    QCOMPARE(AboutTestAccess::close_button(about)->text(), QStringLiteral("Close"));
}

void TestAbout::modal_over_window_and_gone_after_close()
{
    Gui gui;
    gui.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gui));

    bool parent_ok = false, modal_ok = false, blocks_window = false;
    const bool seen = with_open_about(gui, [&](About &dialog) {
        parent_ok = dialog.parentWidget() == &gui;
        modal_ok = dialog.isModal() && dialog.isVisible();
        // While it is up, the window's buttons take no clicks.
        // The click goes in through the window system, where modality is enforced.
        QPushButton *button = GuiTestAccess::read_rom_button(gui);
        QSignalSpy clicks(button, SIGNAL(clicked()));
        const QPoint at = button->mapTo(&gui, button->rect().center());
        QTest::mouseClick(gui.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        blocks_window = QApplication::activeModalWidget() == &dialog && clicks.isEmpty();
        QCOMPARE(AboutTestAccess::group(dialog)->width(), 400);
    });
    QVERIFY(seen);
    QVERIFY(parent_ok);
    QVERIFY(modal_ok);
    QVERIFY(blocks_window);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(gui.findChildren<About *>().isEmpty()); // destroyed once closed

    // Once it is closed, the same click reaches the window again.
    QPushButton *button = GuiTestAccess::read_rom_button(gui);
    QSignalSpy clicks(button, SIGNAL(clicked()));
    QTest::mouseClick(gui.windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(&gui, button->rect().center()));
    QCOMPARE(clicks.count(), 1);
}

void TestAbout::about_button_opens_it()
{
    Gui gui;
    gui.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gui));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<About *>(QApplication::activeModalWidget()) != nullptr);
        seen = true;
        QApplication::activeModalWidget()->close();
    });
    QTest::mouseClick(GuiTestAccess::about_button(gui), Qt::LeftButton);
    QVERIFY(seen);
    // A second press builds a new dialog.
    seen = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<About *>(QApplication::activeModalWidget()) != nullptr);
        seen = true;
        QApplication::activeModalWidget()->close();
    });
    QTest::mouseClick(GuiTestAccess::about_button(gui), Qt::LeftButton);
    QVERIFY(seen);
}

void TestAbout::escape_closes_it()
{
    About about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestAbout)
#include "tst_ui_about.moc"
