// Write RAM names its backup after the game Cart Info read from the footer, and after no game
// when that is not known: before any Cart Info, for an erased footer, and once the flash has
// been erased since.
#include "e2e_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

constexpr int kSave = 32768;
constexpr int kSaveEntry = 2; // RAM SIZE: 256 Kbit

// A colour game of publisher 0x18, game id 0x2A, with 32 KiB SRAM.
Bytes game_rom()
{
    Bytes rom = make_rom(0x80000, 61, 0x18, 0x01, 0x02, 0x02);
    rom[rom.size() - 16 + 8] = 0x2A;
    set_stored_checksum(rom, rom_checksum(rom));
    return rom;
}

} // namespace

class TestE2eSaveBackups : public QObject
{
    Q_OBJECT

private slots:
    void backupNamedAfterTheGame_data();
    void backupNamedAfterTheGame();
};

void TestE2eSaveBackups::backupNamedAfterTheGame_data()
{
    QTest::addColumn<bool>("programmed"); // the flash holds the game, else it is erased
    QTest::addColumn<bool>("cart_info");  // Cart Info before Write RAM
    QTest::addColumn<bool>("erase");      // Erase FLASH after Cart Info
    QTest::addColumn<QString>("prefix");  // of the backup's name
    QTest::newRow("after Cart Info") << true << true << false << "save-18-2A-";
    QTest::newRow("without Cart Info") << true << false << false << "save-unknown-";
    QTest::newRow("Cart Info of an erased flash") << false << true << false << "save-unknown-";
    QTest::newRow("the flash erased since Cart Info") << true << true << true << "save-unknown-";
}

void TestE2eSaveBackups::backupNamedAfterTheGame()
{
    QFETCH(bool, programmed);
    QFETCH(bool, cart_info);
    QFETCH(bool, erase);
    QFETCH(QString, prefix);

    Session s;
    sim::adapter().insert_flash(sim::kFlashChips[2], kSave);
    if (programmed)
        sim::adapter().load_flash(game_rom());
    const Bytes original = random_bytes(kSave, 62);
    sim::adapter().load_sram(original);
    if (cart_info)
        QTest::mouseClick(Access::cart_info_button(*s.gui), Qt::LeftButton);
    if (erase) {
        MessageBoxAnswerer confirm(QMessageBox::Yes);
        const int before = s.log.results.size();
        QTest::mouseClick(Access::erase_flash_button(*s.gui), Qt::LeftButton);
        QVERIFY(s.wait_result(before + 1));
        QCOMPARE(s.log.results.last(), 1);
    }
    // The panel as Cart Info of the game would leave it.
    s.settings()->setSaveSize(kSaveEntry);
    s.settings()->setRamType(2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.sav"));
    QVERIFY(write_file(path, random_bytes(kSave, 63)));
    s.mark();
    const int before = s.log.results.size();
    FileDialogAnswerer answers({path});
    QTest::mouseClick(Access::write_ram_button(*s.gui), Qt::LeftButton);
    QVERIFY(s.wait_result(before + 1));
    QCOMPARE(s.log.results.last(), 1);

    const QString backup = backup_path_in(s.appended());
    QVERIFY2(!backup.isEmpty(), qPrintable(s.appended()));
    QVERIFY2(QFileInfo(backup).fileName().startsWith(prefix), qPrintable(backup));
    QVERIFY(read_file(backup) == original);
}

QTEST_MAIN(TestE2eSaveBackups)
#include "tst_e2e_save_backups.moc"
