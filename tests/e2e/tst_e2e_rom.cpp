// Read ROM through the window: dialog, suffix rule, the dump itself, cancel and the early stops.
#include "e2e_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace e2e;

namespace {

const QString kReading = QStringLiteral("Reading data from ROM to file:");

// Runs `body` with the ROM worker's cancel flag raised beforehand and clicks
// Cancel as soon as the run has cleared it, that is while the first bank is read
// (the line runs in real time, so a bank takes about 0.66 s).
void cancel_once_running(Session &s)
{
    ReadFlashThread *worker = Access::read_flash_thread(*s.gui);
    QTRY_VERIFY_WITH_TIMEOUT(!worker->cancel_flag.load(), 10000);
    QTest::mouseClick(Access::cancel_button(*s.gui), Qt::LeftButton);
}

} // namespace

class TestE2eRom : public QObject
{
    Q_OBJECT

private slots:
    void dump_data();
    void dump();
    void suffixRule_data();
    void suffixRule();
    void cancelInFirstBank();
    void unwritableTarget();
    void romSizeNotSet();
    void cancelledDialog();
    void noAdapter();
    void cartInfoThenDump_data();
    void cartInfoThenDump();
    void secondDumpRightAfterTheFirst();
    void footerChecksum_data();
    void footerChecksum();
    void lateAckOnCartInit();
    void replaceQuestion_data();
    void replaceQuestion();
    void dialogProposesTheHeaderName_data();
    void dialogProposesTheHeaderName();
};

void TestE2eRom::dump_data()
{
    QTest::addColumn<int>("entry"); // ROM SIZE box index
    QTest::addColumn<int>("size");
    QTest::newRow("4 Mbit") << 1 << 0x80000;
    QTest::newRow("128 Mbit") << 6 << 0x1000000;
}

void TestE2eRom::dump()
{
    QFETCH(int, entry);
    QFETCH(int, size);

    Session s;
    const Bytes rom = make_rom(std::size_t(size), uint32_t(size), 0x01, 0x01, entry == 1 ? 0x02 : 0x09, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(entry);
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();
    const QString chosen = dir.filePath(QStringLiteral("game.wsc"));

    FileDialogAnswerer answers({chosen});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);

    // The slot has returned: busy, and its line is already there, before any result.
    QVERIFY(s.busy());
    QCOMPARE(s.appended(), lines({kReading, chosen}));
    QVERIFY(s.wait_result());

    // One report entry right before the result line, describing the file as written.
    QCOMPARE(s.log.reports.size(), 1);
    const QStringList report = s.last_report();
    QCOMPARE(s.appended(), lines({kReading, chosen}) + lines(report) + lines_then_separator({">Success!"}));
    QCOMPARE(s.log.results, QList<int>{1});
    QVERIFY(read_file(chosen) == rom);
    QVERIFY2(has_lines(report, digest_lines(rom)), qPrintable(report.join('\n')));
    QCOMPARE(report.first(), QStringLiteral("Size: %1 bytes (%2 KiB, %3 Mbit)").arg(size).arg(size / 1024).arg(size / 131072));
    const QString sum = QString::number(rom_checksum(rom), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    QVERIFY(report.contains(QStringLiteral("Checksum: stored 0x%1, computed 0x%1, OK").arg(sum)));
    QCOMPARE(reported_retries(report), 0);

    const int banks = size / kBank;
    QList<QPair<int, int>> progress;
    for (int k = 1; k <= banks; ++k)
        progress << qMakePair(k * kBank, size);
    progress << qMakePair(size, size);
    QCOMPARE(s.log.progress, progress);
    std::vector<int> expected_banks;
    for (int b = 256 - banks; b <= 255; ++b)
        expected_banks.push_back(b);
    QVERIFY(register_writes(sim::adapter().frame_log(), kRegRomBank0) == expected_banks);

    QCOMPARE(int(answers.dialogs().size()), 1);
    const SeenFileDialog &d = answers.dialogs()[0];
    QCOMPARE(d.caption, QStringLiteral("Save ROM to..."));
    QCOMPARE(d.name_filters, (QStringList{"WSC Rom Dumps (*.wsc)", "WS Rom Dumps (*.ws)"}));
    QCOMPARE(d.directory, QDir(dir.path()).absolutePath());
    QCOMPARE(d.accept_mode, QFileDialog::AcceptSave);
    // The window asks about an existing name itself (and only once), with the suffix rule applied.
    QCOMPARE(d.options, QFileDialog::Options(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(d.parent, static_cast<QWidget *>(s.gui.get()));
    QVERIFY(answers.other_popups().isEmpty());

    QCOMPARE(Access::file_path(*s.gui), chosen);
    QCOMPARE(Access::last_dir(*s.gui), dir.path());
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(chosen));
}

void TestE2eRom::suffixRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("used");
    QTest::newRow("no suffix") << "game" << "game.ws";
    QTest::newRow("upper-case .WSC") << "GAME.WSC" << "GAME.WSC";
    QTest::newRow(".ws inside the name") << "old.ws.bak" << "old.ws.bak";
    QTest::newRow("mixed case .Ws") << "dump.Ws" << "dump.Ws";
    QTest::newRow(".sav gets .ws") << "save.sav" << "save.sav.ws";
}

void TestE2eRom::suffixRule()
{
    QFETCH(QString, chosen);
    QFETCH(QString, used);

    Session s;
    const Bytes rom = make_rom(0x80000, 7, 0x00, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(0x80000);
    QTemporaryDir dir;

    FileDialogAnswerer answers({dir.filePath(chosen)});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.appended_without_reports(), lines({kReading, dir.filePath(used)}) + lines_then_separator({">Success!"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{used});
    QVERIFY(read_file(dir.filePath(used)) == rom);
    QVERIFY(answers.other_popups().isEmpty()); // the name with its suffix is new: no question
    QCOMPARE(Access::file_path(*s.gui), dir.filePath(used));
}

void TestE2eRom::cancelInFirstBank()
{
    Session s;
    const Bytes rom = make_rom(0x80000, 11, 0x00, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    sim::adapter().set_line_mode(sim::LineMode::RealTime);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("part.ws"));
    // A cancel left over from before: the run clears it as its first step.
    Access::read_flash_thread(*s.gui)->cancel_flag.store(true);

    FileDialogAnswerer answers({chosen});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    cancel_once_running(s);
    QVERIFY(s.wait_result());

    // A run that did not finish has no dump report, only where its file stands.
    QCOMPARE(s.appended(),
             lines({kReading, chosen,
                    chosen + " was not written: no file was created, and the data read so far was discarded."}) +
                 lines_then_separator({">Canceled."}));
    // The bank in progress is completed, and nothing after it; no partial dump is put in place.
    QVERIFY(!QFileInfo::exists(chosen));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(s.log.progress, (QList<QPair<int, int>>{qMakePair(kBank, 0x80000)}));
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdReadRom), 1);
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(chosen));
}

void TestE2eRom::unwritableTarget()
{
    Session s;
    sim::adapter().insert_mask_rom(make_rom(0x80000, 5, 0, 0, 2, 0), 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    // A folder that is really a file: no one, root included, can create a file in it.
    QVERIFY(write_file(dir.filePath(QStringLiteral("notadir")), Bytes{1}));
    const QString chosen = dir.filePath(QStringLiteral("notadir/game.ws"));

    FileDialogAnswerer answers({chosen});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    // The message, then the file and the system's reason: "notadir" is a file, not a folder.
    QCOMPARE(s.appended(), lines({kReading, chosen}) +
                               lines_then_separator({">Error opening file.", QStringLiteral("File %1: %2").arg(chosen, testplatform::through_a_file_text())}));
    QCOMPARE(s.log.results, QList<int>{-2});
    QVERIFY(s.log.progress.isEmpty());
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eRom::romSizeNotSet()
{
    Session s;
    sim::adapter().insert_mask_rom(make_rom(0x80000, 5, 0, 0, 2, 0), 0);

    FileDialogAnswerer answers({});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    // The refusal and where the setting comes from; no separator.
    QCOMPARE(s.appended(), lines({"Please set ROM SIZE.", cause::kRomSizeHint}));
    QVERIFY(answers.dialogs().empty());
    QVERIFY(sim::adapter().frame_log().empty());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(s.idle());
    QCOMPARE(Access::last_dir(*s.gui), QStringLiteral("."));
    QVERIFY(Access::file_path(*s.gui).isEmpty());
}

void TestE2eRom::cancelledDialog()
{
    Session s;
    sim::adapter().insert_mask_rom(make_rom(0x80000, 5, 0, 0, 2, 0), 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();

    FileDialogAnswerer answers({QString()});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(int(answers.dialogs().size()), 1);
    QCOMPARE(answers.dialogs()[0].directory, QDir(dir.path()).absolutePath());
    QCOMPARE(Access::last_dir(*s.gui), QStringLiteral("."));
    QVERIFY(Access::file_path(*s.gui).isEmpty());
    QCOMPARE(s.appended(), QString());
    QVERIFY(sim::adapter().frame_log().empty());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(s.idle());
    QVERIFY(s.log.results.isEmpty());
}

void TestE2eRom::noAdapter()
{
    Session s;
    sim::adapter().faults().no_adapter = true;
    s.settings()->setRomSize(1);
    QTemporaryDir dir;

    FileDialogAnswerer answers({dir.filePath(QStringLiteral("game"))});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    // The device list is empty: nothing is plugged in.
    QCOMPARE(s.appended(), lines_then_separator({">Error opening device.", cause::kNoAdapter}));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // no file created
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eRom::cartInfoThenDump_data()
{
    QTest::addColumn<int>("colour");    // the footer's colour byte
    QTest::addColumn<bool>("cart_info");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("used");
    QTest::newRow("Color game: a bare name gets .wsc") << 0x01 << true << "namco" << "namco.wsc";
    QTest::newRow("mono game: a bare name gets .ws") << 0x00 << true << "namco" << "namco.ws";
    QTest::newRow("Color game without Cart Info: .ws") << 0x01 << false << "namco" << "namco.ws";
    QTest::newRow("Color game: .ws given stays") << 0x01 << true << "namco.ws" << "namco.ws";
    QTest::newRow("Color game: .ws inside the name stays") << 0x01 << true << "old.ws.bak" << "old.ws.bak";
}

// Cart Info reads the header's colour flag: a bare name gets the suffix it calls for.
void TestE2eRom::cartInfoThenDump()
{
    QFETCH(int, colour);
    QFETCH(bool, cart_info);
    QFETCH(QString, chosen);
    QFETCH(QString, used);
    Session s;
    const Bytes rom = make_rom(0x100000, 21, 0x2D, uint8_t(colour), 0x03, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    QTemporaryDir dir;

    if (cart_info) {
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        QCOMPARE(s.settings()->profile().rom_size, 0x100000);
    } else {
        s.settings()->setRomSize(0x100000);
    }

    FileDialogAnswerer answers({dir.filePath(chosen)});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());
    QCOMPARE(s.log.results, QList<int>{1});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{used});
    QVERIFY(read_file(dir.filePath(used)) == rom);
    QCOMPARE(Access::file_path(*s.gui), dir.filePath(used));
}

void TestE2eRom::secondDumpRightAfterTheFirst()
{
    Session s;
    const Bytes rom = make_rom(0x80000, 31, 0x00, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;

    FileDialogAnswerer answers({dir.filePath(QStringLiteral("one.ws")), dir.filePath(QStringLiteral("two.ws"))});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    // As soon as the window is idle again the user clicks once more; the worker
    // thread may not have returned from its run yet.
    QTRY_VERIFY_WITH_TIMEOUT(s.log.results.size() == 1, 30000);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result(2));

    QCOMPARE(s.log.results, (QList<int>{1, 1}));
    QVERIFY(read_file(dir.filePath(QStringLiteral("one.ws"))) == rom);
    QVERIFY(read_file(dir.filePath(QStringLiteral("two.ws"))) == rom);
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(s.idle());
}

void TestE2eRom::footerChecksum_data()
{
    QTest::addColumn<int>("stored"); // -1: the right one
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("checksum_line"); // %1 stored, %2 computed
    QTest::newRow("checks out") << -1 << 1 << ">Success!" << "Checksum: stored 0x%1, computed 0x%2, OK";
    QTest::newRow("wrong") << 0x1234 << -20
                           << ">Dump finished, but it does not check out: its checksum does not match. Clean the "
                              "cartridge contacts and dump again."
                           << "Checksum: stored 0x%1, computed 0x%2, mismatch";
    QTest::newRow("not set (0)") << 0 << 1 << ">Success!" << "Checksum: stored 0x%1 (not set), computed 0x%2";
}

// A footer checksum that does not match condemns the dump, not the file: it is complete
// and byte for byte what the cartridge holds, so the user can look at it.
void TestE2eRom::footerChecksum()
{
    QFETCH(int, stored);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, checksum_line);

    Session s;
    Bytes rom = make_rom(0x80000, 61, 0x01, 0x00, 0x02, 0x00);
    const uint16_t computed = rom_checksum(rom);
    if (stored >= 0) {
        QVERIFY(stored != computed);
        set_stored_checksum(rom, uint16_t(stored));
    }
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("odd.ws"));

    FileDialogAnswerer answers({chosen});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(s.log.results, QList<int>{result});
    const QStringList report = s.last_report();
    QCOMPARE(s.appended(), lines({kReading, chosen}) + lines(report) + lines_then_separator({message}));
    auto hex4 = [](int v) { return QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0')); };
    const int shown = stored >= 0 ? stored : computed;
    QVERIFY2(report.contains(checksum_line.arg(hex4(shown), hex4(computed))), qPrintable(report.join('\n')));
    QVERIFY(has_lines(report, digest_lines(rom)));
    QVERIFY(read_file(chosen) == rom);
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

// The acknowledgement of cart_init comes 2.5 s late. Taken by the next read, it used to
// shift every bank of the dump by one byte; now the step is recovered and repeated.
void TestE2eRom::lateAckOnCartInit()
{
    Session s;
    const Bytes rom = make_rom(0x80000, 62, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    sim::adapter().faults().late_byte_at_frame = 1; // the first frame of a dump is cart_init
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("late.ws"));

    FileDialogAnswerer answers({chosen});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    const auto log = sim::adapter().frame_log();
    QCOMPARE(log.front().command, kCmdCartInit);
    QCOMPARE(count_frames(log, kCmdCartInit), 2); // sent once more after the recovery
    QCOMPARE(s.log.results, QList<int>{1});
    QVERIFY(read_file(chosen) == rom);
    const QStringList report = s.last_report();
    QCOMPARE(reported_retries(report), 1);
    QVERIFY(report.contains(QStringLiteral("Retries: 1")));
    QVERIFY(has_lines(report, digest_lines(rom)));
    QCOMPARE(s.appended(), lines({kReading, chosen}) + lines(report) + lines_then_separator({">Success!"}));
}

void TestE2eRom::replaceQuestion_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
}

// "game" is chosen and game.ws exists: the dialog never asked about that name, so the window does.
void TestE2eRom::replaceQuestion()
{
    QFETCH(bool, replace);

    Session s;
    const Bytes rom = make_rom(0x80000, 63, 0x01, 0x00, 0x02, 0x00);
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("game.ws"));
    const Bytes old = random_bytes(1000, 64);
    QVERIFY(write_file(target, old));

    FileDialogAnswerer answers({dir.filePath(QStringLiteral("game"))});
    answers.answer_questions_with(replace ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(answers.other_popups().size(), 1, 10000);
    QVERIFY(answers.other_popups().first().contains(QDir::toNativeSeparators(target)));

    if (!replace) {
        QTest::qWait(20);
        QCOMPARE(s.appended(), QString()); // no message at all
        QVERIFY(read_file(target) == old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("game.ws")});
        QVERIFY(s.log.results.isEmpty());
        QVERIFY(sim::adapter().frame_log().empty());
        QCOMPARE(sim::adapter().open_handles(), 0);
        QVERIFY(s.idle());
        return;
    }
    QVERIFY(s.wait_result());
    QCOMPARE(s.log.results, QList<int>{1});
    QVERIFY(read_file(target) == rom);
    QCOMPARE(s.appended_without_reports(), lines({kReading, target}) + lines_then_separator({">Success!"}));
    QCOMPARE(answers.other_popups().size(), 1);
}

void TestE2eRom::dialogProposesTheHeaderName_data()
{
    QTest::addColumn<int>("colour");    // the footer's colour byte
    QTest::addColumn<int>("cart_info"); // 0: none; 1: Cart Info; 2: then one more that found no adapter
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");
    const QString wsc = QStringLiteral("WSC Rom Dumps (*.wsc)");
    const QString ws = QStringLiteral("WS Rom Dumps (*.ws)");
    QTest::newRow("Color game after Cart Info") << 0x01 << 1 << "WS-2D-51-v2.wsc" << wsc;
    QTest::newRow("mono game after Cart Info") << 0x00 << 1 << "WS-2D-51-v2.ws" << ws;
    QTest::newRow("no Cart Info, no name") << 0x01 << 0 << "" << wsc;
    QTest::newRow("a failed Cart Info drops the name") << 0x01 << 2 << "" << wsc;
}

// After Cart Info, Read ROM's dialog opens in the last folder with the header's name filled in
// and the filter of its suffix chosen; accepting it dumps under that name.
void TestE2eRom::dialogProposesTheHeaderName()
{
    QFETCH(int, colour);
    QFETCH(int, cart_info);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);

    Session s;
    Bytes rom = make_rom(0x80000, 71, 0x2D, uint8_t(colour), 0x02, 0x00);
    rom[rom.size() - 8] = 0x51; // game id
    rom[rom.size() - 7] = 0x82; // version 2 (bit 7 is no part of it)
    set_stored_checksum(rom, rom_checksum(rom));
    sim::adapter().insert_mask_rom(rom, 0);
    s.settings()->setRomSize(1);
    QTemporaryDir dir;
    Access::last_dir(*s.gui) = dir.path();
    if (cart_info >= 1)
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
    if (cart_info == 2) {
        sim::adapter().faults().no_adapter = true;
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
        sim::adapter().faults().no_adapter = false;
    }
    const QString chosen = dir.filePath(proposed.isEmpty() ? QStringLiteral("game.wsc") : proposed);

    FileDialogAnswerer answers({chosen});
    QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(int(answers.dialogs().size()), 1);
    const SeenFileDialog &d = answers.dialogs()[0];
    QCOMPARE(d.proposed_name, proposed);
    QCOMPARE(d.selected_filter, filter);
    QCOMPARE(d.directory, QDir(dir.path()).absolutePath());
    QCOMPARE(d.name_filters, (QStringList{"WSC Rom Dumps (*.wsc)", "WS Rom Dumps (*.ws)"}));
    QCOMPARE(s.log.results, QList<int>{1});
    QVERIFY(read_file(chosen) == rom);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(chosen).fileName()});
}

QTEST_MAIN(TestE2eRom)
#include "tst_e2e_rom.moc"
