// Hostile files through the window's slots: an input that is not what an operation takes
// is refused before anything reaches the cartridge, a read target that cannot be replaced
// is refused before anything is read, and a read that fails leaves an existing file as it was.
#include "e2e_fixture.h"
#include "file_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace e2e;
using namespace filetest;

namespace {

const QString kReadingRom = QStringLiteral("Reading data from ROM to file:");
const QString kReadingRam = QStringLiteral("Reading data from RAM to file:");
const QString kOpenError = QStringLiteral(">Error opening file.");
const QString kBadSize = QStringLiteral(">Bad file size.");
const QString kMissing = QStringLiteral("{path} does not exist. Check the name and the folder.");
const QString kNotAFile = QStringLiteral("{path} is not a regular file (a folder, device or pipe). Choose a file.");

// Puts something else in place of the chosen file the moment the file dialog accepts it,
// as when the file is removed or replaced between the choice and the slot's own check.
// A name the dialog refuses by itself (a missing file, a folder) reaches a slot only so.
class ReplaceOnChoice : public QObject
{
public:
    explicit ReplaceOnChoice(std::function<void()> replace) : replace_(std::move(replace))
    {
        qApp->installEventFilter(this);
    }
    ~ReplaceOnChoice() override { qApp->removeEventFilter(this); }
    // How many times a dialog accepted a file.
    int choices() const { return choices_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog != hooked_) {
            hooked_ = dialog;
            // Emitted inside the dialog's accept, before the slot gets the name back.
            connect(dialog, &QFileDialog::fileSelected, this, [this] {
                ++choices_;
                if (replace_)
                    replace_();
            }, Qt::DirectConnection);
        }
        return false;
    }

private:
    std::function<void()> replace_;
    QPointer<QFileDialog> hooked_;
    int choices_ = 0;
};

// What a name was before a slot looked at it, to tell afterwards that nothing changed.
struct Snapshot {
    mode_t kind = 0;
    Bytes bytes;         // a regular file's contents
    QStringList inside;  // a folder's entries

    explicit Snapshot(const QString &path)
        : kind(kind_of(path)), bytes(kind == S_IFREG ? read_file(path) : Bytes()),
          inside(kind == S_IFDIR ? entries(path) : QStringList())
    {
    }
    bool operator==(const Snapshot &o) const { return kind == o.kind && bytes == o.bytes && inside == o.inside; }
};

QString with_path(QString text, const QString &path) { return text.replace(QLatin1String("{path}"), path); }

int program_frames()
{
    const auto log = sim::adapter().frame_log();
    return count_frames(log, kCmdProgramBlock) + count_frames(log, kCmdProgramBlockAlt);
}

enum ReadOp { kReadRom, kReadRam };

constexpr int kRomSize = 0x80000;
constexpr int kSaveSize = 131072; // two banks: an unplug can fall into the second

// A cartridge for either read, the panel set for it; what the read must give.
Bytes set_up_read(Session &s, ReadOp op)
{
    const Bytes rom = make_rom(kRomSize, 51, 0x01, 0x00, 0x02, 0x00);
    const Bytes sram = random_bytes(kSaveSize, 52);
    sim::adapter().insert_mask_rom(rom, kSaveSize);
    sim::adapter().load_sram(sram);
    s.settings()->setRomSize(1);
    s.settings()->setSaveSize(3);
    s.settings()->setRamType(2);
    return op == kReadRom ? rom : sram_in_file_order(sram);
}

QPushButton *read_button(Session &s, ReadOp op)
{
    return op == kReadRom ? Access::read_rom_button(*s.gui) : Access::read_ram_button(*s.gui);
}

// Raises the worker's cancel flag from its first progress report, on the worker's own
// thread (what the Cancel button does, without racing the run's end).
template <class Worker>
QMetaObject::Connection cancel_at_first_progress(Worker *worker)
{
    return QObject::connect(worker, &Worker::set_progress, worker, [worker](int, int) { worker->canceled(); },
                            Qt::DirectConnection);
}

} // namespace

class TestE2eBadInput : public QObject
{
    Q_OBJECT

private slots:
    void writeRamRefuses_data();
    void writeRamRefuses();
    void writeFlashRefuses_data();
    void writeFlashRefuses();
    void readRefusesTarget_data();
    void readRefusesTarget();
    void failedReadKeepsFile_data();
    void failedReadKeepsFile();
};

void TestE2eBadInput::writeRamRefuses_data()
{
    QTest::addColumn<QString>("what");       // file, missing, folder, fifo, device (/dev/zero)
    QTest::addColumn<bool>("once_chosen");   // the dialog was shown a good file, replaced by this as it closed
    QTest::addColumn<int>("size");           // a file's length
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause");

    QTest::newRow("missing once chosen") << "missing" << true << 0 << kOpenError << kMissing;
    QTest::newRow("a folder once chosen") << "folder" << true << 0 << kOpenError << kNotAFile;
    QTest::newRow("a FIFO") << "fifo" << false << 0 << kOpenError << kNotAFile;
    QTest::newRow("a FIFO once chosen") << "fifo" << true << 0 << kOpenError << kNotAFile;
    QTest::newRow("/dev/zero") << "device" << false << 0 << kOpenError << kNotAFile;
    QTest::newRow("empty") << "file" << false << 0 << kBadSize << cause::bad_save_size(0, 32768);
    QTest::newRow("emptied once chosen") << "file" << true << 0 << kBadSize << cause::bad_save_size(0, 32768);
    QTest::newRow("one byte short") << "file" << false << 32767 << kBadSize << cause::bad_save_size(32767, 32768);
    QTest::newRow("one byte long") << "file" << false << 32769 << kBadSize << cause::bad_save_size(32769, 32768);
    QTest::newRow("twice the size") << "file" << false << 65536 << kBadSize << cause::bad_save_size(65536, 32768);
}

void TestE2eBadInput::writeRamRefuses()
{
    QFETCH(QString, what);
    QFETCH(bool, once_chosen);
    QFETCH(int, size);
    QFETCH(QString, message);
    QFETCH(QString, cause);

    Session s;
    const Bytes sram = random_bytes(32768, 41);
    sim::adapter().insert_mask_rom(make_rom(0x80000, 42, 0, 0, 2, 0), 32768);
    sim::adapter().load_sram(sram);
    s.settings()->setSaveSize(2);
    s.settings()->setRamType(2);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("in.sav"));
    // What the name holds when the slot looks at it; the refusal must leave it so.
    std::optional<Snapshot> made;
    if (!can_make_kind(what) || (what == QLatin1String("device") && !testplatform::kDevicesAreFiles))
        QSKIP(testplatform::kWhy);
    if (what == QLatin1String("device")) {
        path = testplatform::zero_device();
        made.emplace(path);
    } else if (once_chosen) {
        QVERIFY(write_file(path, random_bytes(32768, 43)));
    } else {
        if (!can_make_kind(what))
            QSKIP(testplatform::kWhy);
        QVERIFY(make_kind(what, path, size));
        made.emplace(path);
    }
    ReplaceOnChoice replace([&] {
        if (once_chosen && make_kind(what, path, size))
            made.emplace(path);
    });
    const QStringList backups_before = entries(backup_dir());
    s.mark();

    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);

    QCOMPARE(replace.choices(), 1);
    QVERIFY(made.has_value());
    QCOMPARE(s.appended(), lines_then_separator({message, with_path(cause, path)}));
    // Checked before the port is opened: no block written, nothing sent at all.
    QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdWriteRam), 0);
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(sim::adapter().sram_contents() == sram);
    QCOMPARE(entries(backup_dir()), backups_before);
    QVERIFY(s.log.results.isEmpty());
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(path));
    QVERIFY(Snapshot(path) == *made);
}

void TestE2eBadInput::writeFlashRefuses_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("once_chosen");
    QTest::addColumn<qint64>("size");     // a file's length; with "past_chip", added to the chip's capacity
    QTest::addColumn<bool>("past_chip");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause");   // also "{size}", "{model}", "{capacity}"

    const QString ragged = QStringLiteral("The image is {size} bytes; it must be a whole number of 64 KiB banks.");
    const QString too_large = QStringLiteral("The image is {size} bytes; the {model} flash chip holds {capacity} "
                                             "bytes. Choose an image that fits the chip.");
    const QString empty = QStringLiteral("The image {path} is empty: there is nothing to program.");

    QTest::newRow("missing once chosen") << "missing" << true << qint64(0) << false << kOpenError << kMissing;
    QTest::newRow("a folder once chosen") << "folder" << true << qint64(0) << false << kOpenError << kNotAFile;
    QTest::newRow("a FIFO") << "fifo" << false << qint64(0) << false << kOpenError << kNotAFile;
    QTest::newRow("a FIFO once chosen") << "fifo" << true << qint64(0) << false << kOpenError << kNotAFile;
    QTest::newRow("/dev/zero, an image without end")
        << "device" << false << qint64(0) << false << kOpenError << kNotAFile;
    QTest::newRow("empty") << "file" << false << qint64(0) << false << kBadSize << empty;
    QTest::newRow("emptied once chosen") << "file" << true << qint64(0) << false << kBadSize << empty;
    QTest::newRow("one byte short of the chip") << "file" << false << qint64(-1) << true << kBadSize << ragged;
    QTest::newRow("a bank and a half") << "file" << false << qint64(0x18000) << false << kBadSize << ragged;
    QTest::newRow("one bank more than the chip") << "file" << false << qint64(kBank) << true << kOpenError << too_large;
    QTest::newRow("a bank over 16 MiB") << "file" << false << qint64(0x1000000 + kBank) << false << kOpenError
                                        << too_large;
}

// Against a blank chip and against one whose lower banks hold data from a programming run
// that was cut short (its top is still blank, so it passes for blank): neither is touched.
void TestE2eBadInput::writeFlashRefuses()
{
    QFETCH(QString, what);
    QFETCH(bool, once_chosen);
    QFETCH(qint64, size);
    QFETCH(bool, past_chip);
    QFETCH(QString, message);
    QFETCH(QString, cause);

    const struct {
        int chip;
        const char *model;
        bool programmed;
    } carts[] = {{0, "Cindra (4Mbit)", false}, {2, "Pellaxa V3 (32Mbit)", true}};
    for (const auto &cart : carts) {
        Session s;
        const sim::FlashChipModel &chip = sim::kFlashChips[cart.chip];
        sim::adapter().insert_flash(chip, 0);
        if (cart.programmed) {
            Bytes partial = random_bytes(chip.capacity, 44);
            std::fill(partial.end() - kBank, partial.end(), uint8_t(0xFF));
            sim::adapter().load_flash(partial);
        }
        const Bytes flash_before = sim::adapter().rom_contents();
        const qint64 length = past_chip ? qint64(chip.capacity) + size : size;

        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("image.ws"));
        std::optional<Snapshot> made;
        if (!can_make_kind(what) || (what == QLatin1String("device") && !testplatform::kDevicesAreFiles))
            QSKIP(testplatform::kWhy);
        if (what == QLatin1String("device")) {
            path = testplatform::zero_device();
            made.emplace(path);
        } else if (once_chosen) {
            QVERIFY(write_file(path, make_rom(0x80000, 45, 0, 1, 2, 0)));
        } else {
            if (!can_make_kind(what))
                QSKIP(testplatform::kWhy);
            QVERIFY(make_kind(what, path, length));
            made.emplace(path);
        }
        ReplaceOnChoice replace([&] {
            if (once_chosen && make_kind(what, path, length))
                made.emplace(path);
        });
        s.mark();

        FileDialogAnswerer answers({path});
        QTest::mouseClick(Access::write_flash_button(*s.gui), Qt::LeftButton);

        QCOMPARE(replace.choices(), 1);
        QVERIFY(made.has_value());
        const QString wanted = with_path(cause, path)
                                   .replace(QLatin1String("{size}"), QString::number(length))
                                   .replace(QLatin1String("{model}"), QLatin1String(cart.model))
                                   .replace(QLatin1String("{capacity}"), QString::number(chip.capacity));
        QCOMPARE(s.appended(), lines_then_separator({message, wanted}));
        QCOMPARE(program_frames(), 0);
        QCOMPARE(count_frames(sim::adapter().frame_log(), kCmdEraseFlash), 0);
        QVERIFY(sim::adapter().rom_contents() == flash_before);
        QVERIFY(s.log.results.isEmpty());
        QVERIFY(s.log.reports.isEmpty());
        QVERIFY(s.idle());
        QVERIFY(s.bar_reset());
        QCOMPARE(sim::adapter().open_handles(), 0);
        QVERIFY(!file_is_open(path));
        QVERIFY(Snapshot(path) == *made);
    }
}

void TestE2eBadInput::readRefusesTarget_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("what");    // folder, fifo: what holds the name with its suffix
    QTest::addColumn<bool>("suffixed");   // the name was chosen with its suffix, else the suffix rule made it
    for (int op : {kReadRom, kReadRam}) {
        const char *name = op == kReadRom ? "Read ROM" : "Read RAM";
        QTest::addRow("%s: a folder by the name the suffix makes", name) << op << "folder" << false;
        QTest::addRow("%s: a FIFO by the name the suffix makes", name) << op << "fifo" << false;
        QTest::addRow("%s: a FIFO chosen by its name", name) << op << "fifo" << true;
    }
}

// The user agreed to replace the name, but what is there cannot be replaced by a file:
// the run ends before its first command and leaves the thing as it was.
void TestE2eBadInput::readRefusesTarget()
{
    QFETCH(int, op);
    QFETCH(QString, what);
    QFETCH(bool, suffixed);
    const ReadOp read = ReadOp(op);

    Session s;
    set_up_read(s, read);
    QTemporaryDir dir;
    const QString target = dir.filePath(read == kReadRom ? QStringLiteral("game.ws") : QStringLiteral("game.sav"));
    if (!can_make_kind(what))
        QSKIP(testplatform::kWhy);
    QVERIFY(make_kind(what, target, 0));
    if (what == QLatin1String("folder"))
        QVERIFY(write_file(target + QStringLiteral("/keep"), Bytes{1, 2, 3}));
    const Snapshot before(target);
    const QStringList here_before = entries(dir.path());
    s.mark();

    FileDialogAnswerer answers({suffixed ? target : dir.filePath(QStringLiteral("game"))});
    QTest::mouseClick(read_button(s, read), Qt::LeftButton);
    QVERIFY(s.wait_result());

    QCOMPARE(answers.other_popups().size(), 1); // the question, answered Yes
    QVERIFY(answers.other_popups().first().contains(QFileInfo(target).fileName()));
    if (read == kReadRom) // Read ROM asks itself, however the name came about
        QCOMPARE(answers.questions().front().title, QStringLiteral("Replace file?"));
    QCOMPARE(s.appended(), lines({read == kReadRom ? kReadingRom : kReadingRam, target}) +
                               lines_then_separator({kOpenError, QStringLiteral("File %1: it is not a regular file "
                                                                                "(a folder, device or pipe)")
                                                                     .arg(target)}));
    QCOMPARE(s.log.results, QList<int>{-2});
    QVERIFY(s.log.reports.isEmpty());
    QVERIFY(sim::adapter().frame_log().empty());
    QVERIFY(Snapshot(target) == before);
    QCOMPARE(entries(dir.path()), here_before);
    QVERIFY(s.idle());
    QCOMPARE(sim::adapter().open_handles(), 0);
}

void TestE2eBadInput::failedReadKeepsFile_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("cancel");   // cancelled, else the adapter is unplugged in the second bank
    // The existing name was chosen whole, else the suffix rule made it. Read ROM asks about
    // either itself; for Read RAM the dialog asks about the first.
    QTest::addColumn<bool>("suffixed");
    for (int op : {kReadRom, kReadRam}) {
        for (bool cancel : {false, true}) {
            for (bool suffixed : {true, false}) {
                QTest::addRow("%s, %s, %s", op == kReadRom ? "Read ROM" : "Read RAM",
                              cancel ? "cancelled" : "unplugged",
                              suffixed ? "the name chosen whole" : "the name the suffix makes")
                    << op << cancel << suffixed;
            }
        }
    }
}

// The user agreed to replace a file and the run then fails: the file keeps every byte, no
// temporary file is left beside it, and the console says so. A run that succeeds next
// replaces it whole (the old file is longer than the new, so a missed truncation shows).
void TestE2eBadInput::failedReadKeepsFile()
{
    QFETCH(int, op);
    QFETCH(bool, cancel);
    QFETCH(bool, suffixed);
    const ReadOp read = ReadOp(op);

    Session s;
    const Bytes wanted = set_up_read(s, read);
    QTemporaryDir dir;
    const QString name = read == kReadRom ? QStringLiteral("game.ws") : QStringLiteral("game.sav");
    const QString target = dir.filePath(name);
    const QString chosen = suffixed ? target : dir.filePath(QStringLiteral("game"));
    const Bytes old = random_bytes(600000, 53);
    QVERIFY(write_file(target, old));
    const QString reading = read == kReadRom ? kReadingRom : kReadingRam;

    QMetaObject::Connection canceller;
    if (cancel && read == kReadRom)
        canceller = cancel_at_first_progress(Access::read_flash_thread(*s.gui));
    else if (cancel)
        canceller = cancel_at_first_progress(Access::read_ram_thread(*s.gui));
    else
        sim::adapter().faults().unplug_after_bytes = 1 + 1 + kBank + 1 + 30000; // into the second bank
    s.mark();
    {
        FileDialogAnswerer answers({chosen});
        QTest::mouseClick(read_button(s, read), Qt::LeftButton);
        QVERIFY(s.wait_result());
        QCOMPARE(answers.other_popups().size(), 1);
        QVERIFY(answers.other_popups().first().contains(name));
        if (read == kReadRom)
            QCOMPARE(answers.questions().front().title, QStringLiteral("Replace file?"));
    }
    QObject::disconnect(canceller);

    const QString untouched = target + QStringLiteral(" was not written: an existing file keeps its contents, and "
                                                      "the data read so far was discarded.");
    const QStringList report = s.last_report();
    QVERIFY2(report.contains(untouched), qPrintable(report.join('\n')));
    QCOMPARE(s.appended(), lines({reading, target}) + lines(report) +
                               lines_then_separator({cancel ? QStringLiteral(">Canceled.")
                                                            : QStringLiteral(">Error sending data to device.")}));
    QCOMPARE(s.log.results, QList<int>{cancel ? 15 : -5});
    QVERIFY(read_file(target) == old);
    QCOMPARE(entries(dir.path()), QStringList{name});
    QVERIFY(s.idle());
    QVERIFY(s.bar_reset());
    QCOMPARE(sim::adapter().open_handles(), 0);
    QVERIFY(!file_is_open(target));

    // The same read on a healthy adapter, the replacement agreed to again.
    sim::adapter().replug();
    s.mark();
    {
        FileDialogAnswerer answers({chosen});
        QTest::mouseClick(read_button(s, read), Qt::LeftButton);
        QVERIFY(s.wait_result(2));
        QCOMPARE(answers.other_popups().size(), 1);
    }
    QCOMPARE(s.log.results.last(), 1);
    QCOMPARE(s.appended_without_reports(), lines({reading, target}) + lines_then_separator({">Success!"}));
    QVERIFY(read_file(target) == wanted);
    QCOMPARE(entries(dir.path()), QStringList{name});
    QVERIFY(!file_is_open(target));
}

QTEST_MAIN(TestE2eBadInput)
#include "tst_e2e_bad_input.moc"
