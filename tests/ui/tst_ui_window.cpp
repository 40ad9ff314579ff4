// The main window: structure after construction, button states, progress, result display
// and the wiring of buttons and workers.
#include "gui.h"
#include "gui_test_access.h"

#include "abstract_port.h"
#include "cause_lines.h"
#include "console.h"
#include "emulated_adapter.h"
#include "erase_flash_thread.h"
#include "port_clock.h"
#include "read_flash_thread.h"
#include "read_ram_thread.h"
#include "settings.h"
#include "write_flash_thread.h"
#include "write_ram_thread.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using ButtonOf = QPushButton *(*)(Gui &);

// The order is that of the middle column, and idle_after_construction() compares captions against
// it. Cancel and About are left out because they follow other rules.
QList<QPushButton *> operation_buttons(Gui &g)
{
    return {GuiTestAccess::cart_info_button(g), GuiTestAccess::read_rom_button(g),
            GuiTestAccess::erase_flash_button(g), GuiTestAccess::write_flash_button(g),
            GuiTestAccess::read_ram_button(g), GuiTestAccess::write_ram_button(g)};
}

// idle: operation buttons on, Cancel off; busy: the reverse. About is always on.
void verify_state(Gui &g, bool idle)
{
    // A failed check returns from this helper only. The failure is recorded, but the calling test
    // goes on.
    for (QPushButton *b : operation_buttons(g))
        QVERIFY2(b->isEnabled() == idle, qPrintable(b->text()));
    QCOMPARE(GuiTestAccess::cancel_button(g)->isEnabled(), !idle);
    QVERIFY(GuiTestAccess::about_button(g)->isEnabled());
}

// Qt keeps a horizontal rule as a property of the paragraph's format, so it does not show in the
// paragraph's text.
bool has_rule(const QTextBlock &b)
{
    return b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

int rule_count(Gui &g)
{
    int n = 0;
    for (QTextBlock b = GuiTestAccess::console(g)->document()->begin(); b.isValid(); b = b.next())
        n += has_rule(b) ? 1 : 0;
    return n;
}

// Paragraph texts without the empty ones (the separator leaves blank paragraphs).
QStringList lines(Gui &g)
{
    QStringList out;
    for (QTextBlock b = GuiTestAccess::console(g)->document()->begin(); b.isValid(); b = b.next()) {
        QString t = b.text();
        // A line break inside a paragraph appears in its text as this character. Without the
        // removal, a paragraph holding just a break would count as a line.
        t.remove(QChar::LineSeparator);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Gives a layout gap as text so that it can stand in a list beside captions: a fixed gap of 10
// pixels becomes "10", one that grows vertically "stretch", and an item that is no gap gives an
// empty string.
QString spacing_of(QLayoutItem *item)
{
    QSpacerItem *s = item->spacerItem();
    if (!s)
        return QString();
    return s->expandingDirections() & Qt::Vertical ? QStringLiteral("stretch")
                                                   : QString::number(s->sizeHint().height());
}

// The range has to be set first, because QProgressBar ignores a value outside its current range. A
// max of 0 gives the busy indicator.
void set_bar(Gui &g, int value, int max)
{
    QProgressBar *bar = GuiTestAccess::progress_bar(g);
    bar->setRange(0, max);
    bar->setValue(value);
}

} // namespace

// Each test builds its own Gui on the emulated adapter and looks inside through GuiTestAccess.
// Most expectations come down to two pictures, idle and busy, which verify_state() checks.
class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void title_and_startup_line();
    void idle_after_construction();
    void columns_in_order();
    void focus_moves_in_creation_order();
    void logo_is_built_in_picture();
    void workers_exist_without_parent();

    void print_error_data();
    void print_error();
    void print_error_resets_from_busy();

    void set_progress_data();
    void set_progress();

    void enabled_buttons_both_ways();
    void ram_type_buttons_data();
    void ram_type_buttons();

    void cancel_reaches_all_workers();
    void worker_signals_reach_window_data();
    void worker_signals_reach_window();
    void buttons_reach_their_slots_data();
    void buttons_reach_their_slots();
    void save_buttons_ask_for_their_files_data();
    void save_buttons_ask_for_their_files();
    void create_port_gives_closed_unowned_port();
};

// Qt Test calls this before each test function and each data row. The emulated adapter is shared
// by the whole process, so it is put back before every window is built.
void TestWindow::init()
{
    sim::adapter().reset();
    // Port timing is taken from the emulation's clock, not from real time.
    set_port_clock(&sim::virtual_seconds);
}

void TestWindow::title_and_startup_line()
{
    Gui g;
    QCOMPARE(g.windowTitle(), QStringLiteral("Quorin Cart Dumper for WSx 3.2 build 180817"));
    QCOMPARE(QString::fromLatin1(kVersionText), QStringLiteral("for WSx 3.2 build 180817"));
    Console *c = GuiTestAccess::console(g);
    // The startup line is the only paragraph, with no blank one or rule after it. Other tests take
    // lines() right after construction as their starting point and build on this.
    QCOMPARE(c->document()->blockCount(), 1);
    QCOMPARE(c->toPlainText(), QStringLiteral("Quorin Dumper for WSx 3.2 build 180817 started."));
    QCOMPARE(rule_count(g), 0);
    QCOMPARE(GuiTestAccess::last_dir(g), QStringLiteral("."));
    QVERIFY(GuiTestAccess::file_path(g).isEmpty());
}

// The window has to start in the same state that print_error() restores after an operation:
// buttons idle and the bar at 0 of 1.
void TestWindow::idle_after_construction()
{
    Gui g;
    verify_state(g, true);
    QProgressBar *bar = GuiTestAccess::progress_bar(g);
    QCOMPARE(bar->minimum(), 0);
    // The maximum is 1 and not 0, since a range of 0 to 0 would show the moving busy indicator.
    QCOMPARE(bar->maximum(), 1);
    QCOMPARE(bar->value(), 0);

    // The captions are the English source texts, as this program installs no translator.
    const QStringList captions{"Cart Info", "Read ROM", "Erase FLASH", "Write FLASH", "Read RAM", "Write RAM"};
    QStringList actual;
    for (QPushButton *b : operation_buttons(g))
        actual << b->text();
    QCOMPARE(actual, captions);
    QCOMPARE(GuiTestAccess::cancel_button(g)->text(), QStringLiteral("Cancel"));
    QCOMPARE(GuiTestAccess::about_button(g)->text(), QStringLiteral("About"));
}

// Items are compared by pointer, so the test fails when a widget of the right kind but from
// another place sits in the layout. The casts bring both sides to one type for QCOMPARE.
void TestWindow::columns_in_order()
{
    Gui g;
    QGridLayout *grid = GuiTestAccess::grid(g);
    QCOMPARE(g.layout(), static_cast<QLayout *>(grid));
    QCOMPARE(grid->itemAtPosition(0, 0)->layout(), static_cast<QLayout *>(GuiTestAccess::left_column(g)));
    QCOMPARE(grid->itemAtPosition(0, 1)->layout(), static_cast<QLayout *>(GuiTestAccess::middle_column(g)));
    QCOMPARE(grid->itemAtPosition(0, 2)->layout(), static_cast<QLayout *>(GuiTestAccess::right_column(g)));

    QVBoxLayout *left = GuiTestAccess::left_column(g);
    QCOMPARE(left->count(), 3);
    QCOMPARE(left->itemAt(0)->widget(), static_cast<QWidget *>(GuiTestAccess::settings(g)));
    QCOMPARE(left->itemAt(1)->widget(), static_cast<QWidget *>(GuiTestAccess::logo(g)));
    // The gap at the end takes the spare height, so the panel and the logo stay together at the
    // top when the window grows.
    QCOMPARE(spacing_of(left->itemAt(2)), QStringLiteral("stretch"));
    QCOMPARE(left->stretch(2), 1);

    // Middle: 10 px, six operation buttons, 20 px, About, stretch.
    QVBoxLayout *mid = GuiTestAccess::middle_column(g);
    // Captions and gaps go into one list, so a single comparison covers the order, the spacing and
    // the absence of anything extra.
    QStringList order;
    for (int i = 0; i < mid->count(); ++i) {
        QLayoutItem *item = mid->itemAt(i);
        if (auto *b = qobject_cast<QPushButton *>(item->widget()))
            order << b->text();
        else
            order << spacing_of(item);
    }
    QCOMPARE(order, (QStringList{"10", "Cart Info", "Read ROM", "Erase FLASH", "Write FLASH", "Read RAM",
                                 "Write RAM", "20", "About", "stretch"}));
    QCOMPARE(mid->stretch(mid->count() - 1), 1);

    QVBoxLayout *right = GuiTestAccess::right_column(g);
    QCOMPARE(right->count(), 2);
    QCOMPARE(right->itemAt(0)->widget(), static_cast<QWidget *>(GuiTestAccess::console(g)));
    QCOMPARE(right->itemAt(1)->layout(), static_cast<QLayout *>(GuiTestAccess::progress_row(g)));
    QHBoxLayout *row = GuiTestAccess::progress_row(g);
    QCOMPARE(row->count(), 2);
    QCOMPARE(row->itemAt(0)->widget(), static_cast<QWidget *>(GuiTestAccess::progress_bar(g)));
    QCOMPARE(row->itemAt(1)->widget(), static_cast<QWidget *>(GuiTestAccess::cancel_button(g)));

    // Every widget is a child of the window (or of the panel), so it goes with the window.
    QCOMPARE(GuiTestAccess::settings(g)->parentWidget(), static_cast<QWidget *>(&g));
    QCOMPARE(GuiTestAccess::console(g)->parentWidget(), static_cast<QWidget *>(&g));
    QCOMPARE(GuiTestAccess::progress_bar(g)->parentWidget(), static_cast<QWidget *>(&g));
}

void TestWindow::focus_moves_in_creation_order()
{
    Gui g;
    g.show();
    // Keyboard focus can only be given to a window that is really on screen, so the test waits for
    // it before using Tab.
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Enable Cancel so that it takes part in the chain like in the busy state.
    g.setEnabledButtons(false);
    // The busy state has just switched these six off, and Tab passes over disabled widgets, so
    // they are switched on again beside Cancel.
    for (QPushButton *b : operation_buttons(g))
        b->setEnabled(true);

    QStringList chain;
    QWidget *w = GuiTestAccess::cancel_button(g);
    // The focus chain is a ring through all widgets of the window, so the walk ends on coming back
    // to Cancel; widgets that are no buttons are passed over. The limit of 50 stops a walk that
    // keeps meeting buttons without returning.
    do {
        if (auto *b = qobject_cast<QPushButton *>(w))
            chain << b->text();
        w = w->nextInFocusChain();
    } while (w != GuiTestAccess::cancel_button(g) && chain.size() < 50);
    // This differs from the order on screen: Erase FLASH stands third in the column but comes
    // after Write RAM here.
    QCOMPARE(chain, (QStringList{"Cancel", "Cart Info", "Read ROM", "Write FLASH", "Read RAM", "Write RAM",
                                 "Erase FLASH", "About"}));

    // Tabbing follows the same order.
    GuiTestAccess::cart_info_button(g)->setFocus();
    QTRY_VERIFY(GuiTestAccess::cart_info_button(g)->hasFocus());
    // The key goes to whichever widget has the focus at that moment, so it is looked up again for
    // each press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(GuiTestAccess::read_rom_button(g)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // This is the step where the two orders part: on screen Erase FLASH lies between Read ROM and
    // Write FLASH.
    QTRY_VERIFY(GuiTestAccess::write_flash_button(g)->hasFocus());
}

void TestWindow::logo_is_built_in_picture()
{
    Gui g;
    QLabel *logo = GuiTestAccess::logo(g);
    // Equal minimum and maximum sizes fix the label, and the picture has the same size, so it is
    // shown without scaling or empty edges.
    QCOMPARE(logo->minimumSize(), QSize(200, 162));
    QCOMPARE(logo->maximumSize(), QSize(200, 162));
    const QPixmap pm = logo->pixmap(Qt::ReturnByValue);
    QVERIFY(!pm.isNull());
    QCOMPARE(pm.size(), QSize(200, 162));
    // A picture, not a flat fill.
    const QImage img = pm.toImage();
    // One point lies near the corner, the other in the centre, as 100 and 81 are half of 200 and
    // 162. A picture that keeps these two points alike would fail here.
    QVERIFY(img.pixel(2, 2) != img.pixel(100, 81));
}

// Without a parent the workers are not deleted as children of the window, so a pointer to one does
// not become invalid through Qt's ownership of children.
void TestWindow::workers_exist_without_parent()
{
    Gui g;
    QList<QThread *> workers{GuiTestAccess::write_flash_thread(g), GuiTestAccess::read_flash_thread(g),
                             GuiTestAccess::erase_flash_thread(g), GuiTestAccess::read_ram_thread(g),
                             GuiTestAccess::write_ram_thread(g)};
    for (QThread *w : workers) {
        QVERIFY(w);
        QVERIFY(w->parent() == nullptr);
        QVERIFY(!w->isRunning());
        // The thread object belongs to the GUI thread; only what it runs happens elsewhere.
        QCOMPARE(w->thread(), g.thread());
    }
}

// The adapter_listed column matters for the failed open, where the same code leads to a different
// cause line. Rows with an empty message stand for codes the window has no text for.
void TestWindow::print_error_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("adapter_listed"); // the driver's device list holds the adapter
    QTest::addColumn<QString>("cause");       // the one line after the message; empty: none
    QTest::newRow("success") << 1 << ">Success!" << true << QString();
    QTest::newRow("failure") << 0 << ">Operation failure." << true << QString();
    QTest::newRow("canceled") << 15 << ">Canceled." << true << QString();
    QTest::newRow("timeout") << -1 << ">Timeout!" << true << QString();
    // No file was chosen in this window: there is no path to name.
    QTest::newRow("file open") << -2 << ">Error opening file." << true << QString();
    QTest::newRow("file transfer") << -3 << ">File write error." << true << QString();
    QTest::newRow("file read") << -4 << ">File read error." << true << QString();
    QTest::newRow("device transfer") << -5 << ">Error sending data to device." << true << QString();
    // The open failed while the adapter is listed: present but refused.
    QTest::newRow("device open") << -8 << ">Error opening device." << true << cause::kRefused;
    // The code and the message are the same as in the row above; only the adapter's absence from
    // the list changes the cause.
    QTest::newRow("device open, list empty") << -8 << ">Error opening device." << false << cause::kNoAdapter;
    // No size was prepared by a slot: nothing to compare.
    QTest::newRow("bad size") << -9 << ">Bad file size." << true << QString();
    // The cause for this code does not depend on the device list, which holds the adapter here.
    QTest::newRow("eep") << -10 << ">Not support eep save." << true << cause::kEeprom;
    QTest::newRow("erase started") << -11 << ">Erase flash, please wait." << true << QString();
    QTest::newRow("erase finished") << -12 << ">Erase flash OK." << true << QString();
    QTest::newRow("program started") << -13 << ">Start flash ROM, please wait." << true << QString();
    // The unlisted codes sit right beside listed ones: 2 after 1, 16 after 15, and -6 and -7 in
    // the gap between -5 and -8. They print no text, but still get the rule and the reset.
    QTest::newRow("unlisted 2") << 2 << QString() << true << QString();
    QTest::newRow("unlisted -6") << -6 << QString() << true << QString();
    QTest::newRow("unlisted -7") << -7 << QString() << true << QString();
    QTest::newRow("unlisted 16") << 16 << QString() << true << QString();
}

void TestWindow::print_error()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, adapter_listed);
    QFETCH(QString, cause);
    // The fault is set before the window exists, so the window never sees the adapter in the other
    // state.
    sim::adapter().faults().no_adapter = !adapter_listed;
    Gui g;
    const QStringList before = lines(g);
    // The bar starts at 3 of 10, so that ending at 0 of 1 is a real change and not what was there
    // already.
    set_bar(g, 3, 10);

    g.print_error(code);

    // The message first, exactly as it is, then at most one cause line.
    QStringList expected = before;
    // For -8 with an empty list this gives three lines: the startup line, the message and the
    // cause. For an unlisted code just the startup line remains.
    if (!message.isEmpty())
        expected << message;
    if (!cause.isEmpty())
        expected << cause;
    QCOMPARE(lines(g), expected);
    // The rule is expected even for a code without text, so each result closes its section of the
    // console.
    QCOMPARE(rule_count(g), 1);
    // The rule comes after the message: the last paragraph with text precedes it.
    QTextBlock last = GuiTestAccess::console(g)->document()->lastBlock();
    // The rule is in the last paragraph but one; an empty paragraph follows it, ready for the next
    // text.
    QVERIFY(has_rule(last.previous()));

    QProgressBar *bar = GuiTestAccess::progress_bar(g);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 1);
    QCOMPARE(bar->value(), 0);
    verify_state(g, true);
}

// print_error() is also what ends an operation. The data rows start from an idle window, so the
// way back from busy is checked here.
void TestWindow::print_error_resets_from_busy()
{
    Gui g;
    g.setEnabledButtons(false);
    // With 0 to 0 the bar has no end value, so the reset has to restore the range as well as the
    // value.
    set_bar(g, 0, 0); // busy indicator
    g.print_error(15);
    verify_state(g, true);
    QCOMPARE(GuiTestAccess::progress_bar(g)->maximum(), 1);
    QCOMPARE(GuiTestAccess::progress_bar(g)->value(), 0);
    QCOMPARE(lines(g).last(), QStringLiteral(">Canceled."));
}

void TestWindow::set_progress_data()
{
    QTest::addColumn<int>("ile");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("min_after");
    QTest::addColumn<int>("max_after");
    QTest::addColumn<int>("value_after");
    // The bar starts at 40 of 100.
    QTest::newRow("in range") << 65536 << 524288 << 0 << 524288 << 65536;
    QTest::newRow("full") << 100 << 100 << 0 << 100 << 100;
    QTest::newRow("zero") << 0 << 100 << 0 << 100 << 0;
    // The range is applied but 150 does not fit into it, so the bar keeps its 40. Limiting the
    // value would have given 100.
    QTest::newRow("above max keeps value") << 150 << 100 << 0 << 100 << 40;
    // Here too the old 40 stays; limiting the value would have given 0.
    QTest::newRow("negative keeps value") << -1 << 100 << 0 << 100 << 40;
    // The old 40 does not fit into 0 to 0, so nothing of it is kept and the value ends at 0.
    QTest::newRow("busy indicator") << 0 << 0 << 0 << 0 << 0;
}

void TestWindow::set_progress()
{
    QFETCH(int, ile);
    QFETCH(int, max);
    QFETCH(int, min_after);
    QFETCH(int, max_after);
    QFETCH(int, value_after);
    Gui g;
    // 40 differs from both ends of the range, so a kept value cannot be mistaken for a limited or
    // a reset one.
    set_bar(g, 40, 100);
    g.setProgress(ile, max);
    QProgressBar *bar = GuiTestAccess::progress_bar(g);
    QCOMPARE(bar->minimum(), min_after);
    QCOMPARE(bar->maximum(), max_after);
    QCOMPARE(bar->value(), value_after);
}

void TestWindow::enabled_buttons_both_ways()
{
    Gui g;
    g.setEnabledButtons(false);
    verify_state(g, false);
    // The second call with the same argument must leave the state alone, which a toggle would not
    // do.
    g.setEnabledButtons(false);
    verify_state(g, false);
    g.setEnabledButtons(true);
    verify_state(g, true);
    // The settings panel is never locked.
    g.setEnabledButtons(false);
    QVERIFY(GuiTestAccess::settings(g)->isEnabled());
}

// ends_idle gives the state expected afterwards, and changes_nothing asks in addition that no
// button moved.
void TestWindow::ram_type_buttons_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("ends_idle");
    QTest::addColumn<bool>("changes_nothing");
    QTest::newRow("idle stays idle") << "idle" << true << true;
    QTest::newRow("busy stays busy") << "busy" << false << true;
    // Only Cart Info decides: with it enabled the idle state is applied in full...
    QTest::newRow("cart info on, rest busy") << "mixed-on" << true << false;
    // ...and with it disabled nothing is touched.
    QTest::newRow("cart info off, rest idle") << "mixed-off" << false << true;
}

void TestWindow::ram_type_buttons()
{
    QFETCH(QString, start);
    QFETCH(bool, ends_idle);
    QFETCH(bool, changes_nothing);
    Gui g;
    if (start == QLatin1String("busy")) {
        g.setEnabledButtons(false);
    } else if (start == QLatin1String("mixed-on")) {
        g.setEnabledButtons(false);
        // Only Cart Info is on here while Cancel is on as well, a mixture that setEnabledButtons()
        // does not produce.
        GuiTestAccess::cart_info_button(g)->setEnabled(true);
    } else if (start == QLatin1String("mixed-off")) {
        GuiTestAccess::cart_info_button(g)->setEnabled(false);
    }
    QList<bool> before;
    QList<QPushButton *> all = operation_buttons(g);
    // Cancel and About are added so that the comparison covers the buttons that
    // operation_buttons() leaves out.
    all << GuiTestAccess::cancel_button(g) << GuiTestAccess::about_button(g);
    for (QPushButton *b : all)
        before << b->isEnabled();

    g.setRamTypeButtons();

    QList<bool> after;
    for (QPushButton *b : all)
        after << b->isEnabled();
    // In the mixed-on row the buttons are meant to change, so only the final state is checked
    // there.
    if (changes_nothing)
        QCOMPARE(after, before);
    // The mixed-off state is neither idle nor busy, so verify_state() cannot describe it. The
    // comparison of before and after is the whole check for that row.
    if (start != QLatin1String("mixed-off"))
        verify_state(g, ends_idle);
}

void TestWindow::cancel_reaches_all_workers()
{
    Gui g;
    // Cancel is off in an idle window, and a click on a disabled button does nothing, so the
    // window is made busy first.
    g.setEnabledButtons(false);
    QTest::mouseClick(GuiTestAccess::cancel_button(g), Qt::LeftButton);
    // No worker is running, and still all five flags are expected: the window does not work out
    // which one is active.
    QVERIFY(GuiTestAccess::write_flash_thread(g)->cancel_flag.load());
    QVERIFY(GuiTestAccess::read_flash_thread(g)->cancel_flag.load());
    QVERIFY(GuiTestAccess::erase_flash_thread(g)->cancel_flag.load());
    QVERIFY(GuiTestAccess::read_ram_thread(g)->cancel_flag.load());
    QVERIFY(GuiTestAccess::write_ram_thread(g)->cancel_flag.load());
    // Cancel itself does not end the busy state: the worker's result does.
    verify_state(g, false);
}

void TestWindow::worker_signals_reach_window_data()
{
    QTest::addColumn<QString>("worker");
    QTest::newRow("write flash") << "write_flash";
    QTest::newRow("read flash") << "read_flash";
    QTest::newRow("erase flash") << "erase_flash";
    QTest::newRow("read ram") << "read_ram";
    QTest::newRow("write ram") << "write_ram";
}

// The workers are never started. Their signals are raised by name from the test, which checks the
// connections without running an operation.
void TestWindow::worker_signals_reach_window()
{
    QFETCH(QString, worker);
    Gui g;
    QThread *w = nullptr;
    if (worker == QLatin1String("write_flash"))
        w = GuiTestAccess::write_flash_thread(g);
    else if (worker == QLatin1String("read_flash"))
        w = GuiTestAccess::read_flash_thread(g);
    else if (worker == QLatin1String("erase_flash"))
        w = GuiTestAccess::erase_flash_thread(g);
    else if (worker == QLatin1String("read_ram"))
        w = GuiTestAccess::read_ram_thread(g);
    else
        w = GuiTestAccess::write_ram_thread(g);

    g.setEnabledButtons(false);
    // The call is made on the GUI thread and the slot runs before it returns, so the bar can be
    // read at once. 7 of 9 cannot be confused with the 0 of 1 the bar starts from.
    QMetaObject::invokeMethod(w, "set_progress", Q_ARG(int, 7), Q_ARG(int, 9));
    QCOMPARE(GuiTestAccess::progress_bar(g)->maximum(), 9);
    QCOMPARE(GuiTestAccess::progress_bar(g)->value(), 7);

    // The result code goes through print_error(): 15 prints the cancel line, adds a rule, frees
    // the buttons and puts the bar back to 0 of 1.
    QMetaObject::invokeMethod(w, "error", Q_ARG(int, 15));
    QCOMPARE(lines(g).last(), QStringLiteral(">Canceled."));
    QCOMPARE(rule_count(g), 1);
    verify_state(g, true);
    QCOMPARE(GuiTestAccess::progress_bar(g)->maximum(), 1);
}

void TestWindow::buttons_reach_their_slots_data()
{
    // With no adapter plugged in and an empty profile, every operation stops early with
    // a line of its own; seeing that line proves which slot the button reached.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("new_lines");
    // Each is followed by its cause line: the device list is empty, or Cart Info fills the panel in.
    // A run that went for the adapter opens with its provenance (the date normalised by lines_at()).
    const QStringList no_adapter{"Program: quorin 3.2", "Date: <time>", "Adapter: no adapter", ">Error opening device.",
                                 cause::kNoAdapter};
    QTest::newRow("Cart Info") << "Cart Info" << no_adapter;
    // The missing ROM size is noticed before the adapter is needed, so there are no provenance
    // lines.
    QTest::newRow("Read ROM") << "Read ROM" << QStringList{"Please set ROM SIZE.", cause::kRomSizeHint};
    // The flash probe's own port does not open: nothing is claimed about the cartridge.
    QTest::newRow("Write FLASH") << "Write FLASH" << no_adapter;
    QTest::newRow("Erase FLASH") << "Erase FLASH" << no_adapter;
    // Read RAM and Write RAM stop with the same lines here. save_buttons_ask_for_their_files()
    // tells the two apart by the captions of their dialogs.
    QTest::newRow("Read RAM") << "Read RAM" << QStringList{"Please set RAM TYPE and RAM SIZE.", cause::kRamHint};
    QTest::newRow("Write RAM") << "Write RAM" << QStringList{"Please set RAM TYPE and RAM SIZE.", cause::kRamHint};
}

void TestWindow::buttons_reach_their_slots()
{
    QFETCH(QString, button);
    QFETCH(QStringList, new_lines);
    // Set before the window is built, so that no slot can find an adapter.
    sim::adapter().faults().no_adapter = true;
    Gui g;
    const QStringList before = lines(g);
    QPushButton *target = nullptr;
    for (QPushButton *b : operation_buttons(g))
        if (b->text() == button)
            target = b;
    // A caption that matches no button would leave target null, so the test stops here before the
    // click.
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QStringList after = lines(g);
    // The pattern is tied to both ends of the line and asks for an offset from UTC. A date in
    // another form is not replaced, and the comparison below then fails.
    static const QRegularExpression date(
        QStringLiteral("^Date: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    after.replaceInStrings(date, QStringLiteral("Date: <time>"));
    // There is no waiting after the click: the lines have to be there when the slot returns. The
    // comparison is exact, so an additional line fails as well.
    QCOMPARE(after, before + new_lines);
    verify_state(g, true);
}

void TestWindow::save_buttons_ask_for_their_files_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Read RAM") << "Read RAM" << "Write to file...";
    QTest::newRow("Write RAM") << "Write RAM" << "Read Save from...";
}

void TestWindow::save_buttons_ask_for_their_files()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    Gui g;
    // With size and type set, the slot gets past the check that stops it in
    // buttons_reach_their_slots() and goes on to ask for a file.
    GuiTestAccess::settings(g)->setSaveSize(32768);
    GuiTestAccess::settings(g)->setRamType(2);
    QPushButton *target = button == QLatin1String("Read RAM") ? GuiTestAccess::read_ram_button(g)
                                                               : GuiTestAccess::write_ram_button(g);
    QString seen;
    // The file dialog runs its own event loop inside the click, so the test cannot go on until it
    // is closed. The timer fires within that loop and closes it from there.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null while no file dialog is up, and the next tick 5 ms later tries
        // again.
        if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            seen = d->windowTitle();
            // This ends the dialog's loop, after which the slot and then mouseClick() return.
            d->reject(); // the user cancels
        }
    });
    poll.start();
    QTest::mouseClick(target, Qt::LeftButton);
    poll.stop();
    // If no dialog came up, seen is still empty and the comparison fails.
    QCOMPARE(seen, caption);
    // A cancelled dialog must not change the folder that is remembered for the next one.
    QCOMPARE(GuiTestAccess::last_dir(g), QStringLiteral("."));
}

void TestWindow::create_port_gives_closed_unowned_port()
{
    Gui g;
    // The count is taken after the window is built, so only handles opened by create_port() could
    // make a difference.
    const int handles = sim::adapter().open_handles();
    // A QPointer turns null when its object is deleted, so the check below also shows that the
    // second call left the first port alive.
    QPointer<AbstractPort> a = g.create_port();
    QPointer<AbstractPort> b = g.create_port();
    QVERIFY(a && b && a != b);
    QVERIFY(a->parent() == nullptr);
    QCOMPARE(sim::adapter().open_handles(), handles);
    // The ports have no parent and QPointer does not own its object, so the test has to delete
    // them itself.
    delete a.data();
    delete b.data();
}

QTEST_MAIN(TestWindow)
#include "tst_ui_window.moc"
