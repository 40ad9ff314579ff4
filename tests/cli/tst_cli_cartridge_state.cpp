// The demo cartridge kept between runs of quorin-demo-cli (QUORIN_DEMO_STATE): left as it
// was by a refused erase, blank after an erase, holding what was programmed, erased only
// where an image needs it, sized by mirroring, and a damaged state file said and kept.
#include "cli_inputs.h"

#include <QFile>
#include <QTest>

class TestCliCartridgeState : public QObject, public CliHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(write_cli_inputs(*this));
    }

    void erase_refused_without_terminal_leaves_the_cartridge()
    {
        const QString state = at(QStringLiteral("erase-refused.state"));
        QVERIFY(run({"dump", "before.ws", "--force"}, {"QUORIN_DEMO_STATE=" + state}).exit == 0);
        QCOMPARE(run({"erase"}, {"QUORIN_DEMO_STATE=" + state}).exit, 1);
        QVERIFY(run({"dump", "after.ws", "--force"}, {"QUORIN_DEMO_STATE=" + state}).exit == 0);
        QCOMPARE(read_file(at(QStringLiteral("after.ws"))), read_file(at(QStringLiteral("before.ws"))));
    }

    void blank_cartridge_is_not_dumped_by_guess()
    {
        const QString state = at(QStringLiteral("blank.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"erase", "--yes"}, e).exit, 0);
        QFile::remove(at(QStringLiteral("blank.ws")));
        const Run r = run({"dump", "blank.ws"}, e);
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains("--size"), r.err.constData());
        QVERIFY(!QFile::exists(at(QStringLiteral("blank.ws"))));
        QCOMPARE(run({"dump", "blank.ws", "--size", "4M"}, e).exit, 0);
        QCOMPARE(read_file(at(QStringLiteral("blank.ws"))), QByteArray(0x80000, char(0xFF)));
    }

    void programmed_image_is_dumped_in_the_next_run()
    {
        const QString state = at(QStringLiteral("cart.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"program", "good.ws", "--erase"}, e).exit, 0);
        QVERIFY(QFile::exists(state));
        QFile::remove(at(QStringLiteral("back.ws")));
        const Run r = run({"dump", "back.ws", "--size", "8M"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QCOMPARE(read_file(at(QStringLiteral("back.ws"))), read_file(at(QStringLiteral("good.ws"))));
        // Without the state file the next run starts from the demo cartridge again.
        QFile::remove(at(QStringLiteral("demo.ws")));
        QCOMPARE(run({"dump", "demo.ws", "--size", "8M"}).exit, 0);
        QVERIFY(read_file(at(QStringLiteral("demo.ws"))) != read_file(at(QStringLiteral("good.ws"))));
    }

    void program_with_erase_erases_only_what_the_image_needs()
    {
        const QString state = at(QStringLiteral("sectors.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"program", "good.ws", "--erase"}, e).exit, 0);
        // A 64 KiB image over it: only the top 64 KiB are erased and programmed.
        const QByteArray small = make_image(0x10000, true, 0x02);
        QVERIFY(write_file(at(QStringLiteral("small.ws")), small));
        const Run r = run({"program", "small.ws", "--erase"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains("Erased 8 sector(s) the image needs"), r.out.constData());
        QFile::remove(at(QStringLiteral("sectors-back.ws")));
        // Two images in one megabyte: the footer's checksum cannot check out (exit 5), the dump is kept.
        QCOMPARE(run({"dump", "sectors-back.ws", "--size", "8M"}, e).exit, 5);
        const QByteArray back = read_file(at(QStringLiteral("sectors-back.ws")));
        const QByteArray good = read_file(at(QStringLiteral("good.ws")));
        QCOMPARE(back.right(0x10000), small);
        QCOMPARE(back.left(0xF0000), good.left(0xF0000));
    }

    void unknown_rom_code_is_sized_by_mirroring()
    {
        // A whole-chip image (4 MiB) whose footer names no size: the bank space repeats it.
        const QByteArray image = make_image(0x400000, true, 0x0E);
        QVERIFY(write_file(at(QStringLiteral("odd.ws")), image));
        const QString state = at(QStringLiteral("odd.state"));
        QFile::remove(state);
        const QStringList e{"QUORIN_DEMO_STATE=" + state};
        QCOMPARE(run({"program", "odd.ws", "--erase"}, e).exit, 0);
        QFile::remove(at(QStringLiteral("odd-back.ws")));
        const Run r = run({"dump", "odd-back.ws"}, e);
        QVERIFY2(r.exit == 0, r.err.constData());
        QVERIFY2(r.out.contains("mirroring"), r.out.constData());
        QCOMPARE(read_file(at(QStringLiteral("odd-back.ws"))), image);
    }

    void damaged_state_file_is_said_and_kept()
    {
        const QString state = at(QStringLiteral("damaged.state"));
        QByteArray damaged = "QRNDEMO\n";
        damaged.append(64, 'x');
        QVERIFY(write_file(state, damaged));
        const Run r = run({"info"}, {"QUORIN_DEMO_STATE=" + state});
        QCOMPARE(r.exit, 4);
        QVERIFY2(r.err.contains("damaged"), r.err.constData());
        QCOMPARE(read_file(state), damaged);
    }
};

QTEST_GUILESS_MAIN(TestCliCartridgeState)
#include "tst_cli_cartridge_state.moc"
