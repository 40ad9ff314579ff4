// Text from outside is shown and stored with everything that could end a line, start a
// terminal escape sequence or turn the text's direction written as a visible escape.
#include "safe_text.h"

#include <QtTest>

class TestSafeText : public QObject
{
    Q_OBJECT

private slots:
    void escapes_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain, with a backslash and non-ASCII") << QString::fromUtf8("C:\\roms\\ゲーム (J).ws")
                                                              << QString::fromUtf8("C:\\roms\\ゲーム (J).ws");
        QTest::newRow("line breaks and a tab") << "a\nb\r\tc" << "a\\nb\\r\\tc";
        QTest::newRow("a title change") << "x\x1b]0;owned\x07y" << "x\\x1b]0;owned\\x07y";
        QTest::newRow("a screen clear") << "\x1b[2J" << "\\x1b[2J";
        QTest::newRow("NUL and DEL") << QString(QChar(0)) + QStringLiteral("\x7f") << "\\x00\\x7f";
        QTest::newRow("next line, C1 CSI") << QString::fromUtf8("a\u0085b\u009bc") << "a\\x85b\\x9bc";
        QTest::newRow("line and paragraph separators") << QString::fromUtf8("a\u2028b\u2029c") << "a\\u2028b\\u2029c";
        QTest::newRow("bidirectional override") << QString::fromUtf8("evil\u202Esw.exe") << "evil\\u202esw.exe";
        QTest::newRow("marks, embeddings, isolates")
            << QString::fromUtf8("\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069")
            << "\\u200e\\u200f\\u061c\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069";
        QTest::newRow("the characters beside them stay") << QString::fromUtf8("\u2027\u202F\u2065\u206A")
                                                         << QString::fromUtf8("\u2027\u202F\u2065\u206A");
    }
    void escapes()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(safe_text(in), out);
        // Made safe once is safe: shown again, nothing changes.
        QCOMPARE(safe_text(safe_text(in)), out);
    }
};

QTEST_GUILESS_MAIN(TestSafeText)
#include "tst_safe_text.moc"
