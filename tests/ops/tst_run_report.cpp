// The lines a finished write or a failed read adds to its result: retries, the backup's
// extra reads, and that none of them claims more than the result allows.
#include "dump_digest.h"
#include "result_codes.h"
#include "run_report.h"

#include <QtTest>

namespace {

const QString kRecovered = QStringLiteral("Retries: %1 (the adapter link was recovered and the step repeated).");
const QString kNotRecovered = QStringLiteral("Retries: %1 (the adapter link could not be recovered).");
const QString kTriedAgain = QStringLiteral("Retries: %1 (failed steps were tried again).");
const QString kBackupReread =
    QStringLiteral("Backup: reads of the save memory disagreed; it was read %1 more time(s) until two in a row agreed.");
const QString kBackupUnsettled = QStringLiteral(
    "Backup: the save memory never read the same twice in a row; clean the cartridge contacts and try again.");

QStringList starting_with(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &l : lines) {
        if (l.startsWith(prefix))
            out << l;
    }
    return out;
}

} // namespace

class RunReportTest : public QObject
{
    Q_OBJECT
private slots:
    void retries_line_follows_the_result_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("line"); // empty: no retries line at all
        QTest::newRow("success after two recoveries") << int(kResultSuccess) << 2 << kRecovered.arg(2);
        QTest::newRow("success, none needed") << int(kResultSuccess) << 0 << QString();
        QTest::newRow("link gone after its retries") << int(kResultDeviceTransfer) << 3 << kNotRecovered.arg(3);
        QTest::newRow("link gone at once") << int(kResultDeviceTransfer) << 0 << QString();
        // The link did come back, but the run failed for another reason.
        QTest::newRow("read-back differs") << int(kResultVerifyFailed) << 1 << kTriedAgain.arg(1);
        QTest::newRow("backup failed") << int(kResultBackupFailed) << 1 << kTriedAgain.arg(1);
        QTest::newRow("canceled") << int(kResultCanceled) << 2 << kTriedAgain.arg(2);
        QTest::newRow("file write error") << int(kResultFileTransfer) << 1 << kTriedAgain.arg(1);
    }
    // A write report and the report of a failed read carry the same line; only a run that
    // succeeded says its link was recovered.
    void retries_line_follows_the_result()
    {
        QFETCH(int, code);
        QFETCH(int, retries);
        QFETCH(QString, line);
        TransferRecord record;
        record.retries = retries;
        const QStringList expected = line.isEmpty() ? QStringList() : QStringList{line};

        const QStringList written = write_report_lines(code, record, 1000, 32768);
        QCOMPARE(starting_with(written, QStringLiteral("Retries:")), expected);
        if (code != kResultSuccess) {
            QVERIFY(written.filter(QStringLiteral("was recovered")).isEmpty());
            DumpDigest digest;
            QStringList read;
            QCOMPARE(finish_read_report(code, true, digest, record, 1000, QStringList(), &read), code);
            QCOMPARE(read, expected);
        }
    }

    void backup_line_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("rereads");
        QTest::addColumn<bool>("unsettled");
        QTest::addColumn<QString>("line"); // empty: no backup line
        QTest::newRow("two reads agreed at once") << int(kResultSuccess) << 0 << false << QString();
        QTest::newRow("three extra reads") << int(kResultSuccess) << 3 << false << kBackupReread.arg(3);
        QTest::newRow("extra reads, then the read-back differs")
            << int(kResultVerifyFailed) << 1 << false << kBackupReread.arg(1);
        QTest::newRow("never agreed") << int(kResultBackupFailed) << 3 << true << kBackupUnsettled;
        // One bank needed an extra read and the next never agreed: the backup did not succeed,
        // so only the line that says so.
        QTest::newRow("agreed once, then never") << int(kResultBackupFailed) << 4 << true << kBackupUnsettled;
    }
    void backup_line()
    {
        QFETCH(int, code);
        QFETCH(int, rereads);
        QFETCH(bool, unsettled);
        QFETCH(QString, line);
        TransferRecord record;
        record.backup_rereads = rereads;
        record.backup_unsettled = unsettled;
        const QStringList lines = write_report_lines(code, record, 1000, 32768);
        QCOMPARE(starting_with(lines, QStringLiteral("Backup:")), line.isEmpty() ? QStringList() : QStringList{line});
    }
};

QTEST_GUILESS_MAIN(RunReportTest)
#include "tst_run_report.moc"
