// quorin-demo-cli with lists of known dumps in either format: check vouched for by a clrmamepro
// list, a damaged one named, and dump DIR/ naming its file after the rom (or game) a list vouches
// or after the header, never replacing a file unasked.
#include "cli_fixture.h"
#include "test_platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>

namespace {

// A list in clrmamepro text (`text`) or Logiqx XML that knows `bytes` as `game`, its rom line
// named `rom` (none when empty). The names are written as each format escapes them.
QByteArray list_for(const QByteArray &bytes, const QString &game, bool text, const QString &rom = QString())
{
    const QByteArray size = QByteArray::number(bytes.size());
    const QByteArray crc = QByteArray::number(qulonglong(crc32_of(bytes)), 16).rightJustified(8, '0').toUpper();
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    const QByteArray sha1 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    QByteArray name = game.toUtf8();
    QByteArray rom_name = rom.toUtf8();
    if (text) {
        for (QByteArray *n : {&name, &rom_name})
            n->replace('\\', "\\\\").replace('"', "\\\"");
        const QByteArray named = rom.isEmpty() ? QByteArray() : "name \"" + rom_name + "\" ";
        return "clrmamepro (\r\n\tname \"Bandai - WonderSwan Color\"\r\n\tversion 20240101-000000\r\n)\r\n\r\n"
               "game (\r\n\tname \"" + name + "\"\r\n\tdescription \"" + name + "\"\r\n\trom ( " + named + "size "
               + size + " crc " + crc + " md5 " + md5 + " sha1 " + sha1 + " )\r\n)\r\n";
    }
    for (QByteArray *n : {&name, &rom_name})
        n->replace('&', "&amp;").replace('<', "&lt;").replace('"', "&quot;").replace('\n', "&#10;");
    const QByteArray named = rom.isEmpty() ? QByteArray() : "name=\"" + rom_name + "\" ";
    return "<?xml version=\"1.0\"?>\n<datafile>\n\t<game name=\"" + name + "\">\n\t\t<rom " + named + "size=\""
           + size + "\" crc=\"" + crc + "\" md5=\"" + md5 + "\" sha1=\"" + sha1 + "\"/>\n\t</game>\n</datafile>\n";
}

// Every file under `root`, hidden ones too, relative to it.
QStringList files_under(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TestCliLists : public QObject, public CliHarness
{
    Q_OBJECT

    QByteArray demo; // the demo cartridge's ROM as a dump gives it

    // A fresh folder `name` under the test's folder holding one list; its path.
    QString list_folder(const QString &name, const QByteArray &list, const QString &file = QStringLiteral("ws.dat"))
    {
        QDir(at(name)).removeRecursively();
        [&] { QVERIFY(QDir(dir.path()).mkpath(name)); }();
        [&] { QVERIFY(write_file(at(name + QLatin1Char('/') + file), list)); }();
        return at(name);
    }

    QString fresh_folder(const QString &name)
    {
        QDir(at(name)).removeRecursively();
        [&] { QVERIFY(QDir(dir.path()).mkpath(name)); }();
        return at(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const Run r = run({"dump", "reference.wsc"});
        QVERIFY2(r.exit == 0, r.err.constData());
        demo = read_file(at(QStringLiteral("reference.wsc")));
        QCOMPARE(demo.size(), 0x80000);
        QVERIFY(write_file(at(QStringLiteral("bad.ws")), make_image(0x100000, false)));
    }

    // The first run makes the lists folder with its note; the folder chosen in the window is
    // the one the command line loads (and never made anew when it is gone).
    void lists_folder_first_start_and_choice()
    {
        const QString readme = at(QStringLiteral("data/Calvetra/Drussel/dat/README.txt"));
        QVERIFY2(read_file(readme).contains("WonderSwan"), qPrintable(readme));
        const QByteArray bad = read_file(at(QStringLiteral("bad.ws")));
        const QString chosen = list_folder(QStringLiteral("chosen-lists"), list_for(bad, "Chosen (Japan)", true));
        const QString conf = testplatform::run_settings_file(at(QStringLiteral("config")), at(QStringLiteral("data")));
        QVERIFY(QDir().mkpath(QFileInfo(conf).absolutePath()));
        QVERIFY(write_file(conf, "[General]\nlists_folder=" + chosen.toUtf8() + "\n"));
        const QJsonObject o = run_json({"check", "bad.ws"}, 0);
        QCOMPARE(o.value("known_dump").toObject().value("game").toString(), QStringLiteral("Chosen (Japan)"));
        QDir(chosen).removeRecursively();
        const Run r = run({"check", "bad.ws"});
        QCOMPARE(r.exit, 5);
        QVERIFY(!QFileInfo::exists(chosen));
        QFile::remove(conf);
    }

    // A clrmamepro list given with --dat vouches for an image whose checksum is off; the
    // report names the game.
    void check_trusts_a_clrmamepro_list()
    {
        const QByteArray bad = read_file(at(QStringLiteral("bad.ws")));
        const QString lists = list_folder(QStringLiteral("text-lists"), list_for(bad, "Odd \"Checksum\" (Japan)", true));
        const QJsonObject o = run_json({"check", "bad.ws", "--dat", lists}, 0);
        const QJsonObject known = o.value("known_dump").toObject();
        QCOMPARE(known.value("game").toString(), QStringLiteral("Odd \"Checksum\" (Japan)"));
        QCOMPARE(known.value("list").toString(), QStringLiteral("ws.dat"));
        QCOMPARE(o.value("checksum").toObject().value("ok").toBool(), false);
        const Run r = run({"check", "bad.ws", "--dat", lists});
        QCOMPARE(r.exit, 0);
        QVERIFY2(r.out.contains("Verified: Odd \"Checksum\" (Japan) (list ws.dat)"), r.out.constData());
    }

    // A damaged clrmamepro list vouches for nothing and is named.
    void damaged_clrmamepro_list_is_named()
    {
        const QByteArray bad = read_file(at(QStringLiteral("bad.ws")));
        QByteArray list = list_for(bad, "Odd Checksum (Japan)", true);
        list.chop(3); // the game's closing parenthesis
        const QString lists = list_folder(QStringLiteral("damaged-lists"), list, QStringLiteral("broken.dat"));
        const Run r = run({"check", "bad.ws", "--dat", lists});
        QCOMPARE(r.exit, 5);
        QVERIFY2(r.out.contains("Known-dump list skipped as damaged: broken.dat"), r.out.constData());
        QVERIFY2(!r.out.contains("Verified"), r.out.constData());
    }

    void folder_dump_is_named_data()
    {
        QTest::addColumn<QString>("game"); // empty: no list
        QTest::addColumn<QString>("rom");  // the list's rom name; empty: the rom line has none
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named_after");
        const QString none;
        const QString unl = QStringLiteral("Demo Cart (World) (Unl).wsc");
        // The rom name is the one collection managers check: it wins over the game's name.
        QTest::newRow("clrmamepro rom name") << "Demo Cart (World)" << unl << true << unl << "known_dump";
        QTest::newRow("Logiqx rom name") << "Demo Cart (World)" << unl << false << unl << "known_dump";
        QTest::newRow("rom name's own suffix") << "Demo Cart (World)" << "Demo Cart (Mono).ws" << true
                                               << "Demo Cart (Mono).ws" << "known_dump";
        QTest::newRow("rom name without a suffix") << "Demo Cart (World)" << "Demo Cart" << false << "Demo Cart.wsc"
                                                   << "known_dump";
        QTest::newRow("rom name climbing out") << "Demo" << "../../outside.wsc" << false << "_._outside.wsc"
                                               << "known_dump";
        QTest::newRow("clrmamepro, no rom name") << "Demo Cart (World)" << none << true << "Demo Cart (World).wsc"
                                                 << "known_dump";
        QTest::newRow("Logiqx, no rom name") << "Demo Cart (World)" << none << false << "Demo Cart (World).wsc"
                                             << "known_dump";
        QTest::newRow("no list: the header") << "" << none << true << "WS-01-51-v0.wsc" << "header";
        QTest::newRow("climbing out") << "../../outside" << none << true << "_._outside.wsc" << "known_dump";
        QTest::newRow("absolute path") << "/tmp/evil" << none << false << "_tmp_evil.wsc" << "known_dump";
        QTest::newRow("quotes, backslash, line break") << "A \"b\" \\c\nd" << none << false << "A _b_ _c_d.wsc"
                                                      << "known_dump";
        QTest::newRow("nothing usable: the header") << " .. " << " . " << true << "WS-01-51-v0.wsc" << "header";
    }
    // The dump lands whole under its name inside the folder, and nothing else is left there.
    void folder_dump_is_named()
    {
        QFETCH(QString, game);
        QFETCH(QString, rom);
        QFETCH(bool, text);
        QFETCH(QString, name);
        QFETCH(QString, named_after);
        const QString lists = game.isEmpty() ? fresh_folder(QStringLiteral("no-lists"))
                                             : list_folder(QStringLiteral("lists"), list_for(demo, game, text, rom));
        const QString out = fresh_folder(QStringLiteral("out/deeper"));
        const QStringList before = files_under(dir.path());
        const QJsonObject o = run_json({"dump", "out/deeper/", "--dat", lists}, 0);
        QCOMPARE(o.value("file").toString(), QStringLiteral("out/deeper/") + name);
        QCOMPARE(o.value("named_after").toString(), named_after);
        if (!game.isEmpty())
            QCOMPARE(o.value("known_dump").toObject().value("rom").toString(), rom);
        QCOMPARE(files_under(out), QStringList{name});
        QVERIFY(read_file(QDir(out).filePath(name)) == demo);
        QStringList after = files_under(dir.path());
        after.removeAll(QStringLiteral("out/deeper/") + name);
        QCOMPARE(after, before); // nothing outside the folder, no staged file left
        const QString report = o.value("report").toVariant().toStringList().join(QLatin1Char('\n'));
        if (game.isEmpty())
            QVERIFY2(report.contains(QLatin1String("Not in the known-dump lists")) ||
                         report.contains(QLatin1String("no list loaded")),
                     qPrintable(report));
        else
            // A line break in a list's game name is shown as \n, never as a line of its own.
            QVERIFY2(report.contains(QStringLiteral("Verified: ") + QString(game).replace(QLatin1Char('\n'), QLatin1String("\\n"))),
                     qPrintable(report));
    }

    // A taken name is never replaced unasked: the dump is compared with the file there. A
    // different file stays, the dump is kept beside it (exit 5); an identical one stays alone
    // (exit 0); --force replaces it.
    void folder_dump_never_replaces_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("name");
        QTest::newRow("the list's name") << true << "Demo Cart (World).wsc";
        QTest::newRow("the header's name") << false << "WS-01-51-v0.wsc";
    }
    void folder_dump_never_replaces()
    {
        QFETCH(bool, listed);
        QFETCH(QString, name);
        const QString lists = listed ? list_folder(QStringLiteral("lists"), list_for(demo, "Demo Cart (World)", true))
                                     : fresh_folder(QStringLiteral("no-lists"));
        const QString out = fresh_folder(QStringLiteral("taken"));
        const QString target = QDir(out).filePath(name);
        QVERIFY(write_file(target, "precious"));
        const Run r = run({"dump", "taken/", "--dat", lists});
        QCOMPARE(r.exit, 5);
        QVERIFY2(r.err.contains("differs from the existing file from offset 0x0"), r.err.constData());
        QVERIFY2(r.err.contains(QStringLiteral("kept as taken/%1.new").arg(name).toUtf8()), r.err.constData());
        QVERIFY2(r.err.contains("--force"), r.err.constData());
        QCOMPARE(read_file(target), QByteArray("precious"));
        QCOMPARE(files_under(out), (QStringList{name, name + QStringLiteral(".new")}));
        QVERIFY(read_file(target + QStringLiteral(".new")) == demo);

        QVERIFY(QFile::remove(target + QStringLiteral(".new")));
        QVERIFY(write_file(target, demo));
        const Run same = run({"dump", "taken/", "--dat", lists});
        QVERIFY2(same.exit == 0, same.err.constData());
        QVERIFY2(same.out.contains("identical to the existing file"), same.out.constData());
        QCOMPARE(files_under(out), QStringList{name});

        QVERIFY(write_file(target, "precious"));
        const Run forced = run({"dump", "taken/", "--dat", lists, "--force"});
        QVERIFY2(forced.exit == 0, forced.err.constData());
        QVERIFY(read_file(target) == demo);
        QCOMPARE(files_under(out), QStringList{name});
    }

    // Refused before anything is read: a folder that is not there, or a file named like one.
    void folder_dump_needs_a_folder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("no such folder") << "nowhere/";
        QTest::newRow("a file") << "reference.wsc/";
    }
    void folder_dump_needs_a_folder()
    {
        QFETCH(QString, file);
        const QStringList before = files_under(dir.path());
        const Run r = run({"dump", file});
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains((file + QStringLiteral(" is not an existing folder")).toUtf8()), r.err.constData());
        QVERIFY2(!r.out.contains("Reading data"), r.out.constData());
        QCOMPARE(files_under(dir.path()), before);
    }

    // The --report file may not take the dump's name: the dump is not written under it.
    void folder_dump_name_is_not_the_report()
    {
        const QString out = fresh_folder(QStringLiteral("reported"));
        const Run r = run({"dump", "reported/", "--dat", fresh_folder(QStringLiteral("no-lists")), "--report",
                           "reported/WS-01-51-v0.wsc"});
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains("is the --report file"), r.err.constData());
        // The report is what lands there, not the dump.
        const QByteArray report = read_file(QDir(out).filePath(QStringLiteral("WS-01-51-v0.wsc")));
        QVERIFY2(report.contains("is the --report file"), report.left(200).constData());
        QCOMPARE(files_under(out), QStringList{QStringLiteral("WS-01-51-v0.wsc")});
    }
};

QTEST_GUILESS_MAIN(TestCliLists)
#include "tst_cli_lists.moc"
