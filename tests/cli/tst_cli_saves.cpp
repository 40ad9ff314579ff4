// quorin-demo-cli with saves larger than a bank and the files around them: the two bank
// orders on read, write and convert against a cartridge whose save chip decodes only the low
// bank bits, backups named after the game and listed, and sizes written in any unit.
#include "cli_fixture.h"

#include <QJsonArray>

namespace {

constexpr int kBank = 65536;
constexpr int kFlash = 0x400000; // the demo cartridge's 32 Mbit flash chip

void put_u32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i) & 0xFF));
}

// The demo programs' state file (QUORIN_DEMO_STATE) for the demo's flash chip holding `rom`,
// with save memory `save` as the chip holds it (its bank 0 first).
QByteArray demo_state(const QByteArray &rom, const QByteArray &save)
{
    QByteArray out("QRNDEMO\n", 8);
    put_u32(out, 1);
    out.append("\x20\x20\x56\x56", 4);
    put_u32(out, quint32(rom.size()));
    put_u32(out, quint32(save.size()));
    out += rom;
    out += save;
    put_u32(out, crc32_of(out));
    return out;
}

// The save memory of a state file written at the end of a run.
QByteArray save_in_state(const QByteArray &state, int save_size)
{
    return state.mid(24 + kFlash, save_size);
}

// A game for the flash chip: publisher 01, game id 2A, the footer's save code `save_code`.
QByteArray game_rom(char save_code)
{
    QByteArray rom = make_image(kFlash, true, 0x06);
    rom[kFlash - 16 + 8] = char(0x2A);
    rom[kFlash - 16 + 11] = save_code;
    seal_checksum(rom, true);
    return rom;
}

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    quint32 x = 0x9E3779B9u * quint32(seed + 1);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// What the adapter's transfers make of the chip's memory `chip`: file bank i is bank register
// value 63 - n + i, of which a chip of n banks sees the low bits.
QByteArray adapter_order(const QByteArray &chip)
{
    const int n = chip.size() / kBank;
    QByteArray file;
    for (int i = 0; i < n; ++i)
        file += chip.mid(((63 - n + i) & (n - 1)) * kBank, kBank);
    return file;
}

QStringList backups_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestCliSaves : public QObject, public CliHarness
{
    Q_OBJECT

    QString backups() const { return at(QStringLiteral("data/Calvetra/Drussel/save-backups")); }

    // A state file for a cartridge whose save of `size` bytes (footer code `code`) holds `chip`.
    QStringList cartridge(const QString &name, char code, const QByteArray &chip) const
    {
        const QString state = at(name);
        [&] { QVERIFY(write_file(state, demo_state(game_rom(code), chip))); }();
        return {QStringLiteral("QUORIN_DEMO_STATE=") + state};
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void orders_of_a_read_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<char>("code");
        QTest::newRow("128 KiB") << 0x20000 << char(0x03);
        QTest::newRow("256 KiB") << 0x40000 << char(0x04);
        QTest::newRow("512 KiB") << 0x80000 << char(0x05);
    }
    // The adapter's order is the chip rotated by a bank; the emulator's order and a conversion
    // of the adapter's file are the chip as it is; converting back gives the adapter's file.
    void orders_of_a_read()
    {
        QFETCH(int, size);
        QFETCH(char, code);
        const QByteArray chip = pattern(size, size);
        const QStringList e = cartridge(QStringLiteral("read.state"), code, chip);
        for (const char *f : {"adapter.sav", "emulator.sav", "converted.sav", "back.sav"})
            QFile::remove(at(QLatin1String(f)));

        Run r = run({"save", "read", "adapter.sav"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(read_file(at(QStringLiteral("adapter.sav"))), adapter_order(chip));
        QVERIFY2(r.out.contains("Bank order: adapter order"), r.out.constData());
        QVERIFY2(r.out.contains(QByteArray("the file starts with the chip's bank ")
                                + QByteArray::number(size / kBank - 1)),
                 r.out.constData());

        const QJsonObject o = run_json({"save", "read", "emulator.sav", "--layout", "emulator"}, 0, e);
        QCOMPARE(read_file(at(QStringLiteral("emulator.sav"))), chip);
        QCOMPARE(o.value("layout").toString(), QStringLiteral("emulator"));
        const QString report = o.value("report").toVariant().toStringList().join(QLatin1Char('\n'));
        QVERIFY2(report.contains(QLatin1String("Bank order: emulator order")), qPrintable(report));
        // The hashes are those of the file as it was written.
        QCOMPARE(o.value("sha256").toString().toLatin1(),
                 QCryptographicHash::hash(chip, QCryptographicHash::Sha256).toHex());

        r = run({"save", "convert", "adapter.sav", "converted.sav", "--to", "emulator"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(read_file(at(QStringLiteral("converted.sav"))), chip);
        r = run({"save", "convert", "emulator.sav", "back.sav", "--to", "adapter"});
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(read_file(at(QStringLiteral("back.sav"))), adapter_order(chip));
    }

    // A file in the emulator's order lands as it is in the chip; the backup before it is in the
    // adapter's order, named after the game, and writing it back restores the chip exactly.
    void write_in_emulator_order_and_restore()
    {
        const int size = 0x40000;
        const QByteArray before = pattern(size, 1);
        const QByteArray incoming = pattern(size, 2);
        const QStringList e = cartridge(QStringLiteral("write.state"), char(0x04), before);
        QDir(backups()).removeRecursively();
        QVERIFY(write_file(at(QStringLiteral("from-emulator.sav")), incoming));

        Run r = run({"save", "write", "from-emulator.sav", "--layout", "emulator"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(save_in_state(read_file(at(QStringLiteral("write.state"))), size), incoming);
        const QStringList made = backups_in(backups());
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.first().startsWith(QLatin1String("save-01-2A-")), qPrintable(made.first()));
        const QString backup = QDir(backups()).filePath(made.first());
        QCOMPARE(read_file(backup), adapter_order(before));
        QVERIFY2(r.out.contains(backup.toUtf8() + " (in adapter order)"), r.out.constData());

        r = run({"save", "write", backup}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(save_in_state(read_file(at(QStringLiteral("write.state"))), size), before);
    }

    // With --size and --type the footer is not needed for the profile, but is read for the name.
    void write_with_size_and_type_still_names_the_game()
    {
        const int size = 0x20000;
        const QStringList e = cartridge(QStringLiteral("named.state"), char(0x03), pattern(size, 3));
        QDir(backups()).removeRecursively();
        QVERIFY(write_file(at(QStringLiteral("new.sav")), pattern(size, 4)));
        const Run r = run({"save", "write", "new.sav", "--size", "1Mbit", "--type", "sram"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        const QStringList made = backups_in(backups());
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.first().startsWith(QLatin1String("save-01-2A-")), qPrintable(made.first()));
    }

    void bad_layout_is_a_usage_error_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("save read") << QStringList{"save", "read", "x.sav", "--layout", "sideways"};
        QTest::newRow("save write") << QStringList{"save", "write", "x.sav", "--layout", "linear"};
        QTest::newRow("convert") << QStringList{"save", "convert", "x.sav", "y.sav", "--to", "mirror"};
        QTest::newRow("layout on a dump") << QStringList{"dump", "x.ws", "--layout", "emulator"};
    }
    void bad_layout_is_a_usage_error()
    {
        QFETCH(QStringList, args);
        QVERIFY(write_file(at(QStringLiteral("x.sav")), QByteArray(0x8000, 'x')));
        const auto before = snapshot_but_logs(dir.path());
        const Run r = run(args);
        QCOMPARE(r.exit, 1);
        QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(differences(before, snapshot_but_logs(dir.path())), QString());
    }

    void convert_refuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("says");
        const auto row = [](const char *name, const QStringList &args, int exit, const char *says) {
            QTest::newRow(name) << args << exit << QString::fromUtf8(says);
        };
        row("no order", {"save", "convert", "big.sav", "out.sav"}, 1, "pass --to emulator");
        row("one file", {"save", "convert", "big.sav", "--to", "emulator"}, 1, "needs IN and OUT");
        row("missing IN", {"save", "convert", "absent.sav", "out.sav", "--to", "emulator"}, 4, "does not exist");
        row("IN a folder", {"save", "convert", "folder.sav", "out.sav", "--to", "emulator"}, 4, "not a regular file");
        row("IN of no save size", {"save", "convert", "odd.sav", "out.sav", "--to", "emulator"}, 1, "which no save has");
        row("IN larger than any save", {"save", "convert", "huge.sav", "out.sav", "--to", "emulator"}, 1,
            "is 2097152 bytes");
        row("IN not of --size", {"save", "convert", "big.sav", "out.sav", "--to", "emulator", "--size", "128KiB"}, 1,
            "--size says 128 KiB (1 Mbit)");
        row("a size no save has", {"save", "convert", "big.sav", "out.sav", "--to", "emulator", "--size", "3Mbit"}, 1,
            "unknown save size");
        row("OUT exists", {"save", "convert", "big.sav", "taken.sav", "--to", "emulator"}, 4, "taken.sav already exists");
        row("OUT is IN, even with --force", {"save", "convert", "big.sav", "big.sav", "--to", "emulator", "--force"}, 4,
            "names IN");
        row("OUT is IN by another name", {"save", "convert", "big.sav", "./big.sav", "--to", "adapter", "--force"}, 4,
            "names IN");
        row("the report is OUT", {"save", "convert", "big.sav", "out.sav", "--to", "emulator", "--report", "out.sav"},
            4, "names the run's own file");
    }
    // A refused conversion writes nothing and changes nothing.
    void convert_refuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, says);
        QVERIFY(write_file(at(QStringLiteral("big.sav")), pattern(0x40000, 5)));
        QVERIFY(write_file(at(QStringLiteral("odd.sav")), QByteArray(1000, 'o')));
        QVERIFY(write_file(at(QStringLiteral("taken.sav")), "keep me"));
        QFile huge(at(QStringLiteral("huge.sav")));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(0x200000));
        huge.close();
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.sav")));
        QFile::remove(at(QStringLiteral("out.sav")));
        const auto before = snapshot_but_logs(dir.path());
        const Run r = run(args);
        QCOMPARE(r.exit, exit);
        QVERIFY2(r.err.contains(says.toUtf8()), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(differences(before, snapshot_but_logs(dir.path())), QString());
    }

    void convert_copies_what_has_one_order_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("32 KiB") << 0x8000;
        QTest::newRow("64 KiB") << 0x10000;
    }
    void convert_copies_what_has_one_order()
    {
        QFETCH(int, size);
        const QByteArray save = pattern(size, 6);
        QVERIFY(write_file(at(QStringLiteral("small.sav")), save));
        QVERIFY(write_file(at(QStringLiteral("small-out.sav")), "an older file"));
        const QJsonObject o =
            run_json({"save", "convert", "small.sav", "small-out.sav", "--to", "emulator", "--force"}, 0);
        QCOMPARE(read_file(at(QStringLiteral("small-out.sav"))), save);
        QCOMPARE(o.value("reordered").toBool(true), false);
    }

    void sizes_in_any_unit_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output"); // made by the command
        QTest::addColumn<qint64>("bytes");   // its size; -1: the size is refused
        const auto dump = [](const char *size) { return QStringList{"dump", "d.ws", "--size", size, "--force"}; };
        const auto read = [](const char *size) { return QStringList{"save", "read", "s.sav", "--size", size, "--force"}; };
        QTest::newRow("dump 4Mbit") << dump("4Mbit") << "d.ws" << qint64(0x80000);
        QTest::newRow("dump 512KiB") << dump("512KiB") << "d.ws" << qint64(0x80000);
        QTest::newRow("dump 4M is 4 Mbit") << dump("4M") << "d.ws" << qint64(0x80000);
        QTest::newRow("dump 1MiB") << dump("1mib") << "d.ws" << qint64(0x100000);
        QTest::newRow("dump in bytes") << dump("524288") << "d.ws" << qint64(0x80000);
        QTest::newRow("dump 4 Mbit, as the window writes it") << dump("4 Mbit") << "d.ws" << qint64(0x80000);
        QTest::newRow("dump 512K is 512 Kbit, no ROM") << dump("512K") << "d.ws" << qint64(-1);
        QTest::newRow("dump 3Mbit") << dump("3Mbit") << "d.ws" << qint64(-1);
        QTest::newRow("dump 4MB") << dump("4MB") << "d.ws" << qint64(-1);
        QTest::newRow("save 32KiB") << read("32KiB") << "s.sav" << qint64(0x8000);
        QTest::newRow("save 256Kbit") << read("256Kbit") << "s.sav" << qint64(0x8000);
        QTest::newRow("save 32K is 32 KiB") << read("32K") << "s.sav" << qint64(0x8000);
        QTest::newRow("save in bytes") << read("32768") << "s.sav" << qint64(0x8000);
        QTest::newRow("save 64kbit") << read("64kbit") << "s.sav" << qint64(0x2000);
        QTest::newRow("save 32Kbit, no save") << read("32Kbit") << "s.sav" << qint64(-1);
        QTest::newRow("save 4M is 4 MiB, no save") << read("4M") << "s.sav" << qint64(-1);
        QTest::newRow("save 3000") << read("3000") << "s.sav" << qint64(-1);
    }
    void sizes_in_any_unit()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        QFETCH(qint64, bytes);
        QFile::remove(at(output));
        const Run r = run(args);
        if (bytes < 0) {
            QCOMPARE(r.exit, 1);
            // The hint names the sizes there are in both units.
            QVERIFY2(r.err.contains("(4 Mbit)") && r.err.contains("KiB"), r.err.constData());
            QVERIFY(!QFile::exists(at(output)));
            return;
        }
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(QFileInfo(at(output)).size(), bytes);
        // The report's size line gives both units.
        QVERIFY2(r.out.contains(QByteArray("Size: ") + QByteArray::number(bytes) + " bytes ("), r.out.constData());
        QVERIFY2(r.out.contains("bit)"), r.out.constData());
    }

    void help_says_what_bare_units_mean()
    {
        const Run r = run({"--help"});
        QCOMPARE(r.exit, 0);
        QVERIFY2(r.out.contains("4M = 4 Mbit") && r.out.contains("32K = 32 KiB"), r.out.constData());
        QVERIFY2(r.out.contains("save convert IN OUT") && r.out.contains("save backups"), r.out.constData());
    }

    // Backups newest first with their game, size and date; backups of older names and of an
    // unknown game among them; the list needs no adapter.
    void backups_are_listed_with_their_game()
    {
        QDir(backups()).removeRecursively();
        const Run none = run({"save", "backups"}, {QStringLiteral("QUORIN_DEMO_TEST_NO_ADAPTER=1")});
        QCOMPARE(none.exit, 0);
        QVERIFY2(none.out.contains("No save backups"), none.out.constData());

        QVERIFY(QDir().mkpath(backups()));
        QVERIFY(write_file(QDir(backups()).filePath(QStringLiteral("save-20200101-000000.sav")), QByteArray(8192, 'o')));
        QVERIFY(write_file(QDir(backups()).filePath(QStringLiteral("notes.txt")), "not a backup"));
        QVERIFY(write_file(at(QStringLiteral("mine.sav")), pattern(0x8000, 7)));
        // The demo cartridge (Bandai, game 51), then the same game once the footer is erased.
        QCOMPARE(run({"save", "write", "mine.sav"}).exit, 0);
        const QStringList erased{QStringLiteral("QUORIN_DEMO_STATE=") + at(QStringLiteral("erased.state"))};
        QFile::remove(at(QStringLiteral("erased.state")));
        QCOMPARE(run({"erase", "--yes"}, erased).exit, 0);
        const Run blank = run({"save", "write", "mine.sav", "--size", "32KiB", "--type", "sram"}, erased);
        QVERIFY2(blank.exit == 0, blank.err.constData());
        // Both may carry the same second; then the files' times tell which came last. Made
        // plain here, whatever the file system keeps of them.
        const QStringList demo_backups = QDir(backups()).entryList({QStringLiteral("save-01-51-*")}, QDir::Files);
        QCOMPARE(demo_backups.size(), 1);
        QFile demo_file(QDir(backups()).filePath(demo_backups.first()));
        QVERIFY(demo_file.open(QIODevice::ReadWrite));
        QVERIFY(demo_file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        demo_file.close();

        const QJsonObject o = run_json({"save", "backups"}, 0, {QStringLiteral("QUORIN_DEMO_TEST_NO_ADAPTER=1")});
        const QJsonArray list = o.value("backups").toArray();
        QCOMPARE(list.size(), 3);
        const QJsonObject newest = list.at(0).toObject();
        QVERIFY(newest.value("publisher_id").isNull());
        QVERIFY2(QFileInfo(newest.value("path").toString()).fileName().startsWith(QLatin1String("save-unknown-")),
                 qPrintable(newest.value("path").toString()));
        const QJsonObject demo = list.at(1).toObject();
        QCOMPARE(demo.value("publisher_id").toInt(), 0x01);
        QCOMPARE(demo.value("game_id").toInt(), 0x51);
        QCOMPARE(demo.value("publisher").toString(), QStringLiteral("Bandai (and misc.)"));
        QCOMPARE(demo.value("size").toDouble(), double(0x8000));
        QCOMPARE(list.at(2).toObject().value("date").toString(), QStringLiteral("2020-01-01T00:00:00"));

        const Run text = run({"save", "backups"});
        QCOMPARE(text.exit, 0);
        // After the report's opening lines (program, date, adapter, command line): the heading, then one
        // row per backup.
        QList<QByteArray> lines = text.out.split('\n');
        while (!lines.isEmpty() && !lines.first().startsWith("Command line: "))
            lines.removeFirst();
        if (!lines.isEmpty())
            lines.removeFirst();
        QVERIFY2(lines.size() >= 4, text.out.constData());
        QVERIFY2(lines.at(1).contains("game unknown"), text.out.constData());
        QVERIFY2(lines.at(2).contains("01-51 Bandai (and misc.)") && lines.at(2).contains("32 KiB (256 Kbit)"),
                 text.out.constData());
        QVERIFY2(lines.at(3).startsWith("2020-01-01 00:00:00") && lines.at(3).contains("an older backup"),
                 text.out.constData());
        QVERIFY(!text.out.contains("notes.txt"));
    }
};

QTEST_GUILESS_MAIN(TestCliSaves)
#include "tst_cli_saves.moc"
