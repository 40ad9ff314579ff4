// The console: plain-text lines, the separator, its look, and the scroll rule.
#include "console.h"
#include "translation_choice.h"

#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

namespace {

bool is_rule(const QTextBlock &b)
{
    return b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

// Blank once the <br> line separator is ignored.
bool is_blank(const QTextBlock &b)
{
    QString t = b.text();
    t.remove(QChar::LineSeparator);
    return t.trimmed().isEmpty();
}

QStringList block_texts(const Console &c)
{
    QStringList out;
    for (QTextBlock b = c.document()->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

int rule_count(const Console &c)
{
    int n = 0;
    for (QTextBlock b = c.document()->begin(); b.isValid(); b = b.next())
        n += is_rule(b) ? 1 : 0;
    return n;
}

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void looks();
    void text_is_always_plain_data();
    void text_is_always_plain();
    void line_breaks_make_paragraphs();
    void separator_follows_message();
    void line_after_separator_is_ordinary();
    void stays_at_bottom_when_at_bottom();
    void stays_put_when_scrolled_up();
    void typing_changes_nothing();
    void language_menu_remembers_the_choice();
    void run_reports_go_out_whole();
    void saved_log_opens_with_the_header();

private:
    QTemporaryDir settings_dir;
};

void TestConsole::initTestCase()
{
    // The Language menu writes the settings: into a folder of the test's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Calvetra"));
    QCoreApplication::setApplicationName(QStringLiteral("ConsoleTest"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
}

void TestConsole::language_menu_remembers_the_choice()
{
    QSettings().remove(QStringLiteral("language"));
    Console c;
    std::unique_ptr<QMenu> menu(c.build_menu());
    QMenu *languages = menu->findChild<QMenu *>(QStringLiteral("language_menu"));
    QVERIFY(languages);
    QCOMPARE(languages->title(), QStringLiteral("Language"));
    // Each in its own name; none chosen yet means the system's.
    const struct {
        const char *code;
        const char *text;
    } entries[] = {{"en", "English"}, {"ja", "日本語"}, {"zh", "中文"}, {"system", "System"}};
    for (const auto &e : entries) {
        QAction *a = languages->findChild<QAction *>(QStringLiteral("language_") + QLatin1String(e.code));
        QVERIFY2(a, e.code);
        QCOMPARE(a->text(), QString::fromUtf8(e.text));
        QVERIFY(a->isCheckable());
        QCOMPARE(a->isChecked(), QByteArray(e.code) == "system");
    }

    languages->findChild<QAction *>(QStringLiteral("language_ja"))->trigger();
    QCOMPARE(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("ja"));
    QCOMPARE(remembered_language(), QStringLiteral("ja"));
    // Said plainly that it waits for the next start.
    QVERIFY2(c.toPlainText().endsWith(QString::fromUtf8("Language: 日本語. It takes effect the next time Quorin starts.")),
             qPrintable(c.toPlainText()));

    // A new menu shows the remembered choice, and only it.
    menu.reset(c.build_menu());
    languages = menu->findChild<QMenu *>(QStringLiteral("language_menu"));
    QVERIFY(languages->findChild<QAction *>(QStringLiteral("language_ja"))->isChecked());
    QVERIFY(!languages->findChild<QAction *>(QStringLiteral("language_system"))->isChecked());
    languages->findChild<QAction *>(QStringLiteral("language_system"))->trigger();
    QCOMPARE(remembered_language(), QStringLiteral("system"));
    QVERIFY(c.toPlainText().endsWith(QStringLiteral("Language: the system's language. It takes effect the next time "
                                                    "Quorin starts.")));
}

void TestConsole::run_reports_go_out_whole()
{
    Console c;
    QStringList reports;
    c.run_ended = [&reports](const QString &text) { reports << text; };
    c.print_line(QStringLiteral("before any run"));
    c.start_run();
    c.print_line(QStringLiteral("Program: x\nDate: y"));
    c.print_line(QStringLiteral("result"));
    QVERIFY(reports.isEmpty()); // not before its separator
    c.print_separator();
    QCOMPARE(reports, QStringList{QStringLiteral("Program: x\nDate: y\nresult")});
    c.print_line(QStringLiteral("between runs"));
    c.print_separator(); // closes nothing
    QCOMPARE(reports.size(), 1);
    // A run left open is closed by the next one, and by end_run.
    c.start_run();
    c.print_line(QStringLiteral("declined"));
    c.start_run();
    c.print_line(QStringLiteral("next"));
    c.end_run();
    QCOMPARE(reports, (QStringList{"Program: x\nDate: y\nresult", "declined", "next"}));
    c.end_run();
    QCOMPARE(reports.size(), 3);
}

void TestConsole::saved_log_opens_with_the_header()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    Console c;
    c.print_line(QStringLiteral("line"));
    QString why;
    QVERIFY(c.save_log(path, &why));
    {
        QFile plain(path); // closed again: Windows replaces no file that is open
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("line")); // no header asked for: the text as it is
    }
    c.log_header = [] { return QStringList{"Program: quorin 3.2", "Date: now"}; };
    QVERIFY(c.save_log(path, &why));
    QFile headed(path);
    QVERIFY(headed.open(QIODevice::ReadOnly));
    QCOMPARE(headed.readAll(), QByteArray("Program: quorin 3.2\nDate: now\n\nline"));
}

void TestConsole::looks()
{
    Console c;
    QCOMPARE(c.minimumWidth(), 400);
    QVERIFY(c.isReadOnly());
    const QColor expected(112, 146, 190, 255);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(c.palette().brush(g, QPalette::Base).color(), expected);
        QCOMPARE(c.palette().brush(g, QPalette::Base).style(), Qt::SolidPattern);
    }
    QCOMPARE(c.font().family(), QStringLiteral("Courier"));
    QCOMPARE(c.font().pointSize(), 8);
    QVERIFY(!c.font().bold());
    QVERIFY(!c.font().italic());
}

void TestConsole::text_is_always_plain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("result message") << QStringLiteral(">Success!");
    QTest::newRow("tag-like file name") << QStringLiteral("Reading data from ROM to file:\n/tmp/<b>game</b>.ws");
    QTest::newRow("html document") << QStringLiteral("<html><body><h1>x</h1></body></html>");
    QTest::newRow("entity") << QStringLiteral("a &amp; b &lt;");
    QTest::newRow("leading and double spaces") << QStringLiteral("  two  spaces");
}

void TestConsole::text_is_always_plain()
{
    QFETCH(QString, text);
    Console c;
    c.print_line(QStringLiteral("before"));
    c.print_line(text);
    QCOMPARE(c.toPlainText(), QStringLiteral("before\n") + text);
}

void TestConsole::line_breaks_make_paragraphs()
{
    Console c;
    c.print_line(QStringLiteral("first"));
    c.print_line(QStringLiteral("\n--Flash information--"));
    c.print_line(QStringLiteral("Not supported!\n0"));
    QCOMPARE(block_texts(c), (QStringList{QStringLiteral("first"), QString(), QStringLiteral("--Flash information--"),
                                          QStringLiteral("Not supported!"), QStringLiteral("0")}));
}

void TestConsole::separator_follows_message()
{
    Console c;
    c.print_line(QStringLiteral("start"));
    c.print_line(QStringLiteral(">Success!"));
    c.print_separator();

    QCOMPARE(rule_count(c), 1);
    // The message, then only empty paragraphs up to the rule, then one empty line, at the end.
    QTextBlock b = c.document()->begin();
    while (b.isValid() && b.text() != QLatin1String(">Success!"))
        b = b.next();
    QVERIFY(b.isValid());
    QVERIFY(!is_rule(b));
    b = b.next();
    while (b.isValid() && !is_rule(b)) {
        QVERIFY2(is_blank(b), qPrintable(b.text()));
        b = b.next();
    }
    QVERIFY(b.isValid());
    const QTextBlock after = b.next();
    QVERIFY(after.isValid());
    QVERIFY(is_blank(after));
    QVERIFY(after.text().contains(QChar::LineSeparator)); // the <br>: one empty line
    QVERIFY(!after.next().isValid());
}

void TestConsole::line_after_separator_is_ordinary()
{
    Console c;
    c.print_line(QStringLiteral("a"));
    c.print_separator();
    c.print_line(QStringLiteral("<i>next</i>"));
    const QTextBlock last = c.document()->lastBlock();
    QCOMPARE(last.text(), QStringLiteral("<i>next</i>"));
    QVERIFY(!is_rule(last));
    QVERIFY(!last.charFormat().fontItalic());
    QCOMPARE(rule_count(c), 1);
}

void TestConsole::stays_at_bottom_when_at_bottom()
{
    Console c;
    c.resize(420, 120);
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QScrollBar *bar = c.verticalScrollBar();
    for (int i = 0; bar->maximum() == 0 && i < 200; ++i)
        c.print_line(QStringLiteral("line %1").arg(i));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    const int old_max = bar->maximum();
    c.print_line(QStringLiteral("newest"));
    QVERIFY(bar->maximum() > old_max);
    QCOMPARE(bar->value(), bar->maximum());

    const int before_rule = bar->maximum();
    c.print_separator();
    QVERIFY(bar->maximum() > before_rule);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestConsole::stays_put_when_scrolled_up()
{
    Console c;
    c.resize(420, 120);
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QScrollBar *bar = c.verticalScrollBar();
    for (int i = 0; i < 60; ++i)
        c.print_line(QStringLiteral("line %1").arg(i));
    QVERIFY(bar->maximum() > 10);

    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    c.print_line(QStringLiteral("newest"));
    c.print_separator();
    QCOMPARE(bar->value(), kept);

    bar->setValue(0);
    c.print_line(QStringLiteral("more"));
    QCOMPARE(bar->value(), 0);
}

void TestConsole::typing_changes_nothing()
{
    Console c;
    c.print_line(QStringLiteral("log"));
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    c.setFocus();
    QTest::keyClicks(&c, QStringLiteral("typed"));
    QTest::keyClick(&c, Qt::Key_Backspace);
    QCOMPARE(c.toPlainText(), QStringLiteral("log"));
    c.selectAll();
    QCOMPARE(c.textCursor().selectedText(), QStringLiteral("log"));
}

QTEST_MAIN(TestConsole)
#include "tst_ui_console.moc"
