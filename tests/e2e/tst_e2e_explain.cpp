// The window explains itself: cause lines after failures, the erase and close questions,
// the progress text, the console menu, the remembered folder and the demo title.
#include "test_platform.h"
#include "e2e_fixture.h"
#include "progress_text.h"
#include "translation_choice.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace e2e;

namespace {

const QString &kNoAdapter = cause::kNoAdapter;
const QString &kRefused = cause::kRefused;

void insert_32mbit()
{
    sim::adapter().insert_flash(sim::kFlashChips[2], 0x8000); // Pellaxa V3 (32Mbit), typical erase 40 s
}

} // namespace

class TestE2eExplain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Settings go to a folder of the test's own, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("QuorinTest"));
        QCoreApplication::setApplicationName(QStringLiteral("explain"));
    }

    void device_open_cause_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no adapter") << false << kNoAdapter;
        QTest::newRow("present, open refused") << true << kRefused;
    }
    void device_open_cause()
    {
        QFETCH(bool, listed);
        QFETCH(QString, cause);
        Session s;
        insert_32mbit();
        if (listed)
            sim::adapter().faults().refuse_open = true;
        else
            sim::adapter().faults().no_adapter = true;
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        QCOMPARE(s.appended(), lines_then_separator({">Error opening device.", cause}));
    }

    // Refusals the slots make before any worker runs: the message, then its cause line.
    void refusal_cause_data()
    {
        QTest::addColumn<int>("button");   // 0 Read ROM, 1 Read RAM
        QTest::addColumn<int>("ram_type"); // settings index
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("ROM SIZE unset") << 0 << 0
                                        << QStringList{"Please set ROM SIZE.",
                                                       "Cart Info reads the ROM SIZE from the cartridge and fills it in."};
        QTest::newRow("RAM unset") << 1 << 0
                                   << QStringList{"Please set RAM TYPE and RAM SIZE.",
                                                  "Cart Info reads the RAM TYPE and RAM SIZE from the cartridge and "
                                                  "fills them in."};
        QTest::newRow("EEPROM") << 1 << 1
                                << QStringList{"EEP not support.",
                                               "EEPROM saves cannot be reached through this adapter: its firmware "
                                               "reads and writes SRAM saves only."};
    }
    void refusal_cause()
    {
        QFETCH(int, button);
        QFETCH(int, ram_type);
        QFETCH(QStringList, shown);
        Session s;
        if (ram_type != 0) {
            s.settings()->setRamType(ram_type);
            s.settings()->setSaveSize(128);
        }
        s.mark();
        QTest::mouseClick(button == 0 ? Access::read_rom_button(*s.gui) : Access::read_ram_button(*s.gui),
                          Qt::LeftButton);
        QCOMPARE(s.appended(), lines(shown));
    }

    void file_and_size_causes()
    {
        QTemporaryDir dir;
        // A worker's file error names the file (its reason, when the run knew one, follows the path).
        {
            Session s;
            const QString path = dir.filePath(QStringLiteral("out.ws"));
            Access::file_path(*s.gui) = path;
            s.mark();
            s.gui->print_error(-3);
            QCOMPARE(s.appended(), lines_then_separator({">File write error.", QStringLiteral("File %1").arg(path)}));
        }
        // A save of the wrong size: both sizes.
        {
            Session s;
            insert_32mbit();
            s.settings()->setRamType(2);
            s.settings()->setSaveSize(1); // 8 KiB
            const QString path = dir.filePath(QStringLiteral("short.sav"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000, '\0'));
            f.close();
            s.mark();
            FileDialogAnswerer answers({path});
            QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
            QCOMPARE(s.appended(),
                     lines_then_separator({">Bad file size.", "The file is 1000 bytes; a save of the chosen RAM SIZE "
                                                              "is 8192 bytes. Choose the matching file or set RAM SIZE."}));
        }
        // An image larger than the chip: image size and capacity.
        {
            Session s;
            sim::adapter().insert_flash(sim::kFlashChips[0], 0); // Cindra 4Mbit
            const QString path = dir.filePath(QStringLiteral("big.ws"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(0x100000, '\x11'));
            f.close();
            s.mark();
            FileDialogAnswerer answers({path});
            QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
            QVERIFY(s.log.results.isEmpty()); // refused before a worker starts
            QVERIFY(s.appended().endsWith(lines_then_separator(
                {">Error opening file.", "The image is 1048576 bytes; the Cindra (4Mbit) flash chip holds 524288 "
                                         "bytes. Choose an image that fits the chip."})));
        }
    }

    void erase_question_default_no_and_answer_no_leaves_chip()
    {
        Session s;
        insert_32mbit();
        sim::adapter().load_flash(make_rom(0x80000, 5, 0x01, 0x00, 0x02, 0x00));
        const Bytes before = sim::adapter().rom_contents();
        MessageBoxAnswerer answer(QMessageBox::No);
        QTest::mouseClick(Access::erase_flash_button(*s.gui), Qt::LeftButton);
        QCOMPARE(answer.texts().size(), 1);
        QVERIFY2(answer.texts()[0].contains(QLatin1String("Pellaxa V3 (32Mbit)")), qPrintable(answer.texts()[0]));
        QVERIFY2(answer.texts()[0].contains(QLatin1String("about 40 seconds")), qPrintable(answer.texts()[0]));
        QCOMPARE(answer.last_default(), QMessageBox::No);
        QVERIFY(s.idle());
        QVERIFY(s.log.results.isEmpty());
        QCOMPARE(count_erase_frames(), 0);
        QVERIFY(sim::adapter().rom_contents() == before);
    }

    void cancel_during_erase_explains()
    {
        Session s;
        insert_32mbit();
        sim::adapter().faults().endless_erase = true; // stays running until the run's own bound
        MessageBoxAnswerer answer(QMessageBox::Yes);
        QTest::mouseClick(Access::erase_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.busy());
        s.mark();
        QTest::mouseClick(Access::cancel_button(*s.gui), Qt::LeftButton);
        QCOMPARE(s.appended(), lines({"An erase cannot be stopped once it has started; it usually takes about 40 "
                                      "seconds. Please wait for it to finish."}));
        QVERIFY(s.wait_result());
    }

    void closing_during_a_dump_asks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("keep working") << int(QMessageBox::No) << false;
        QTest::newRow("cancel and quit") << int(QMessageBox::Yes) << true;
    }
    void closing_during_a_dump_asks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        Session s;
        sim::adapter().insert_mask_rom(make_rom(0x400000, 9, 0x01, 0x00, 0x06, 0x00), 0);
        s.settings()->setRomSize(0x400000);
        QTemporaryDir dir;
        s.gui->show();
        {
            FileDialogAnswerer answers({dir.filePath(QStringLiteral("d.ws"))});
            QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
        }
        QVERIFY(s.busy());
        MessageBoxAnswerer box{QMessageBox::StandardButton(answer)};
        QCOMPARE(s.gui->close(), closed);
        QCOMPARE(box.titles(), QStringList{"Operation running"});
        QCOMPARE(s.gui->isVisible(), !closed);
        if (!closed)
            QTest::mouseClick(Access::cancel_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.wait_result());
    }

    void closing_during_an_erase_waits_for_it()
    {
        Session s;
        insert_32mbit();
        s.gui->show();
        sim::adapter().faults().endless_erase = true;
        MessageBoxAnswerer answer(QMessageBox::Yes);
        QTest::mouseClick(Access::erase_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.busy());
        QVERIFY(!s.gui->close());
        QVERIFY(s.gui->isVisible());
        QVERIFY(Access::erase_wait_window(*s.gui) && Access::erase_wait_window(*s.gui)->isVisible());
        QVERIFY(s.wait_result());
        QTRY_VERIFY(!s.gui->isVisible()); // closes itself once the erase has ended
        QVERIFY(!Access::erase_wait_window(*s.gui)->isVisible());
    }

    void progress_text_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("max");
        QTest::addColumn<qint64>("elapsed_ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << 0 << 0x400000 << qint64(0) << "0%";
        QTest::newRow("quarter in 10 s") << 0 << 0x100000 << 0x400000 << qint64(10000) << "25% · 102.4 KiB/s · 0:30 left";
        // Program + read-back span twice the image: the time left counts both phases.
        QTest::newRow("two phases, first half done") << 0 << 0x80000 << 0x100000 << qint64(5000)
                                                     << "50% · 102.4 KiB/s · 0:05 left";
        QTest::newRow("done") << 0 << 256 << 256 << qint64(40000) << "100%";
        QTest::newRow("erase") << 1 << 30 << 100 << qint64(75000) << "1:15 elapsed";
        QTest::newRow("long") << 0 << 1 << 1000 << qint64(4000) << "0% · 0.0 KiB/s · 1:06:36 left";
    }
    void progress_text()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(int, max);
        QFETCH(qint64, elapsed_ms);
        QFETCH(QString, text);
        ProgressText p;
        p.start(kind == 0 ? ProgressText::Kind::Transfer : ProgressText::Kind::Erase, 1000);
        QCOMPARE(p.text(value, max, 1000 + elapsed_ms), text);
    }

    // A run of several phases: the phase named, with its own percent, speed and time left
    // from its own start; the whole run's (value, max) only decides when all is done.
    void phase_text_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("name");
        QTest::addColumn<int>("value"); // the phase's own
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("whole_value");
        QTest::addColumn<int>("whole_max");
        QTest::addColumn<qint64>("phase_start_ms"); // the run starts at 1000
        QTest::addColumn<qint64>("now_ms");
        QTest::addColumn<QString>("text");
        const int backup = int(PhaseName::Backup), write = int(PhaseName::Write), verify = int(PhaseName::Verify);
        QTest::newRow("read-back half done, timed from its own start")
            << 2 << 2 << verify << 0x40000 << 0x80000 << 0xC0000 << 0x100000 << qint64(5000) << qint64(7000)
            << "verify 2/2 · 50% · 128.0 KiB/s · 0:02 left";
        QTest::newRow("backup half read while the bar is at a quarter")
            << 1 << 3 << backup << 0x8000 << 0x10000 << 0x8000 << 0x20000 << qint64(1000) << qint64(2000)
            << "backup 1/3 · 50% · 32.0 KiB/s · 0:01 left";
        QTest::newRow("phase just started") << 2 << 3 << write << 0 << 0x8000 << 0x10000 << 0x20000 << qint64(3000)
                                            << qint64(3000) << "write 2/3 · 0%";
        QTest::newRow("whole run done: the last phase done")
            << 3 << 3 << verify << 0x7E00 << 0x8000 << 0x20000 << 0x20000 << qint64(4000) << qint64(5000)
            << "verify 3/3 · 100%";
        QTest::newRow("no count: no 0/0") << 1 << 0 << write << 0x4000 << 0x8000 << 0x4000 << 0x10000 << qint64(1000)
                                          << qint64(1000) << "50%";
        QTest::newRow("nothing to move") << 1 << 1 << write << 0 << 0 << 0 << 0 << qint64(1000) << qint64(1000)
                                         << "write 1/1 · 100%";
    }
    void phase_text()
    {
        QFETCH(int, step);
        QFETCH(int, steps);
        QFETCH(int, name);
        QFETCH(int, value);
        QFETCH(int, max);
        QFETCH(int, whole_value);
        QFETCH(int, whole_max);
        QFETCH(qint64, phase_start_ms);
        QFETCH(qint64, now_ms);
        QFETCH(QString, text);
        ProgressText p;
        p.start(ProgressText::Kind::Transfer, 1000);
        PhaseReport r;
        r.step = step;
        r.steps = steps;
        r.name = PhaseName(name);
        r.value = 0;
        r.max = max;
        p.phase(r, phase_start_ms); // the phase's first report starts its clock
        r.value = value;
        p.phase(r, now_ms); // a later report of the same phase does not
        QCOMPARE(p.text(whole_value, whole_max, now_ms), text);
    }

    void progress_bar_shows_the_text()
    {
        Session s;
        qint64 now = 0;
        Access::progress_clock(*s.gui) = [&now] { return now; };
        s.gui->setEnabledButtons(false); // a run starts: the clock starts
        now = 2000;
        s.gui->setProgress(0x40000, 0x80000);
        QCOMPARE(Access::progress_bar(*s.gui)->text(), QStringLiteral("50% · 128.0 KiB/s · 0:02 left"));
        s.gui->print_error(1);
        QCOMPARE(Access::progress_bar(*s.gui)->text(), QStringLiteral("0%")); // the bar's own format again
    }

    void console_menu_clear_and_save()
    {
        Session s;
        Console *console = Access::console(*s.gui);
        console->print_line(QStringLiteral("line <b>one</b>"));
        std::unique_ptr<QMenu> menu(console->build_menu());
        QAction *clear = menu->findChild<QAction *>(QStringLiteral("clear_log"));
        QAction *save = menu->findChild<QAction *>(QStringLiteral("save_log"));
        QVERIFY(clear && save);
        QCOMPARE(save->text(), QStringLiteral("Save log..."));
        bool has_copy = false;
        for (QAction *a : menu->actions())
            has_copy = has_copy || a->text().contains(QLatin1String("Copy"));
        QVERIFY(has_copy);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        const QString expected = console->toPlainText();
        {
            FileDialogAnswerer answers({path});
            save->trigger();
            QCOMPARE(int(answers.dialogs().size()), 1);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The console's text, after the header that says what wrote it (tst_e2e_reports).
        const QString saved = QString::fromUtf8(f.readAll());
        QVERIFY2(saved.startsWith(QLatin1String("Program: quorin 3.2\n")), qPrintable(saved));
        QVERIFY2(saved.endsWith(QStringLiteral("\n\n") + expected), qPrintable(saved));
        clear->trigger();
        QVERIFY(console->toPlainText().isEmpty());
    }

    void folder_is_remembered_between_runs()
    {
        QTemporaryDir dir;
        {
            Session s;
            s.gui->use_saved_session();
            QCOMPARE(Access::last_dir(*s.gui), QStringLiteral(".")); // nothing saved yet
            insert_32mbit();
            s.settings()->setRomSize(0x400000);
            FileDialogAnswerer answers({dir.filePath(QStringLiteral("a.ws"))});
            QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
            QVERIFY(s.wait_result());
        }
        Session next;
        QCOMPARE(Access::last_dir(*next.gui), QStringLiteral(".")); // a window that did not ask keeps "."
        next.gui->use_saved_session();
        QCOMPARE(Access::last_dir(*next.gui), dir.path());
        QVERIFY(QFile::exists(settings_dir.path() + QStringLiteral("/QuorinTest/explain.ini")));
    }

    void demo_title()
    {
        Session s;
        const QString title = s.gui->windowTitle();
        s.gui->mark_demo();
        QCOMPARE(s.gui->windowTitle(), title + QString::fromUtf8(" — demo (emulated adapter)"));
    }

    void qt_texts_follow_the_translation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Japanese") << "quorin_jpn.qm" << QString::fromUtf8("キャンセル");
        QTest::newRow("Chinese") << "quorin_chs.qm" << QString::fromUtf8("取消");
    }
    void qt_texts_follow_the_translation()
    {
        QFETCH(QString, file);
        QFETCH(QString, cancel);
        QTranslator qt;
        const QString folder = testplatform::qt_catalogue_folder(QStringLiteral(QUORIN_QM_DIR));
        QVERIFY2(install_qt_translation(qt, folder + QLatin1Char('/') + file),
                 qPrintable(QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        QCoreApplication::removeTranslator(&qt);
        QVERIFY(!install_qt_translation(qt, QStringLiteral("/somewhere/other.qm")));
    }

private:
    static int count_erase_frames()
    {
        int n = 0;
        for (const sim::FrameRecord &f : sim::adapter().frame_log())
            n += f.command == kCmdEraseFlash ? 1 : 0;
        return n;
    }

    QTemporaryDir settings_dir;
};

QTEST_MAIN(TestE2eExplain)
#include "tst_e2e_explain.moc"
