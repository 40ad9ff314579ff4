// Several FT232R devices beside the adapter, through the window: it asks once which one
// is the adapter, remembers it by serial, asks again when the remembered one is gone,
// and never opens any of them before it knows.
#include "e2e_fixture.h"

#include "adapter_choice.h"
#include "adapter_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace e2e;

namespace {

const char kAdapter[] = "QR0A1B2C";  // the emulated adapter's serial
// The order counts: the row checks expect these two ahead of the adapter, which comes last as row
// 2.
const std::vector<std::string> kOthers = {"QZ000001", ""};

// One row of the dialog as the user sees it.
struct SeenRow {
    QString serial, description, location;
    bool enabled;
};

// Answers the adapter question: records what it showed, picks the row with `pick` as its
// serial (none: cancels). Message and other dialogs are left to the test.
class AdapterAnswerer
{
public:
    // Must exist before the operation that may ask, because the dialog is answered from the timer
    // while that operation is still waiting on it.
    explicit AdapterAnswerer(const QString &pick) : pick_(pick)
    {
        timer.setInterval(5);
        // The connection has no context object, but the timer is a member, so no poll can run
        // after this object is gone.
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    // Counts dialogs, not polls, and adds up over every operation run while this object lives; the
    // fields below describe the latest dialog only.
    int asked = 0;
    QString intro;
    std::vector<SeenRow> rows;
    // Starts true so that a test expecting OK to be disabled fails if no dialog was ever seen.
    bool ok_enabled_before_pick = true;

private:
    void poll()
    {
        // The cast gives null for any other modal window, and for none, so those are left alone.
        auto *dialog = qobject_cast<AdapterDialog *>(QApplication::activeModalWidget());
        // The timer fires every 5 ms and the answer below is only queued, so the same dialog can
        // be met again before it closes; without this check it would be counted and answered
        // twice.
        if (!dialog || dialog == handled)
            return;
        handled = dialog;
        ++asked;
        rows.clear();
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("adapter_list"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        // Takes the first label found as the introduction, so a label placed ahead of it in the
        // dialog would change what the tests read here.
        intro = labels.isEmpty() ? QString() : labels.first()->text();
        // Has to be read before a row is selected below, since the selection may enable the
        // button.
        ok_enabled_before_pick = buttons->button(QDialogButtonBox::Ok)->isEnabled();
        QTreeWidgetItem *target = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            rows.push_back({item->text(0), item->text(1), item->text(2), (item->flags() & Qt::ItemIsEnabled) != 0});
            // An empty pick_ means cancel and is never compared with a row.
            if (!pick_.isEmpty() && item->text(0) == pick_)
                target = item;
        }
        // A serial that is not in the list also ends here, so a wrong pick cancels the dialog
        // instead of leaving the test waiting.
        if (!target) {
            // Queued, so the dialog closes from its own event loop after poll() has returned.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        list->setCurrentItem(target);
        target->setSelected(true);
        // Goes through the button rather than accept(): a click on a disabled button does nothing,
        // so the dialog closes only if the selection enabled OK.
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
    }

    QString pick_;
    QTimer timer;
    // A QPointer turns null when the dialog is deleted, so a later dialog at the same address is
    // still taken as new.
    QPointer<QDialog> handled;
};

} // namespace

class TestE2eAdapters : public QObject
{
    Q_OBJECT

private slots:
    // Both settings calls must come before the first QSettings(), as setPath() does not affect
    // objects that already exist. From then on a plain QSettings() reads and writes an INI file in
    // the temporary folder, not the user's own settings.
    void initTestCase()
    {
        QVERIFY(settings_dir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
    }
    // Qt Test runs this before each test and each data row, so none inherits a remembered serial;
    // a test that needs one stores it itself.
    void init() { QSettings().remove(QLatin1String(kAdapterSettingKey)); }

    void one_adapter_asks_nothing();
    void several_ask_once_and_remember();
    void refusing_to_choose_sends_nothing_data();
    void refusing_to_choose_sends_nothing();
    void remembered_adapter_gone_asks_again();
    void demo_remembers_no_adapter();

private:
    QTemporaryDir settings_dir;
};

void TestE2eAdapters::one_adapter_asks_nothing()
{
    Session s;
    s.gui->use_saved_session();
    sim::adapter().insert_mask_rom(make_rom(0x80000, 4, 0x01, 0x01, 0x02, 0x00), 0);
    // No question is expected, but if one came it would be counted and answered rather than block
    // the run.
    AdapterAnswerer answers(QString::fromLatin1(kAdapter));
    s.gui->show_info();
    QCOMPARE(answers.asked, 0);
    // 0x80000 bytes is 524288 in decimal.
    QVERIFY2(s.appended().contains(QStringLiteral("ROM SIZE : 524288")), qPrintable(s.appended()));
    QVERIFY(!QSettings().contains(QLatin1String(kAdapterSettingKey)));
}

void TestE2eAdapters::several_ask_once_and_remember()
{
    const Bytes rom = make_rom(0x80000, 5, 0x01, 0x01, 0x02, 0x00);
    {
        Session s;
        s.gui->use_saved_session();
        sim::adapter().insert_mask_rom(rom, 0);
        sim::adapter().faults().other_ft232r = kOthers;
        AdapterAnswerer answers(QString::fromLatin1(kAdapter));
        s.gui->show_info();
        QCOMPARE(answers.asked, 1);
        QVERIFY(!answers.ok_enabled_before_pick);
        // Every FT232R with serial, description and location; the one without a serial cannot be chosen.
        QCOMPARE(int(answers.rows.size()), 3);
        // QCOMPARE returns on failure, so the size check above guarantees that rows 0 to 2 exist.
        QCOMPARE(answers.rows[0].serial, QStringLiteral("QZ000001"));
        QCOMPARE(answers.rows[0].description, QStringLiteral("FT232R USB UART"));
        QCOMPARE(answers.rows[0].location, QStringLiteral("0101"));
        QVERIFY(answers.rows[0].enabled);
        QCOMPARE(answers.rows[1].serial, QStringLiteral("no serial"));
        QCOMPARE(answers.rows[1].description, QStringLiteral("FT232R USB UART"));
        QVERIFY(!answers.rows[1].enabled);
        QCOMPARE(answers.rows[2].serial, QString::fromLatin1(kAdapter));
        QCOMPARE(answers.rows[2].location, QStringLiteral("0111"));
        QVERIFY(answers.rows[2].enabled);
        const QString text = s.appended();
        QVERIFY2(text.contains(QStringLiteral("Adapter chosen: serial QR0A1B2C.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ROM SIZE : 524288")), qPrintable(text));
        QCOMPARE(QSettings().value(QLatin1String(kAdapterSettingKey)).toByteArray(), QByteArray(kAdapter));

        // Asked once: the next operation, a dump, goes to the chosen adapter and says which it is.
        const QString target = settings_dir.filePath(QStringLiteral("several.ws"));
        // Size choice 1 dumps 0x80000 bytes, the length of rom, so the file can be compared whole.
        s.settings()->setRomSize(1);
        FileDialogAnswerer files({target});
        s.mark();
        s.gui->read_flash();
        // The dump goes on after read_flash() returns; the file is complete only once the result
        // has come.
        QVERIFY(s.wait_result());
        QCOMPARE(answers.asked, 1);
        QCOMPARE(read_file(target), rom);
        QVERIFY2(s.appended().contains(
                     QStringLiteral("Using the adapter WS Cartridge Adapter, serial QR0A1B2C, location 0111.")),
                 qPrintable(s.appended()));
        QCOMPARE(sim::adapter().other_device_opens(), 0);
    }
    // The next run knows it from its settings.
    Session next;
    next.gui->use_saved_session();
    sim::adapter().insert_mask_rom(rom, 0);
    sim::adapter().faults().other_ft232r = kOthers;
    // Would cancel if asked, so the ROM size below can only come from the stored serial.
    AdapterAnswerer answers{QString()};
    next.gui->show_info();
    QCOMPARE(answers.asked, 0);
    QVERIFY2(next.appended().contains(QStringLiteral("ROM SIZE : 524288")), qPrintable(next.appended()));
    QCOMPARE(sim::adapter().other_device_opens(), 0);
}

void TestE2eAdapters::refusing_to_choose_sends_nothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("Cart Info") << "info";
    QTest::newRow("Read ROM") << "read rom";
    QTest::newRow("Write RAM") << "write ram";
    QTest::newRow("Erase FLASH") << "erase";
}

// The question cancelled: the operation ends as when no adapter opens, with the reason;
// no frame went anywhere and no file was written.
void TestE2eAdapters::refusing_to_choose_sends_nothing()
{
    // A name that matches no branch below runs the erase, so a new data row needs a branch of its
    // own.
    QFETCH(QString, operation);
    Session s;
    sim::adapter().insert_flash(sim::kFlashChips[0], 0x8000);
    sim::adapter().faults().other_ft232r = kOthers;
    s.settings()->setRomSize(1);
    s.settings()->setSaveSize(2);
    s.settings()->setRamType(2);
    const QString target = settings_dir.filePath(QStringLiteral("refused.ws"));
    const QString save = settings_dir.filePath(QStringLiteral("refused.sav"));
    // 0x8000 is 32768 bytes, the length that save size 2 takes, so Write RAM is not refused for
    // its file before the adapter question.
    QVERIFY(write_file(save, Bytes(0x8000, 0x5A)));
    // The folder is shared by all rows, so a leftover file would spoil the check that none was
    // written.
    QFile::remove(target);
    AdapterAnswerer answers{QString()};
    FileDialogAnswerer files({operation == QLatin1String("write ram") ? save : target});
    s.mark();
    if (operation == QLatin1String("info"))
        s.gui->show_info();
    else if (operation == QLatin1String("read rom"))
        s.gui->read_flash();
    else if (operation == QLatin1String("write ram"))
        s.gui->write_ram();
    else
        s.gui->erase_flash();
    QCOMPARE(answers.asked, 1);
    const QString text = s.appended();
    QVERIFY2(text.contains(QStringLiteral(">Error opening device.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Several FT232R devices are plugged in and none was chosen as the "
                                          "adapter, so nothing was sent to any of them.")),
             qPrintable(text));
    QVERIFY(s.idle());
    QVERIFY(sim::adapter().frame_log().empty());
    QCOMPARE(sim::adapter().other_device_opens(), 0);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(chosen_adapter().isEmpty());
}

void TestE2eAdapters::remembered_adapter_gone_asks_again()
{
    // Stored after init() has cleared the key and before the session starts.
    QSettings().setValue(QLatin1String(kAdapterSettingKey), QByteArray("QGONE123"));
    Session s;
    s.gui->use_saved_session();
    sim::adapter().insert_mask_rom(make_rom(0x80000, 6, 0x01, 0x01, 0x02, 0x00), 0);
    // One extra device is enough: two are plugged in and neither has the remembered serial.
    sim::adapter().faults().other_ft232r = {"QZ000001"};
    AdapterAnswerer answers(QString::fromLatin1(kAdapter));
    s.gui->show_info();
    QCOMPARE(answers.asked, 1);
    QVERIFY2(answers.intro.contains(QStringLiteral("chosen before (serial QGONE123) is not plugged in")),
             qPrintable(answers.intro));
    QVERIFY2(s.appended().contains(QStringLiteral("ROM SIZE : 524288")), qPrintable(s.appended()));
    QCOMPARE(QSettings().value(QLatin1String(kAdapterSettingKey)).toByteArray(), QByteArray(kAdapter));
    QCOMPARE(sim::adapter().other_device_opens(), 0);
}

// The demo's adapter is emulated: a real adapter remembered by the real program is no choice for it.
void TestE2eAdapters::demo_remembers_no_adapter()
{
    QSettings().setValue(QLatin1String(kAdapterSettingKey), QByteArray("QF7T2K9A"));
    Session s;
    s.gui->mark_demo();
    s.gui->use_saved_session();
    // Empty although the setting holds a serial, because the session is marked as a demo.
    QVERIFY(chosen_adapter().isEmpty());
    sim::adapter().insert_mask_rom(make_rom(0x80000, 7, 0x01, 0x01, 0x02, 0x00), 0);
    AdapterAnswerer answers{QString()};
    s.gui->show_info();
    QCOMPARE(answers.asked, 0);
    QVERIFY2(s.appended().contains(QStringLiteral("ROM SIZE : 524288")), qPrintable(s.appended()));
    // Reads the setting directly, since chosen_adapter() is empty here; the demo must leave the
    // stored serial in place.
    QCOMPARE(QSettings().value(QLatin1String(kAdapterSettingKey)).toByteArray(), QByteArray("QF7T2K9A"));
}

QTEST_MAIN(TestE2eAdapters)
#include "tst_e2e_adapters.moc"
