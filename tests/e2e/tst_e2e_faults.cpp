// Adapter faults in the middle of each operation, through the window: the right
// message, the port and the file closed, the buttons back, and nothing hangs.
#include "e2e_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace e2e;

namespace {

enum Op { kDump, kSaveRead, kSaveWrite, kProgram, kErase };

// Where to arm a fault: the `occurrence`-th frame of `command`, as a dry run of the
// same operation numbered it.
struct FrameRef {
    uint8_t command = 0;
    int occurrence = 0;
};

constexpr int kRomSize = 0x80000;

struct Scenario {
    Op op;
    int save_size; // save operations only
    QString path;
    Bytes rom;     // mask ROM for the dump, image file for programming
    Bytes sram;    // save memory before the run
    Bytes file;    // input file of the save write

    void set_up_cart(Session &s) const
    {
        sim::EmulatedAdapter &a = sim::adapter();
        switch (op) {
        case kDump:
            a.insert_mask_rom(rom, 0);
            s.settings()->setRomSize(kRomSize);
            break;
        case kSaveRead:
        case kSaveWrite:
            a.insert_mask_rom(make_rom(kRomSize, 1, 0, 0, 2, 0), uint32_t(save_size));
            a.load_sram(sram);
            s.settings()->setSaveSize(save_size);
            s.settings()->setRamType(2);
            break;
        case kProgram:
            a.insert_flash(sim::kFlashChips[0], 0);
            break;
        case kErase:
            a.insert_flash(sim::kFlashChips[0], 0);
            a.load_flash(make_rom(kRomSize, 2, 0, 0, 2, 0));
            break;
        }
        if (op == kSaveWrite)
            write_file(path, file);
        if (op == kProgram)
            write_file(path, rom);
    }

    QPushButton *button(Session &s) const
    {
        switch (op) {
        case kDump: return Access::read_rom_button(*s.gui);
        case kSaveRead: return Access::read_ram_button(*s.gui);
        case kSaveWrite: return Access::write_ram_button(*s.gui);
        case kProgram: return Access::write_flash_button(*s.gui);
        case kErase: return Access::erase_flash_button(*s.gui);
        }
        return nullptr;
    }

    // What the slot writes when it starts the worker (`backup`: the path Write RAM printed).
    QStringList start_lines(const QString &backup) const
    {
        switch (op) {
        case kDump: return {"Reading data from ROM to file:", path};
        case kSaveRead: return {"Reading data from RAM to file:", path};
        case kSaveWrite:
            return {"Writing data to RAM from file:", path, QStringLiteral("Save size: %1B").arg(save_size),
                    "Backing up the save memory first to:", backup};
        case kProgram: return {"Write flash from file:", path, image_checksum_ok_line(rom)};
        case kErase: return {"Erasing flash cartridge, please wait......"};
        }
        return {};
    }

    // One click, its dialog answered; true once the window has handled its result.
    bool run(Session &s) const
    {
        const int before = s.log.results.size();
        FileDialogAnswerer answers(op == kErase ? QStringList() : QStringList{path});
        QTest::mouseClick(button(s), Qt::LeftButton);
        return s.wait_result(before + 1, 120000);
    }
};

Scenario make_scenario(Op op, int save_size, const QString &dir)
{
    Scenario sc{op, save_size, QString(), Bytes(), Bytes(), Bytes()};
    switch (op) {
    case kDump:
        sc.path = dir + QStringLiteral("/dump.ws");
        sc.rom = make_rom(kRomSize, 3, 0, 0, 2, 0);
        break;
    case kSaveRead:
        sc.path = dir + QStringLiteral("/out.sav");
        sc.sram = random_bytes(std::size_t(save_size), 4);
        break;
    case kSaveWrite:
        sc.path = dir + QStringLiteral("/in.sav");
        sc.sram = random_bytes(std::size_t(save_size), 5);
        sc.file = random_bytes(std::size_t(save_size), 6);
        break;
    case kProgram:
        sc.path = dir + QStringLiteral("/image.ws");
        sc.rom = make_rom(kRomSize, 7, 0, 1, 2, 0);
        break;
    case kErase:
        break;
    }
    return sc;
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestE2eFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultMidOperation_data();
    void faultMidOperation();
};

void TestE2eFaults::faultMidOperation_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("save_size");
    QTest::addColumn<QString>("fault");   // unplug_frame, unplug_bytes, short, lost_ack, endless_erase
    QTest::addColumn<int>("command");     // frame the fault is tied to (with "occurrence")
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<qint64>("bytes");    // for unplug_bytes
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kept");        // bytes the output file holds (reads; 0: none is put in place), -1 not checked
    QTest::addColumn<int>("sent");        // block frames sent (writes), -1 not checked
    QTest::addColumn<int>("retries");     // failed steps recovered and repeated, as the report says

    const QString to_device = QStringLiteral(">Error sending data to device.");
    const QString success = QStringLiteral(">Success!");
    // A step that keeps failing is tried again kTransferRetries (3) times before the run ends.
    const int gave_up = 3;
    // Acknowledgements before the dump's second bank: cart init and one bank register write.
    const qint64 into_second_bank = 1 + 1 + kBank + 1 + 30000;

    // A cut-off line fails every retry at once; no half dump is put in place.
    QTest::newRow("dump: unplugged in the second bank")
        << kDump << 0 << "unplug_bytes" << 0 << 0 << into_second_bank << to_device << 0 << -1 << gave_up;
    // One failed step is recovered and repeated: the run ends byte-exact.
    QTest::newRow("dump: third bank comes back short")
        << kDump << 0 << "short" << int(kCmdReadRom) << 3 << qint64(0) << success << kRomSize << -1 << 1;
    QTest::newRow("dump: cart init never acknowledged")
        << kDump << 0 << "lost_ack" << int(kCmdCartInit) << 1 << qint64(0) << success << kRomSize << -1 << 1;
    QTest::newRow("dump: cart init acknowledged late")
        << kDump << 0 << "late" << int(kCmdCartInit) << 1 << qint64(0) << success << kRomSize << -1 << 1;
    QTest::newRow("dump: a bank register acknowledged late")
        << kDump << 0 << "late" << int(kCmdWriteRegister) << 4 << qint64(0) << success << kRomSize << -1 << 1;

    QTest::newRow("save read 1 Mbit: unplugged in the second bank")
        << kSaveRead << 131072 << "unplug_bytes" << 0 << 0 << into_second_bank << to_device << 0 << -1 << gave_up;
    QTest::newRow("save read 32 KiB: tenth piece comes back short")
        << kSaveRead << 32768 << "short" << int(kCmdReadRam) << 10 << qint64(0) << success << 32768 << -1 << 1;

    // A block whose ack was lost was carried out; sending it once more writes the same bytes.
    QTest::newRow("save write: fifth block never acknowledged")
        << kSaveWrite << 32768 << "lost_ack" << int(kCmdWriteRam) << 5 << qint64(0) << success << -1 << 256 + 1 << 1;
    QTest::newRow("save write 1 Mbit: unplugged after 20 blocks")
        << kSaveWrite << 131072 << "unplug_frame" << int(kCmdWriteRam) << 20 << qint64(0) << to_device << -1 << 20
        << gave_up;

    QTest::newRow("program: third block never acknowledged")
        << kProgram << 0 << "lost_ack" << int(kCmdProgramBlock) << 3 << qint64(0) << success << -1
        << kRomSize / kBlockSize + 1 << 1;
    QTest::newRow("program: unplugged after ten blocks")
        << kProgram << 0 << "unplug_frame" << int(kCmdProgramBlock) << 10 << qint64(0) << to_device << -1 << 10
        << gave_up;

    QTest::newRow("erase: never reports completion")
        << kErase << 0 << "endless_erase" << 0 << 0 << qint64(0) << ">Timeout!" << -1 << -1 << 0;
}

void TestE2eFaults::faultMidOperation()
{
    QFETCH(Op, op);
    QFETCH(int, save_size);
    QFETCH(QString, fault);
    QFETCH(int, command);
    QFETCH(int, occurrence);
    QFETCH(qint64, bytes);
    QFETCH(QString, message);
    QFETCH(int, kept);
    QFETCH(int, sent);
    QFETCH(int, retries);

    QTemporaryDir dir;
    const Scenario sc = make_scenario(op, save_size, dir.path());

    // Dry run: where the frame the fault belongs to falls in this operation.
    int frame = 0;
    if (command != 0) {
        Session s;
        sc.set_up_cart(s);
        QVERIFY(sc.run(s));
        QCOMPARE(s.log.results, QList<int>{1});
        frame = frame_number(sim::adapter().frame_log(), uint8_t(command), occurrence);
        QVERIFY(frame > 0);
        QFile::remove(sc.path);
    }

    Session s;
    sc.set_up_cart(s);
    sim::Faults &f = sim::adapter().faults();
    if (fault == QLatin1String("unplug_frame"))
        f.unplug_after_frames = frame;
    else if (fault == QLatin1String("unplug_bytes"))
        f.unplug_after_bytes = bytes;
    else if (fault == QLatin1String("short"))
        f.short_reply_at_frame = frame;
    else if (fault == QLatin1String("lost_ack"))
        f.drop_ack_at_frame = frame;
    else if (fault == QLatin1String("late"))
        f.late_byte_at_frame = frame;
    else if (fault == QLatin1String("endless_erase"))
        f.endless_erase = true;
    s.mark();

    QVERIFY2(sc.run(s), "the operation did not end");

    const QString backup = op == kSaveWrite ? backup_path_in(s.appended()) : QString();
    if (op == kSaveWrite)
        QVERIFY(!backup.isEmpty());
    const QStringList report = s.last_report();
    if (op == kErase) {
        QCOMPARE(s.appended(), lines(sc.start_lines(backup)) + lines_then_separator({message}));
    } else {
        // The report (if any) is one entry right before the result line.
        QCOMPARE(s.appended(), lines(sc.start_lines(backup)) + (report.isEmpty() ? QString() : lines(report)) +
                                   lines_then_separator({message}));
        QCOMPARE(reported_retries(report), retries);
    }
    QCOMPARE(s.log.results.size(), 1);
    QCOMPARE(sim::adapter().open_handles(), 0);
    if (!sc.path.isEmpty())
        QVERIFY(!file_is_open(sc.path));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());

    if (kept == 0)
        QVERIFY2(!QFileInfo::exists(sc.path), "a failed read put a partial file in place");
    if (kept > 0) {
        const Bytes source = op == kDump ? sc.rom : sram_in_file_order(sc.sram);
        QVERIFY(read_file(sc.path) == Bytes(source.begin(), source.begin() + kept));
    }
    if (sent >= 0) {
        const auto log = sim::adapter().frame_log();
        QCOMPARE(count_frames(log, op == kSaveWrite ? kCmdWriteRam : kCmdProgramBlock), sent);
    }
    // Success always means the cartridge holds the file.
    if (message == QLatin1String(">Success!") && op == kSaveWrite)
        QVERIFY(sram_in_file_order(sim::adapter().sram_contents()) == sc.file);
    if (message == QLatin1String(">Success!") && op == kProgram)
        QVERIFY(sim::adapter().rom_contents() == sc.rom);
    // A write that failed leaves its backup: what the save memory held before.
    if (op == kSaveWrite)
        QVERIFY(read_file(backup) == sram_in_file_order(sc.sram));

    // The window is usable again: the same operation on a healthy adapter goes through.
    sim::adapter().replug();
    f = sim::Faults();
    sc.set_up_cart(s);
    QVERIFY(sc.run(s));
    QCOMPARE(s.log.results.last(), 1);
    if (op == kDump)
        QVERIFY(read_file(sc.path) == sc.rom);
}

QTEST_MAIN(TestE2eFaults)
#include "tst_e2e_faults.moc"
