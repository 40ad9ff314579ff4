// The name a dump gets in a folder: the header's form, a list's game made a safe file name
// (hostile names from a list included), and which of the two is used.
#include "dump_name.h"
#include "rom_footer.h"

#include <QtTest>

namespace {

// A footer with these fields; every other byte 0 (`blank`: every byte 0xFF).
RomFooter footer(int publisher, int colour, int game, int version, bool blank = false)
{
    uint8_t raw[16] = {};
    if (blank) {
        std::fill(std::begin(raw), std::end(raw), uint8_t(0xFF));
    } else {
        raw[6] = uint8_t(publisher);
        raw[7] = uint8_t(colour);
        raw[8] = uint8_t(game);
        raw[9] = uint8_t(version);
    }
    return decode_rom_footer(raw);
}

// What every name made from a list must be, whatever it came from.
void check_safe(const QString &stem)
{
    QVERIFY2(!stem.contains(QLatin1Char('/')) && !stem.contains(QLatin1Char('\\')), qPrintable(stem));
    QVERIFY2(!stem.contains(QLatin1String("..")), qPrintable(stem));
    QVERIFY2(stem.toUtf8().size() <= kMaxStemBytes, qPrintable(stem));
    for (const QChar c : stem) {
        QVERIFY2(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format, qPrintable(stem));
        QVERIFY2(!QStringLiteral(":*?\"<>|").contains(c), qPrintable(stem));
    }
    if (!stem.isEmpty()) {
        QVERIFY2(!stem.startsWith(QLatin1Char('.')) && !stem.front().isSpace(), qPrintable(stem));
        QVERIFY2(!stem.endsWith(QLatin1Char('.')) && !stem.back().isSpace(), qPrintable(stem));
    }
}

} // namespace

class DumpNameTest : public QObject
{
    Q_OBJECT
private slots:
    void header_name_data()
    {
        QTest::addColumn<int>("publisher");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("game");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<QString>("name");
        QTest::newRow("Color game") << 0x01 << 0x01 << 0x51 << 0x00 << false << "WS-01-51-v0.wsc";
        QTest::newRow("mono game, hex in upper case") << 0x2D << 0x00 << 0x0A << 0x03 << false << "WS-2D-0A-v3.ws";
        QTest::newRow("version bit 7 is not the version") << 0x01 << 0x00 << 0xFE << 0x81 << false << "WS-01-FE-v1.ws";
        QTest::newRow("colour byte's other bits") << 0x01 << 0x02 << 0x01 << 0x00 << false << "WS-01-01-v0.ws";
        QTest::newRow("all zero") << 0 << 0 << 0 << 0 << false << "WS-00-00-v0.ws";
        QTest::newRow("erased") << 0 << 0 << 0 << 0 << true << "blank.ws";
    }
    void header_name()
    {
        QFETCH(int, publisher);
        QFETCH(int, colour);
        QFETCH(int, game);
        QFETCH(int, version);
        QFETCH(bool, blank);
        QFETCH(QString, name);
        QCOMPARE(header_dump_name(footer(publisher, colour, game, version, blank)), name);
    }

    void safe_stem_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("stem");
        const QString a200(200, QLatin1Char('a'));
        const QString o = QStringLiteral("ō");
        QTest::newRow("No-Intro name") << "Alpha Quest (Japan) (Rev 1)" << "Alpha Quest (Japan) (Rev 1)";
        QTest::newRow("Unicode kept") << QStringLiteral("Delta Kyōsō ワンダー 🎮")
                                      << QStringLiteral("Delta Kyōsō ワンダー 🎮");
        QTest::newRow("climbing out") << "../../etc/passwd" << "_._etc_passwd";
        QTest::newRow("climbing out, Windows") << "..\\..\\Windows\\win.ini" << "_._Windows_win.ini";
        QTest::newRow("absolute path") << "/etc/passwd" << "_etc_passwd";
        QTest::newRow("drive letter") << "C:\\x" << "C__x";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("only dots and blanks") << " . .. . " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("slash alone") << "/" << "_";
        QTest::newRow("hidden file") << ".bashrc" << "bashrc";
        QTest::newRow("dots inside") << "A..B...C" << "A.B.C";
        QTest::newRow("trailing dots and blanks") << "Game... " << "Game";
        QTest::newRow("leading blanks") << "  Game" << "Game";
        QTest::newRow("Windows' forbidden characters") << "Q: \"Why?\" <a|b> *" << "Q_ _Why__ _a_b_ _";
        QTest::newRow("line break and tab") << "line\nbreak\ttab\r" << "line_break_tab_";
        QTest::newRow("NUL") << QString(QStringLiteral("nul")) + QChar(0) + QStringLiteral("byte") << "nul_byte";
        QTest::newRow("DEL and C1 controls") << QStringLiteral("a\x7F" "b\u0085c") << "a_b_c";
        QTest::newRow("right-to-left override") << QStringLiteral("Evil\u202Egpj.ws") << "Evil_gpj.ws";
        QTest::newRow("zero-width space is a format character") << QStringLiteral("a\u200Bb") << "a_b";
        QTest::newRow("line separator") << QStringLiteral("x\u2028y\u2029z") << "x_y_z";
        QTest::newRow("lone surrogate") << QString(QStringLiteral("a")) + QChar(0xD800) + QStringLiteral("b") << "a_b";
        QTest::newRow("device name") << "CON" << "_CON";
        QTest::newRow("device name, any case, with a suffix") << "nul.tar" << "_nul.tar";
        QTest::newRow("device name before blanks") << "COM1 .x" << "_COM1 .x";
        QTest::newRow("device name with more after it") << "NUL (Japan)" << "NUL (Japan)";
        QTest::newRow("not a device") << "COM10" << "COM10";
        QTest::newRow("too long") << QString(300, QLatin1Char('a')) << a200;
        QTest::newRow("too long in UTF-8") << o.repeated(150) << o.repeated(100);
        QTest::newRow("a 4-byte character is not cut")
            << QString(198, QLatin1Char('a')) + QStringLiteral("🎮") << QString(198, QLatin1Char('a'));
        QTest::newRow("cut before a blank") << QString(199, QLatin1Char('a')) + QStringLiteral(" b")
                                            << QString(199, QLatin1Char('a'));
        QTest::newRow("device name at the limit") << QStringLiteral("CON.") + QString(196, QLatin1Char('b'))
                                                  << QStringLiteral("_CON.") + QString(195, QLatin1Char('b'));
    }
    void safe_stem()
    {
        QFETCH(QString, game);
        QFETCH(QString, stem);
        const QString made = safe_file_stem(game);
        QCOMPARE(made, stem);
        check_safe(made);
        QCOMPARE(safe_file_stem(made), made); // a safe name stays as it is
    }

    void file_name_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("rom");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("name");
        QTest::newRow("list's game, Color") << "Alpha Quest (Japan)" << "" << 1 << "Alpha Quest (Japan).wsc";
        QTest::newRow("list's game, mono") << "Alpha Quest (Japan)" << "" << 0 << "Alpha Quest (Japan).ws";
        QTest::newRow("hostile game") << "../evil" << "" << 1 << "_evil.wsc";
        QTest::newRow("no game") << "" << "" << 1 << "WS-01-51-v0.wsc";
        QTest::newRow("nothing usable left") << " .. " << "" << 0 << "WS-01-51-v0.ws";
        // The rom name is the file name collection managers check; the game's name is not.
        QTest::newRow("rom name wins") << "Alpha Quest (Japan)" << "Alpha Quest (Japan) (Unl).wsc" << 1
                                       << "Alpha Quest (Japan) (Unl).wsc";
        QTest::newRow("rom name's own suffix is kept") << "Mono Game" << "Mono Game (Japan).ws" << 1
                                                       << "Mono Game (Japan).ws";
        QTest::newRow("rom name's suffix in capitals") << "G" << "G (Japan).WSC" << 0 << "G (Japan).WSC";
        QTest::newRow("rom name without a suffix") << "G" << "G (Japan)" << 1 << "G (Japan).wsc";
        QTest::newRow("rom name with a foreign suffix") << "G" << "G (Japan).exe" << 0 << "G (Japan).exe.ws";
        QTest::newRow("hostile rom name") << "G" << "..\\../evil.wsc" << 1 << "_._evil.wsc";
        QTest::newRow("rom name with nothing usable") << "Alpha" << " .. " << 1 << "Alpha.wsc";
    }
    void file_name()
    {
        QFETCH(QString, game);
        QFETCH(QString, rom);
        QFETCH(int, colour);
        QFETCH(QString, name);
        const QString made = dump_file_name(footer(0x01, colour, 0x51, 0x00), game, rom);
        QCOMPARE(made, name);
        check_safe(made);
    }
};

QTEST_GUILESS_MAIN(DumpNameTest)
#include "tst_dump_name.moc"
