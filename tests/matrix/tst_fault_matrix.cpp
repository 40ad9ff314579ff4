// The fault matrix: every operation of the window, driven through its slot with the
// file dialog answered, against every fault the emulated adapter can inject. The
// adapter's unplug is tried after every frame that a fault-free run of the operation
// sends; the per-frame faults on every frame they can bite.
//
// What each cell must show is derived in matrix_*.cpp, from the protocol script of the
// operation and a table of what a fault does to one frame of a given role, never from the
// code under test.
#include "matrix_expected.h"
#include "matrix_run.h"

#include <QtTest>

using namespace matrix;

namespace {

struct Baseline {
    Script script;
    int64_t elapsed_us = 0;
};

} // namespace

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matrix_data();
    void matrix();
    void cleanupTestCase();

private:
    Baseline baselines[kOpCount];
    int cells = 0;
    int passed = 0;
};

// Each operation once without a fault: it must send exactly the frames of its script
// (the matrix tries the unplug after each of them) and succeed.
void TestFaultMatrix::initTestCase()
{
    for (const OpInfo &info : kOps) {
        Baseline &b = baselines[int(info.op)];
        b.script = script_of(info.op);
        const Outcome out = run(info.op, Fault::None, 0);
        std::vector<int> sent, planned;
        for (const sim::FrameRecord &f : out.log)
            sent.push_back(f.command);
        for (const Step &s : b.script)
            planned.push_back(s.command);
        QVERIFY2(sent == planned, info.name);
        b.elapsed_us = out.elapsed_us;
    }
}

void TestFaultMatrix::matrix_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("frame");
    for (const OpInfo &info : kOps) {
        const Script &script = baselines[int(info.op)].script;
        for (const Cell &c : cells_of(script)) {
            const QString name = QStringLiteral("%1: %2").arg(QLatin1String(info.name), describe(script, c.fault, c.frame));
            QTest::newRow(qPrintable(name)) << info.op << c.fault << c.frame;
            ++cells;
        }
    }
}

void TestFaultMatrix::matrix()
{
    QFETCH(Op, op);
    QFETCH(Fault, fault);
    QFETCH(int, frame);

    const Baseline &base = baselines[int(op)];
    const Expected e = expect(op, base.script, fault, frame);
    const Outcome out = run(op, fault, frame);

    // First, in every cell: success never comes with a wrong file or a wrong cartridge,
    // except where nothing can see the fault (documented in `undetectable`).
    if (out.results == QList<int>{1} && !e.undetectable) {
        switch (op) {
        case Op::ReadRom: QVERIFY2(out.file == game(), "success with a wrong dump"); break;
        case Op::ReadRam: QVERIFY2(out.file == old_save(), "success with a wrong save file"); break;
        case Op::WriteRam:
            QVERIFY2(out.cart == new_save(), "success with a wrong save memory");
            QVERIFY2(out.backup == old_save(), "success with a wrong backup");
            break;
        case Op::WriteFlash: QVERIFY2(out.cart == homebrew(), "success with a wrong flash"); break;
        default: break;
        }
    }

    QCOMPARE(out.console, expected_console(op, e, out.path, out.backup_path));
    QCOMPARE(out.results, e.worker ? QList<int>{e.code} : QList<int>{});
    QVERIFY(out.idle);
    QVERIFY(out.bar_reset);
    QCOMPARE(out.open_handles, 0);
    QVERIFY(!out.file_open);
    QCOMPARE(out.unexpected_dialogs, 0);
    // The only boxes that come up are the erase question, once Erase FLASH has probed the chip
    // (answered Yes), and the sector-erase offer of Write FLASH to a chip it finds not empty
    // (answered No); each names the chip as the probe found it.
    QStringList popups;
    if (op == Op::EraseFlash && e.probe_failed == 0)
        popups << erase_question_of(!e.no_flash);
    if (op == Op::WriteFlash && e.stop_line == QLatin1String("Flash cartridge is not empty,Please erase first!"))
        popups << cause::sector_erase_question(QStringLiteral("Cindra (4Mbit)"));
    QCOMPARE(out.popups, popups);
    // The file dialog comes up unless the operation has none or stopped before it.
    const bool has_dialog =
        op != Op::CartInfo && op != Op::EraseFlash && e.stop_line.isEmpty() && e.probe_failed == 0;
    QCOMPARE(out.dialogs, has_dialog ? 1 : 0);

    // Bounded in virtual time: the fault-free run plus what the fault may cost.
    const int64_t bound = base.elapsed_us + e.allowance_us + kSlackUs;
    QVERIFY2(out.elapsed_us <= bound,
             qPrintable(QStringLiteral("took %1 us, bound %2 us").arg(out.elapsed_us).arg(bound)));
    if (e.gives_up)
        QVERIFY2(out.elapsed_us >= kEraseGiveUpUs, qPrintable(QString::number(out.elapsed_us)));
    if (e.recovered)
        QVERIFY2(out.elapsed_us >= base.elapsed_us + kRecoveryAtLeastUs,
                 qPrintable(QStringLiteral("took %1 us: no recovery?").arg(out.elapsed_us)));

    // The report: one entry right before the result line, or none.
    const QStringList report = out.reports.isEmpty() ? QStringList() : out.reports.last();
    QVERIFY(out.reports.size() <= 1);
    if (!report.isEmpty())
        QVERIFY(out.raw_console.contains(QLatin1Char('\n') + report.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                                         message_of(e.code)));
    const bool reads = op == Op::ReadRom || op == Op::ReadRam;
    const bool writes = op == Op::WriteRam || op == Op::WriteFlash;
    if (e.worker && reads && (e.code == 1 || e.code == -20)) {
        // The dump report describes the file as written, and counts the recovery.
        QVERIFY2(has_lines(report, digest_lines(out.file)), qPrintable(report.join('|')));
        QCOMPARE(reported_retries(report), e.worker_retry ? 1 : 0);
    } else if (e.worker && writes && e.code == 1) {
        QVERIFY(report.contains(QStringLiteral("Verified: read back and compared, every byte matches.")));
        QCOMPARE(reported_retries(report), e.worker_retry ? 1 : -1);
        QCOMPARE(report.filter(QStringLiteral("Backup: reads of the save memory disagreed")).size(), e.reread ? 1 : 0);
    } else if (e.worker && e.code == -5) {
        QCOMPARE(reported_retries(report), 3); // every retry of the step failed
    } else if (e.worker && e.code == -21) {
        QVERIFY2(report.filter(QStringLiteral("First difference at file offset")).size() == 1,
                 qPrintable(report.join('|')));
        QCOMPARE(reported_retries(report), -1);
    }

    switch (op) {
    case Op::CartInfo: {
        const QList<int> panel{out.profile.rom_size, out.profile.save_size, out.profile.save_type};
        if (e.info_failed)
            QCOMPARE(panel, (QList<int>{0x100000, 0x20000, 2}));
        else if (e.header == Header::Full)
            QCOMPARE(panel, (QList<int>{kRomSize, kSaveSize, 2}));
        else
            QCOMPARE(panel, (QList<int>{0, 0, 0}));
        break;
    }
    case Op::ReadRom:
    case Op::ReadRam:
        if (e.open_fails) {
            QVERIFY(!out.file_exists); // no file is created when the adapter does not open
        } else if (e.code != 1 && e.code != -20) {
            // A read that did not finish puts nothing in place.
            QVERIFY2(!out.file_exists, "a failed read left a partial file");
        } else {
            const bool rom = op == Op::ReadRom;
            const Bytes want = expected_output(base.script, e, rom ? game() : old_save(), rom ? kBank : kSavePiece);
            QCOMPARE(out.file.size(), want.size());
            QVERIFY(out.file == want);
        }
        break;
    case Op::WriteRam:
        QVERIFY(out.cart == expected_written(base.script, e, old_save(), new_save()));
        QVERIFY(out.file == new_save());
        if (e.worker) {
            QVERIFY(!out.backup_path.isEmpty());
            if (backup_complete(base.script, e)) {
                // Whatever a fault did to one of its reads, the backup is the save as it was.
                QVERIFY(out.backup_exists);
                QVERIFY(out.backup == old_save());
            } else {
                QVERIFY(!out.backup_exists);
            }
        }
        break;
    case Op::EraseFlash:
        if (e.open_fails || e.probe_failed)
            QVERIFY(out.cart == game());
        else if (e.code == 1)
            QVERIFY(all_ff(out.cart, 0, int(out.cart.size())));
        break;
    case Op::WriteFlash:
        QVERIFY(out.cart == expected_written(base.script, e, Bytes(kRomSize, 0xFF), homebrew()));
        break;
    }
    ++passed;
}

void TestFaultMatrix::cleanupTestCase()
{
    qInfo("fault matrix: %d cells, %d passed", cells, passed);
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
