// Write FLASH over a chip that is not blank: asked first, then only the sectors the image
// needs are erased before it is programmed and read back.
#include "e2e_fixture.h"
#include "flash_frames.h"

#include "flash_cfi.h"
#include "flash_probe.h"
#include "result_codes.h"
#include "usb_port.h"

#include <QtTest>

#include <algorithm>

using namespace e2e;

using flashframes::blocks_to_send;
using flashframes::erased_sectors;

namespace {

const QString kNotEmpty = QStringLiteral("Flash cartridge is not empty,Please erase first!");
const QString kWriting = QStringLiteral("Write flash from file:");
const QString kSectorsFirst = QStringLiteral("Erasing the sectors the image needs, then writing and verifying it.");
const QString kVerified = QStringLiteral("Verified: read back and compared, every byte matches.");
const QString kQuestionTitle = QStringLiteral("Erase sectors and write?");
const QString kTodo = QStringLiteral("To write the image, use Write FLASH again (it erases the sectors still needed), "
                                     "or Erase FLASH and then Write FLASH.");
const QString kStopping = QStringLiteral("Stopping the write: a sector erase under way runs to its end. Quorin "
                                         "closes once the write has stopped.");

constexpr int kImageSize = 0x80000;
// The image's second bank is all 0xFF; on the old game below it is too, so its sector
// already reads blank and is left alone.
constexpr int kBlankBank = 1;

const sim::FlashChipModel &chip_named(const char *name)
{
    for (int i = 0; i < sim::kFlashChipCount; ++i) {
        if (QByteArray(sim::kFlashChips[i].name) == name)
            return sim::kFlashChips[i];
    }
    qFatal("no emulated chip %s", name);
}

// A 4 Mbit image whose second bank is all 0xFF (blocks that are never sent).
Bytes homebrew_image(uint32_t seed)
{
    Bytes image = make_rom(kImageSize, seed, 0x00, 0x01, 0x02, 0x00);
    std::fill(image.begin() + kBlankBank * kBank, image.begin() + (kBlankBank + 1) * kBank, uint8_t(0xFF));
    set_stored_checksum(image, rom_checksum(image));
    return image;
}

// What the whole chip held before: random bytes, with the bank under the image's blank bank erased.
Bytes old_contents(uint32_t capacity, uint32_t seed)
{
    Bytes old = random_bytes(capacity, seed);
    const auto blank = old.begin() + long(capacity - kImageSize) + kBlankBank * kBank;
    std::fill(blank, blank + kBank, uint8_t(0xFF));
    return old;
}

int program_frames(const std::vector<sim::FrameRecord> &log)
{
    return count_frames(log, kCmdProgramBlock) + count_frames(log, kCmdProgramBlockAlt);
}

// Commands that change a flash chip: an erase or program sequence's steps, the chip erase, a block.
int changing_frames(const std::vector<sim::FrameRecord> &log)
{
    int n = count_frames(log, kCmdEraseFlash) + program_frames(log);
    for (const auto &f : log)
        n += f.command == kCmdWriteRam && f.length == 1 && (f.data[0] == 0x80 || f.data[0] == 0x30) ? 1 : 0;
    return n;
}

bool range_is(const Bytes &flash, uint32_t from, uint32_t to, uint8_t value)
{
    return std::all_of(flash.begin() + long(from), flash.begin() + long(to), [=](uint8_t b) { return b == value; });
}

bool range_equals(const Bytes &flash, const Bytes &old, uint32_t from, uint32_t to)
{
    return std::equal(flash.begin() + long(from), flash.begin() + long(to), old.begin() + long(from));
}

// The question as the user sees it, answered with a button or the Escape key.
class QuestionAnswerer
{
public:
    static constexpr int kEscape = -1;
    explicit QuestionAnswerer(int answer) : answer_(answer)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }
    // With cancel_file_dialogs, a file dialog that comes up after all is cancelled and
    // counted; otherwise it is left to a FileDialogAnswerer.
    bool cancel_file_dialogs = false;
    int file_dialogs = 0;
    QString title, text, yes_text, no_text;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QMessageBox::StandardButton escape_button = QMessageBox::NoButton;
    int asked = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == handled)
            return;
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (dialog && !cancel_file_dialogs)
            return;
        handled = modal;
        if (dialog) {
            ++file_dialogs;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        ++asked;
        title = box->windowTitle();
        text = box->text();
        yes_text = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text() : QString();
        no_text = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text() : QString();
        default_button = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        escape_button = box->escapeButton() ? box->standardButton(box->escapeButton()) : QMessageBox::NoButton;
        if (answer_ == kEscape)
            QTest::keyClick(box, Qt::Key_Escape);
        else if (QAbstractButton *b = box->button(QMessageBox::StandardButton(answer_)))
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    }
    int answer_;
    QTimer timer;
    QPointer<QWidget> handled;
};

// The phases the run named, in order, each once.
struct PhaseLog : QObject {
    QList<QPair<int, int>> steps; // (step, name)
    int steps_in_all = 0;
    void watch(WriteFlashThread *worker)
    {
        connect(worker, &WriteFlashThread::set_phase, this, [this](int step, int of, int name, int, int) {
            if (steps.isEmpty() || steps.last() != qMakePair(step, name))
                steps << qMakePair(step, name);
            steps_in_all = of;
        });
    }
};

} // namespace

class TestE2eFlashSectors : public QObject
{
    Q_OBJECT

    // The chip `name` holding the old game, the image in a file; the answer to the question
    // and the file dialog are the test's.
    struct Setup {
        const sim::FlashChipModel *chip;
        Bytes old;
        Bytes image;
        QString path;
    };
    Setup set_up(const char *name, const QTemporaryDir &dir)
    {
        Setup u;
        u.chip = &chip_named(name);
        sim::adapter().insert_flash(*u.chip, 0);
        u.old = old_contents(u.chip->capacity, 70);
        sim::adapter().load_flash(u.old);
        u.image = homebrew_image(71);
        u.path = dir.filePath(QStringLiteral("homebrew.ws"));
        write_file(u.path, u.image);
        return u;
    }

    // The frame that confirms the erase of the run's `sector`-th sector (from 1), counted in
    // single-byte writes from the click on: the probe sends four, the CFI query three, each
    // sector erase six, the last of them its confirm byte.
    static bool is_confirm_of_sector(uint8_t command, int *writes, int sector)
    {
        return command == kCmdWriteRam && ++*writes == 4 + 3 + 6 * sector;
    }

private slots:
    // The geometry is kept per chip id for the process; each test starts without it.
    void init() { forget_flash_geometry(); }

    void onlyTheNeededSectorsAreErased_data();
    void onlyTheNeededSectorsAreErased();
    void refusingTheQuestionSendsNothing_data();
    void refusingTheQuestionSendsNothing();
    void chipWithoutSectorTableIsNotErased_data();
    void chipWithoutSectorTableIsNotErased();
    void failureSaysWhereTheChipStands_data();
    void failureSaysWhereTheChipStands();
    void cancelDuringTheLastSector();
    void closingWaitsForTheSectorUnderWay();
};

void TestE2eFlashSectors::onlyTheNeededSectorsAreErased_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("erased");    // sectors the run erases
    QTest::addColumn<bool>("alt");
    // Top boot: seven 64 KiB sectors and the eight 8 KiB ones at the top hold the image.
    QTest::newRow("32 Mbit, small sectors at the top") << "Pellaxa V3 32Mbit" << "Pellaxa V3 (32Mbit)" << 6 + 8 << false;
    // Bottom boot, programmed by the alternative command: eight 64 KiB sectors.
    QTest::newRow("64 Mbit, small sectors at the bottom") << "Pellaxa 64Mbit" << "Pellaxa (64Mbit)" << 7 << true;
}

void TestE2eFlashSectors::onlyTheNeededSectorsAreErased()
{
    QFETCH(QString, chip);
    QFETCH(QString, model);
    QFETCH(int, erased);
    QFETCH(bool, alt);

    Session s;
    QTemporaryDir dir;
    const Setup u = set_up(qPrintable(chip), dir);
    const uint32_t capacity = u.chip->capacity;
    const uint32_t base = capacity - kImageSize;
    PhaseLog phases;
    phases.watch(Access::write_flash_thread(*s.gui));
    sim::adapter().clear_frame_log();

    QuestionAnswerer question(QMessageBox::Yes);
    {
        FileDialogAnswerer answers({u.path});
        QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.busy());
        QCOMPARE(answers.dialogs().size(), std::size_t(1)); // the same dialog as for a blank chip
        QCOMPARE(answers.dialogs()[0].caption, QStringLiteral("Open ROM ..."));
        QVERIFY(s.wait_result());
    }

    // The question: what it does, on which chip; the refusing answer is the default and Escape.
    QCOMPARE(question.asked, 1);
    QCOMPARE(question.title, kQuestionTitle);
    QCOMPARE(question.text, cause::sector_erase_question(model));
    QCOMPARE(question.yes_text, QStringLiteral("Erase sectors and write"));
    QCOMPARE(question.no_text, QStringLiteral("Cancel"));
    QCOMPARE(question.default_button, QMessageBox::No);
    QCOMPARE(question.escape_button, QMessageBox::No);

    const QString erased_line = QStringLiteral("Erased %1 sector(s) the image needs; 1 more of its area already read "
                                               "blank.")
                                    .arg(erased);
    const QStringList report = s.last_report();
    QVERIFY(report.contains(kVerified));
    QCOMPARE(s.appended(), lines({kNotEmpty, kWriting, u.path, image_checksum_ok_line(u.image), kSectorsFirst,
                                  erased_line}) +
                               lines(report) + lines_then_separator({">Success!"}));
    QCOMPARE(s.log.results, QList<int>{1});

    // Only the image's sectors were erased, the already blank one not; everything below keeps the old game.
    const auto log = sim::adapter().frame_log();
    const std::vector<uint32_t> sectors = erased_sectors(log, capacity);
    QCOMPARE(int(sectors.size()), erased);
    for (uint32_t at : sectors)
        QVERIFY2(at >= base && at != base + kBlankBank * kBank, qPrintable(QString::number(at, 16)));
    QCOMPARE(count_frames(log, kCmdEraseFlash), 0);
    const Bytes flash = sim::adapter().rom_contents();
    QVERIFY(range_equals(flash, u.old, 0, base));
    QVERIFY(std::equal(u.image.begin(), u.image.end(), flash.begin() + long(base)));
    QCOMPARE(count_frames(log, alt ? kCmdProgramBlockAlt : kCmdProgramBlock), blocks_to_send(u.image));
    QCOMPARE(count_frames(log, alt ? kCmdProgramBlock : kCmdProgramBlockAlt), 0);
    // The erase comes before the first block.
    QVERIFY(frame_number(log, kCmdWriteRam, 1) < frame_number(log, alt ? kCmdProgramBlockAlt : kCmdProgramBlock, 1));

    // One bar over three named phases.
    QCOMPARE(phases.steps, (QList<QPair<int, int>>{{1, int(PhaseName::Erase)},
                                                   {2, int(PhaseName::Write)},
                                                   {3, int(PhaseName::Verify)}}));
    QCOMPARE(phases.steps_in_all, 3);
    QCOMPARE(phase_label({1, 3, PhaseName::Erase, 0, 1}), QStringLiteral("erase 1/3"));
    QCOMPARE(s.log.progress.last(), qMakePair(3 * kImageSize, 3 * kImageSize));
    for (const auto &p : s.log.progress)
        QVERIFY(p.second == 3 * kImageSize && p.first >= 0 && p.first <= p.second);

    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(u.path));
}

void TestE2eFlashSectors::refusingTheQuestionSendsNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel") << int(QMessageBox::No);
    QTest::newRow("Escape") << int(QuestionAnswerer::kEscape);
}

// No: the refusal line as before, no file dialog, and nothing sent after the probe.
void TestE2eFlashSectors::refusingTheQuestionSendsNothing()
{
    QFETCH(int, answer);

    Session s;
    QTemporaryDir dir;
    const Setup u = set_up("Pellaxa V3 32Mbit", dir);
    sim::adapter().clear_frame_log();

    QuestionAnswerer question(answer);
    question.cancel_file_dialogs = true;
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QTest::qWait(20);

    QCOMPARE(question.asked, 1);
    QCOMPARE(question.file_dialogs, 0);
    QCOMPARE(s.appended(), lines({kNotEmpty})); // one line, no separator, as without the question
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(sim::adapter().rom_contents() == u.old);

    // What went out is the probe's sequence and nothing more.
    const auto sent = sim::adapter().frame_log();
    sim::adapter().clear_frame_log();
    USBPortWin port;
    QCOMPARE(probe_flash(&port, false).result, int(kResultSuccess));
    const auto probe = sim::adapter().frame_log();
    QCOMPARE(sent.size(), probe.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent[i].command, probe[i].command);
        QCOMPARE(sent[i].address, probe[i].address);
    }
}

void TestE2eFlashSectors::chipWithoutSectorTableIsNotErased_data()
{
    QTest::addColumn<bool>("known_chip"); // a known chip that ignores the query, or one with no table
    QTest::newRow("known chip ignoring the query") << true;
    QTest::newRow("chip of the Macronix row without a table") << false;
}

// The whole chip is never erased in its place: the run stops before any erase or program
// command and says what to do.
void TestE2eFlashSectors::chipWithoutSectorTableIsNotErased()
{
    QFETCH(bool, known_chip);

    Session s;
    QTemporaryDir dir;
    Bytes old;
    if (known_chip) {
        old = set_up("Pellaxa V3 32Mbit", dir).old;
        sim::adapter().faults().no_cfi = true;
    } else {
        const uint8_t id[4] = {0xC2, 0xC2, 0x33, 0x33};
        sim::adapter().insert_flash_with_id(id, 0x800000, 0);
        old = old_contents(0x800000, 72);
        sim::adapter().load_flash(old);
    }
    const Bytes image = homebrew_image(73);
    const QString path = dir.filePath(QStringLiteral("homebrew.ws"));
    QVERIFY(write_file(path, image));
    sim::adapter().clear_frame_log();

    {
        FileDialogAnswerer answers({path}); // answers the question Yes
        QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.wait_result());
        QCOMPARE(answers.other_popups().size(), 1);
    }

    QCOMPARE(s.log.results, QList<int>{int(kResultNoSectorTable)});
    QVERIFY(s.log.reports.isEmpty());
    QCOMPARE(s.appended(),
             lines({kNotEmpty, kWriting, path, image_checksum_ok_line(image), kSectorsFirst}) +
                 lines_then_separator({">Nothing was erased: this flash chip does not describe its sectors, so only "
                                       "the whole chip can be erased.",
                                       "Use Erase FLASH to erase the whole chip, then Write FLASH to write the "
                                       "image."}));
    QCOMPARE(changing_frames(sim::adapter().frame_log()), 0);
    QVERIFY(sim::adapter().rom_contents() == old);
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
}

void TestE2eFlashSectors::failureSaysWhereTheChipStands_data()
{
    QTest::addColumn<int>("fault"); // 0 unplug, 1 endless erase, 2 protected sector, 3 Cancel
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("state"); // the first report line starts so
    QTest::addColumn<int>("erased");    // sectors erased to their end before the stop
    QTest::addColumn<int>("kept_from"); // the image's area keeps the old game from this bank on (-1: not told)
    // The 32 Mbit chip: its sectors in the image's area start at 0x380000; 0x390000 already reads blank.
    QTest::newRow("adapter gone during the second sector")
        << 0 << int(kResultDeviceTransfer)
        << "The adapter stopped answering at the sector at 0x3a0000 (64 KiB); 1 of 14 sectors were erased, nothing "
           "was programmed; the chip holds part of what it held"
        << 1 << 3; // the chip took the second sector's erase before the adapter went
    QTest::newRow("the first sector never ends erasing")
        << 1 << int(kResultTimeout) << "The sector at 0x380000 (64 KiB) was still erasing after the chip's maximum of "
        << 0 << -1;
    QTest::newRow("the first sector stays written")
        << 2 << int(kResultFailure)
        << "The sector at 0x380000 (64 KiB) does not read blank after its erase (protected?); 0 of 14 sectors were "
           "erased, nothing was programmed; the chip holds part of what it held"
        << 0 << 0;
    QTest::newRow("Cancel during the first sector")
        << 3 << int(kResultCanceled)
        << "Stopped before the sector at 0x3a0000 (64 KiB); 1 of 14 sectors were erased, nothing was programmed; the "
           "chip holds part of what it held"
        << 1 << 2;
}

void TestE2eFlashSectors::failureSaysWhereTheChipStands()
{
    QFETCH(int, fault);
    QFETCH(int, code);
    QFETCH(QString, state);
    QFETCH(int, erased);
    QFETCH(int, kept_from);

    Session s;
    QTemporaryDir dir;
    const Setup u = set_up("Pellaxa V3 32Mbit", dir);
    sim::Faults &f = sim::adapter().faults();
    int writes = 0;
    if (fault == 0) {
        f.on_frame = [&writes](int frame, uint8_t command, sim::Faults &faults) {
            if (is_confirm_of_sector(command, &writes, 2))
                faults.unplug_after_frames = frame;
        };
    } else if (fault == 1) {
        f.endless_sector_erase = true;
    } else if (fault == 2) {
        f.sector_erase_leaves_data = true;
    } else {
        // The user's Cancel, clicked while the first sector erases.
        QPushButton *cancel = Access::cancel_button(*s.gui);
        f.on_frame = [&writes, cancel](int, uint8_t command, sim::Faults &) {
            if (is_confirm_of_sector(command, &writes, 1))
                QMetaObject::invokeMethod(cancel, "click", Qt::BlockingQueuedConnection);
        };
    }
    sim::adapter().clear_frame_log();

    {
        FileDialogAnswerer answers({u.path});
        QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.wait_result());
    }
    f.on_frame = nullptr;

    QCOMPARE(s.log.results, QList<int>{code});
    const QStringList report = s.last_report();
    QVERIFY2(report.size() >= 2 && report[0].startsWith(state), qPrintable(report.join('\n')));
    QCOMPARE(report[1], kTodo);
    if (fault == 1)
        QVERIFY2(report[0].endsWith(QStringLiteral(" s; 0 of 14 sectors were erased, nothing was programmed; the chip "
                                                   "holds part of what it held")),
                 qPrintable(report[0]));
    QCOMPARE(s.appended_without_reports(),
             lines({kNotEmpty, kWriting, u.path, image_checksum_ok_line(u.image), kSectorsFirst}) +
                 lines_then_separator({QLatin1String(result_message(code))}));

    const auto log = sim::adapter().frame_log();
    QCOMPARE(program_frames(log), 0);
    const Bytes flash = sim::adapter().rom_contents();
    const uint32_t base = u.chip->capacity - kImageSize;
    QVERIFY(range_equals(flash, u.old, 0, base));
    // The sectors erased before the stop are blank to their last byte; the later ones keep the old game.
    if (erased == 1)
        QVERIFY(range_is(flash, base, base + kBank, 0xFF));
    if (kept_from >= 0)
        QVERIFY(range_equals(flash, u.old, base + uint32_t(kept_from) * kBank, u.chip->capacity));
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QVERIFY(!file_is_open(u.path));
}

// A Cancel during the last sector: that sector is finished, and no block is sent after it.
void TestE2eFlashSectors::cancelDuringTheLastSector()
{
    Session s;
    QTemporaryDir dir;
    const Setup u = set_up("Pellaxa V3 32Mbit", dir);
    int writes = 0;
    QPushButton *cancel = Access::cancel_button(*s.gui);
    sim::adapter().faults().on_frame = [&writes, cancel](int, uint8_t command, sim::Faults &) {
        if (is_confirm_of_sector(command, &writes, 14))
            QMetaObject::invokeMethod(cancel, "click", Qt::BlockingQueuedConnection);
    };
    sim::adapter().clear_frame_log();
    {
        FileDialogAnswerer answers({u.path});
        QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.wait_result());
    }
    sim::adapter().faults().on_frame = nullptr;

    QCOMPARE(s.log.results, QList<int>{int(kResultCanceled)});
    QCOMPARE(s.last_report(), QStringList{"The 14 sector(s) the image needs were erased; nothing was programmed."});
    const auto log = sim::adapter().frame_log();
    QCOMPARE(int(erased_sectors(log, u.chip->capacity).size()), 14);
    QCOMPARE(program_frames(log), 0);
    const Bytes flash = sim::adapter().rom_contents();
    const uint32_t base = u.chip->capacity - kImageSize;
    QVERIFY(range_is(flash, base, u.chip->capacity, 0xFF));
    QVERIFY(range_equals(flash, u.old, 0, base));
    QVERIFY(s.idle());
}

// Closing while sectors are erased: the question as for any run, then the sector under way
// is erased to its end, the run stops before the next one and says where the chip stands,
// and the window closes by itself.
void TestE2eFlashSectors::closingWaitsForTheSectorUnderWay()
{
    Session s;
    QTemporaryDir dir;
    const Setup u = set_up("Pellaxa V3 32Mbit", dir);
    s.gui->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.gui.get()));
    int writes = 0;
    bool closed_at_once = true;
    Gui *gui = s.gui.get();
    sim::adapter().faults().on_frame = [&](int, uint8_t command, sim::Faults &) {
        if (is_confirm_of_sector(command, &writes, 2))
            QMetaObject::invokeMethod(gui, "close", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, closed_at_once));
    };
    sim::adapter().clear_frame_log();

    FileDialogAnswerer answers({u.path}); // Yes to the sector question and to "Cancel and quit"
    QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result());
    sim::adapter().faults().on_frame = nullptr;
    QTRY_VERIFY(!s.gui->isVisible());

    QVERIFY(!closed_at_once);
    QCOMPARE(answers.other_popups().size(), 2);
    QCOMPARE(answers.other_popups()[1], QStringLiteral("An operation is still running. Cancel it and quit?"));
    QCOMPARE(s.log.results, QList<int>{int(kResultCanceled)});
    QVERIFY(s.last_report().value(0).startsWith(
        QStringLiteral("Stopped before the sector at 0x3b0000 (64 KiB); 2 of 14 sectors were erased")));
    const QString text = s.appended_without_reports();
    QVERIFY2(text.endsWith(lines({kStopping}) + lines_then_separator({">Canceled."})), qPrintable(text));

    const Bytes flash = sim::adapter().rom_contents();
    const uint32_t base = u.chip->capacity - kImageSize;
    QCOMPARE(erased_sectors(sim::adapter().frame_log(), u.chip->capacity),
             (std::vector<uint32_t>{base, base + 2 * kBank}));
    QVERIFY(range_is(flash, base + 2 * kBank, base + 3 * kBank, 0xFF)); // not cut short
    QVERIFY(range_equals(flash, u.old, base + 3 * kBank, u.chip->capacity));
    QCOMPARE(program_frames(sim::adapter().frame_log()), 0);
    QCOMPARE(sim::adapter().open_handles(), 0);
}

QTEST_MAIN(TestE2eFlashSectors)
#include "tst_e2e_flash_sectors.moc"
