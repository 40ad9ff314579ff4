// The window's dumps weighed against the lists in its lists folder, and Cancel ending a long
// loading of those lists: the dump is in place by then, and the report says it was not weighed.
#include "e2e_fixture.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

using namespace e2e;

namespace {

// A clrmamepro list that knows `rom` as `game`.
Bytes list_knowing(const Bytes &rom, const QByteArray &game)
{
    const QByteArray bytes(reinterpret_cast<const char *>(rom.data()), int(rom.size()));
    const auto hex = [&bytes](QCryptographicHash::Algorithm a) { return QCryptographicHash::hash(bytes, a).toHex(); };
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), rom.data(), uInt(rom.size()));
    const QByteArray text = "clrmamepro (\n\tname \"Bandai - WonderSwan\"\n)\n\ngame (\n\tname \"" + game + "\"\n\trom ( name \"" + game
           + ".ws\" size " + QByteArray::number(qulonglong(rom.size())) + " crc "
           + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0') + " md5 " + hex(QCryptographicHash::Md5)
           + " sha1 " + hex(QCryptographicHash::Sha1) + " )\n)\n";
    return Bytes(text.begin(), text.end());
}

} // namespace

class TestE2eLists : public QObject
{
    Q_OBJECT

    // A window on a cartridge whose ROM the lists folder's one list knows.
    struct Setup {
        Session s;
        Bytes rom = make_rom(0x80000, 7, 0x01, 0x01, 0x02, 0x00);
        QTemporaryDir lists, out;
        Setup()
        {
            sim::adapter().insert_mask_rom(rom, 0);
            write_file(lists.filePath(QStringLiteral("ws.dat")), list_knowing(rom, "Known Game (Japan)"));
            Access::console(*s.gui)->lists_folder = lists.path();
            s.settings()->setRomSize(1);
        }
        // Dumps the ROM to `name` in the output folder; the result code.
        int dump(const QString &name)
        {
            FileDialogAnswerer answers({out.filePath(name)});
            QTest::mouseClick(Access::read_rom_button(*s.gui), Qt::LeftButton);
            return s.wait_result() ? s.log.results.last() : -1000;
        }
    };

private slots:
    void dump_is_weighed_against_the_lists_folder()
    {
        Setup u;
        QCOMPARE(u.dump(QStringLiteral("a.ws")), 1);
        QVERIFY2(u.s.console().contains(QLatin1String("Verified: Known Game (Japan) (list ws.dat)")),
                 qPrintable(u.s.console()));
    }

    // Cancel pressed once the last bank is in: the dump is complete and in place, the lists'
    // loading ends at once, and no list's verdict is claimed from lists only partly read.
    void cancel_ends_the_loading_of_the_lists()
    {
        Setup u;
        ReadFlashThread *worker = Access::read_flash_thread(*u.s.gui);
        // In the worker's own thread: the bank loop reports the whole size once and looks at
        // Cancel after it; the second report of it comes when the dump is done.
        int whole = 0;
        connect(
            worker, &ReadFlashThread::set_progress, worker,
            [worker, &whole](int done, int max) {
                if (done == max && ++whole == 2)
                    worker->cancel_flag.store(true);
            },
            Qt::DirectConnection);
        QCOMPARE(u.dump(QStringLiteral("b.ws")), 1);
        QCOMPARE(whole, 2);
        const QString console = u.s.console();
        QVERIFY2(console.contains(QLatin1String("Known dumps: loading the lists was stopped; the dump is unverified.\n")),
                 qPrintable(console));
        QVERIFY(!console.contains(QLatin1String("Verified: Known")));
        QVERIFY(!console.contains(QLatin1String("no list loaded")));
        QVERIFY(read_file(u.out.filePath(QStringLiteral("b.ws"))) == u.rom);
    }
};

QTEST_MAIN(TestE2eLists)
#include "tst_e2e_lists.moc"
