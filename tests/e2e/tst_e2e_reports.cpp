// What the window's reports carry besides the operation: each run opens with its provenance
// (program, date, adapter), the day's log gets each run whole, a saved log opens with the
// program, the date and the adapter, and the bar names the phase of a run of several.
#include "e2e_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

const QString kTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");

// The provenance block as the console shows it, for a run on `adapter` ("" for none).
QRegularExpression provenance(const QString &adapter_line, const QString &next_line)
{
    return QRegularExpression(QStringLiteral("Program: quorin 3\\.2\\nDate: ") + kTime + QStringLiteral("\\n")
                              + QRegularExpression::escape(adapter_line + QLatin1Char('\n') + next_line));
}

const QString kNotRead = QStringLiteral("Adapter: serial QR0A1B2C, firmware not read");
const QString kKnown = QStringLiteral("Adapter: serial QR0A1B2C, firmware 01.23");

int dump(Session &s, const QString &path)
{
    const int before = s.log.results.size();
    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    return s.wait_result(before + 1) ? s.log.results.last() : -1000;
}

QByteArray logs_in(const QString &folder, QStringList *names)
{
    QByteArray all;
    const QDir d(folder);
    *names = d.entryList({QStringLiteral("quorin-*.log")}, QDir::Files, QDir::Name);
    for (const QString &n : *names) {
        QFile f(d.filePath(n));
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

} // namespace

class TestE2eReports : public QObject
{
    Q_OBJECT

private slots:
    void every_run_opens_with_its_provenance()
    {
        Session s;
        QTemporaryDir logs;
        s.gui->use_run_log(logs.path());
        sim::adapter().insert_mask_rom(make_rom(0x80000, 7, 0x01, 0x01, 0x02, 0x00), 0);
        s.settings()->setRomSize(1);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.ws")), b = dir.filePath(QStringLiteral("b.ws"));

        // No device information read yet: the serial of the opened adapter, the firmware not.
        QCOMPARE(dump(s, a), 1);
        QVERIFY2(s.console().contains(provenance(kNotRead, QStringLiteral("Reading data from ROM to file:"))),
                 qPrintable(s.console()));
        // Cart Info reads it, and says it first; the runs after it on that adapter name it.
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.console().contains(provenance(kKnown, QStringLiteral("--Device information--"))));
        QCOMPARE(dump(s, b), 1);
        QVERIFY(s.console().contains(provenance(kKnown, QStringLiteral("Reading data from ROM to file:"))));
        // Another adapter (another serial) is not taken for the one read before.
        sim::adapter().set_serial("QZ9Y8X7W");
        QCOMPARE(dump(s, a), 1);
        QVERIFY(s.console().contains(provenance(QStringLiteral("Adapter: serial QZ9Y8X7W, firmware not read"),
                                                QStringLiteral("Reading data from ROM to file:"))));
        // No adapter at all.
        sim::adapter().faults().no_adapter = true;
        {
            FileDialogAnswerer answers({b});
            QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
        }
        QVERIFY(s.console().contains(provenance(QStringLiteral("Adapter: no adapter"), QStringLiteral(">Error opening device."))));

        // The day's log: the five runs in order, each whole (provenance to result) and closed
        // by an empty line, none of the lines between runs.
        QStringList names;
        const QString log = QString::fromUtf8(logs_in(logs.path(), &names));
        QVERIFY(!names.isEmpty() && names.size() <= 2); // two only across midnight
        QVERIFY(log.startsWith(QLatin1String("Program: quorin 3.2\n")));
        QVERIFY(!log.contains(QLatin1String("started.")));
        const QStringList entries = log.split(QStringLiteral("Program: quorin 3.2\n"), Qt::SkipEmptyParts);
        QCOMPARE(entries.size(), 5);
        for (const QString &e : entries)
            QVERIFY2(e.endsWith(QLatin1String("\n\n")) && !e.endsWith(QLatin1String("\n\n\n")), qPrintable(e));
        QVERIFY(entries[0].contains(kNotRead) && entries[0].contains(a));
        QVERIFY(entries[0].contains(QLatin1String("SHA-256: ")) && entries[0].endsWith(QLatin1String(">Success!\n\n")));
        QVERIFY(entries[1].contains(kKnown + QStringLiteral("\n--Device information--")));
        QVERIFY(entries[1].contains(QLatin1String("--Cartridge information--")));
        QVERIFY(entries[2].contains(kKnown) && entries[2].endsWith(QLatin1String(">Success!\n\n")));
        QVERIFY(entries[3].contains(QLatin1String("QZ9Y8X7W")));
        QVERIFY2(entries[4].contains(QLatin1String("Adapter: no adapter\n>Error opening device.")), qPrintable(entries[4]));
    }

    void log_that_cannot_be_written_is_said_once()
    {
        Session s;
        QTemporaryDir dir;
        const QString taken = dir.filePath(QStringLiteral("logs"));
        QVERIFY(write_file(taken, Bytes{'x'}));
        s.gui->use_run_log(taken); // a file where the folder should be
        sim::adapter().insert_mask_rom(make_rom(0x80000, 7, 0x01, 0x01, 0x02, 0x00), 0);
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        s.settings()->setRomSize(1);
        QCOMPARE(dump(s, dir.filePath(QStringLiteral("c.ws"))), 1); // the run is not affected
        QCOMPARE(s.console().count(QStringLiteral("Could not add this run to the log")), 1);
        QVERIFY(read_file(taken) == Bytes{'x'});
    }

    void saved_log_opens_with_program_date_and_adapter()
    {
        Session s;
        Console *console = Access::console(*s.gui);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));
        QString why;
        // Before any run: no adapter used.
        QVERIFY2(console->save_log(path, &why), qPrintable(why));
        QString text = QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(read_file(path).data()),
                                                    int(read_file(path).size())));
        QVERIFY2(QRegularExpression(QStringLiteral("^Program: quorin 3\\.2\\nDate: ") + kTime
                                    + QStringLiteral("\\nAdapter: no adapter\\n\\n"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(text.endsWith(console->toPlainText()));
        // After Cart Info: its adapter.
        sim::adapter().insert_mask_rom(make_rom(0x80000, 7, 0x01, 0x01, 0x02, 0x00), 0);
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        QVERIFY(console->save_log(path, &why));
        const Bytes bytes = read_file(path);
        text = QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
        QVERIFY2(text.section(QLatin1Char('\n'), 2, 2) == kKnown, qPrintable(text));
        QVERIFY(text.endsWith(console->toPlainText()));
    }

    // Closing the window cancels its run, and the run's outcome still reaches the day's log:
    // the result that arrives after the event loop has ended is handled too.
    void run_cancelled_by_closing_has_its_outcome_in_the_log()
    {
        Session s;
        QTemporaryDir logs;
        s.gui->use_run_log(logs.path());
        s.gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.gui.get()));
        sim::adapter().insert_mask_rom(make_rom(0x80000, 7, 0x01, 0x01, 0x02, 0x00), 0);
        sim::adapter().set_line_mode(sim::LineMode::RealTime);
        s.settings()->setRomSize(1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("closed.ws"));
        {
            FileDialogAnswerer answers({path});
            QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!s.log.progress.isEmpty(), 10000); // a bank is in
        {
            MessageBoxAnswerer quit(QMessageBox::Yes);
            QVERIFY(s.gui->close());
            QCOMPARE(quit.texts(), QStringList{QStringLiteral("An operation is still running. Cancel it and quit?")});
        }
        s.gui.reset();

        QStringList names;
        const QString log = QString::fromUtf8(logs_in(logs.path(), &names));
        const QString entry = log.section(QStringLiteral("Program: quorin 3.2\n"), -1);
        QVERIFY2(entry.contains(QLatin1String("Reading data from ROM to file:\n") + path), qPrintable(log));
        QVERIFY2(entry.endsWith(path + QLatin1String(" was not written: no file was created, and the data read so "
                                                     "far was discarded.\n>Canceled.\n\n")),
                 qPrintable(log));
        QVERIFY(!QFileInfo::exists(path));
    }

    void demo_program_names_itself()
    {
        Session s;
        s.gui->mark_demo();
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        QVERIFY2(s.console().contains(QLatin1String("\nProgram: quorin-demo 3.2\n")), qPrintable(s.console()));
    }

    // Write RAM: backup (half the bar), write and read-back, each named with its own percent.
    void bar_names_the_phase()
    {
        Session s;
        const int size = 32768;
        sim::adapter().insert_mask_rom(make_rom(0x80000, 99, 0, 0, 2, 0), uint32_t(size));
        sim::adapter().load_sram(random_bytes(std::size_t(size), 5));
        s.settings()->setSaveSize(2);
        s.settings()->setRamType(2);
        QTemporaryDir dir;
        const QString incoming = dir.filePath(QStringLiteral("in.sav"));
        QVERIFY(write_file(incoming, random_bytes(std::size_t(size), 6)));
        QStringList texts;
        QProgressBar *bar = Access::progress_bar(*s.gui);
        // Connected after the window's own slot: the bar's text is already the new one.
        connect(Access::write_ram_thread(*s.gui), &WriteRamThread::set_progress, bar,
                [&texts, bar] { texts << bar->text(); });
        {
            FileDialogAnswerer answers({incoming});
            QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
            QVERIFY(s.wait_result());
        }
        QCOMPARE(s.log.results.last(), 1);
        QVERIFY(!texts.isEmpty());
        const QStringList phases{"backup 1/3 · ", "write 2/3 · ", "verify 3/3 · "};
        int phase = 0;
        for (const QString &t : texts) {
            QVERIFY2(!t.contains(QLatin1String("0/0")), qPrintable(t));
            while (phase < phases.size() && !t.startsWith(phases[phase]))
                ++phase; // phases only go forward
            QVERIFY2(phase < phases.size(), qPrintable(t + QStringLiteral(" | ") + texts.join(QStringLiteral(" | "))));
        }
        QVERIFY2(texts.first().startsWith(phases.first()), qPrintable(texts.first()));
        // The last report is the whole run done: the read-back at 100 %, not its last piece.
        QCOMPARE(texts.last(), QStringLiteral("verify 3/3 · 100%"));
        // The backup's own percent: half way through its reads is 50 %, while the bar is at a quarter.
        bool half = false;
        for (const QString &t : texts)
            half = half || t.startsWith(QStringLiteral("backup 1/3 · 50%"));
        QVERIFY2(half, qPrintable(texts.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestE2eReports)
#include "tst_e2e_reports.moc"
