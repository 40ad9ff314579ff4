// The console: plain-text lines, the separator, its look, and the scroll rule.
#include "console.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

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
    void looks();
    void text_is_always_plain_data();
    void text_is_always_plain();
    void line_breaks_make_paragraphs();
    void separator_follows_message();
    void line_after_separator_is_ordinary();
    void stays_at_bottom_when_at_bottom();
    void stays_put_when_scrolled_up();
    void typing_changes_nothing();
};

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
