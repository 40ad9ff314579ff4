// What a name means on Windows: reserved device names in any folder and with any suffix,
// names that differ only in case, hard links, and paths longer than MAX_PATH.

#include "atomic_output.h"
#include "file_identity.h"
#include "input_file.h"
#include "result_codes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

class TestWinFiles : public QObject
{
    Q_OBJECT

private slots:
    void device_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("device");
        QTest::newRow("NUL") << "NUL" << true;
        QTest::newRow("con in a folder") << "C:/games/con" << true;
        QTest::newRow("COM1 with a suffix") << "D:\\dumps\\COM1.wsc" << true;
        QTest::newRow("lpt9 with two suffixes") << "lpt9.tar.gz" << true;
        QTest::newRow("aux with a trailing space") << "aux .sav" << true;
        QTest::newRow("CONOUT$") << "conout$" << true;
        QTest::newRow("COM10 is a file") << "COM10.ws" << false;
        QTest::newRow("console is a file") << "console.ws" << false;
        QTest::newRow("a name ending in nul") << "mynul.ws" << false;
        QTest::newRow("a folder named con") << "C:/con/game.ws" << false;
    }
    void device_names()
    {
        QFETCH(QString, name);
        QFETCH(bool, device);
        QCOMPARE(is_device_name(name), device);
    }

    // A device name is neither read nor written, whatever the folder.
    void device_names_are_refused()
    {
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("NUL"), dir.filePath(QStringLiteral("con.ws"))}) {
            InputFile in = open_input(name, 1 << 24);
            in.close();
            QCOMPARE(in.code, int(kResultFileOpen));
            QVERIFY2(in.problem.contains(QLatin1String("not a regular file")), qPrintable(in.problem));
            AtomicOutput out(name);
            QVERIFY(!out.open());
        }
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    // No output replaces an input: the same file by another spelling, a hard link, or a new
    // name that differs only in case is the same file here.
    void same_file_on_ntfs()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("Game.sav"));
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("save");
        f.close();
        const QString other = dir.filePath(QStringLiteral("other.sav"));
        QVERIFY(QFile::copy(a, other));
        QVERIFY(same_file(a, dir.filePath(QStringLiteral("GAME.SAV"))));
        QVERIFY(same_file(a, QDir::toNativeSeparators(a)));
        QVERIFY(!same_file(a, other));
        const QString hard = dir.filePath(QStringLiteral("hard.sav"));
        QVERIFY(CreateHardLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(hard).utf16()),
                                reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(a).utf16()), nullptr));
        QVERIFY(same_file(a, hard));
        QVERIFY(same_file(dir.filePath(QStringLiteral("new.ws")), dir.filePath(QStringLiteral("NEW.WS"))));
        QVERIFY(!same_file(dir.filePath(QStringLiteral("new.ws")), dir.filePath(QStringLiteral("new2.ws"))));
    }

    // A path longer than MAX_PATH is written whole and known again by its identity.
    void long_paths()
    {
        QTemporaryDir dir;
        QString folder = dir.path();
        while (folder.size() < 300)
            folder += QStringLiteral("/a-rather-long-folder-name-for-a-collection");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/dump.wsc");
        QVERIFY(target.size() > MAX_PATH);
        QString why;
        QVERIFY2(write_whole_file(target, QByteArray(65536, 'x'), &why), qPrintable(why));
        QFile back(target);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray(65536, 'x'));
        back.close();
        QVERIFY(same_file(target, target));
        InputFile in = open_input(target, 1 << 24);
        in.close();
        QCOMPARE(in.code, int(kResultSuccess));
    }
};

QTEST_GUILESS_MAIN(TestWinFiles)
#include "tst_win_files.moc"
