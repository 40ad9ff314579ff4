// What a name is: the suffix a dump's name gets from the game's colour flag, and two names
// told apart by the file they lead to (links, "..", new names, other file systems).
#include "file_fixture.h"
#include "input_file.h"
#include "operation_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace filetest;

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void dumpSuffix_data();
    void dumpSuffix();
    void sameFile_data();
    void sameFile();
};

void TestFileNames::dumpSuffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QString>("used");
    QTest::newRow("bare, mono") << "ja" << false << "ja.ws";
    QTest::newRow("bare, Color") << "ja" << true << "ja.wsc";
    QTest::newRow("other suffix, Color") << "save.sav" << true << "save.sav.wsc";
    QTest::newRow(".ws kept on a Color game") << "ja.ws" << true << "ja.ws";
    QTest::newRow(".WSC kept on a mono game") << "ja.WSC" << false << "ja.WSC";
    QTest::newRow(".ws inside the name") << "old.ws.bak" << true << "old.ws.bak";
}

void TestFileNames::dumpSuffix()
{
    QFETCH(QString, chosen);
    QFETCH(bool, colour);
    QFETCH(QString, used);
    bool added = false;
    QCOMPARE(with_dump_suffix(chosen, colour, &added), used);
    QCOMPARE(added, used != chosen);
}

void TestFileNames::sameFile_data()
{
    // "{dir}" is a folder holding a.bin, b.bin, copy.bin (a.bin's bytes), hard.bin (a hard
    // link to a.bin), soft.bin (a symbolic link to it), sub/ and subl (a link to sub).
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same path") << "{dir}/a.bin" << "{dir}/a.bin" << true;
    QTest::newRow("through ..") << "{dir}/sub/../a.bin" << "{dir}/a.bin" << true;
    QTest::newRow("a hard link") << "{dir}/hard.bin" << "{dir}/a.bin" << true;
    QTest::newRow("a symbolic link") << "{dir}/soft.bin" << "{dir}/a.bin" << true;
    QTest::newRow("two different files") << "{dir}/a.bin" << "{dir}/b.bin" << false;
    QTest::newRow("a copy with the same bytes") << "{dir}/a.bin" << "{dir}/copy.bin" << false;
    QTest::newRow("one existing, one not") << "{dir}/a.bin" << "{dir}/new.bin" << false;
    QTest::newRow("an existing file and a new name through ..") << "{dir}/a.bin" << "{dir}/sub/../new.bin" << false;
    QTest::newRow("two new names, one through ..") << "{dir}/sub/../new.bin" << "{dir}/new.bin" << true;
    QTest::newRow("two new names, one through a linked folder") << "{dir}/subl/new.bin" << "{dir}/sub/new.bin" << true;
    QTest::newRow("two different new names") << "{dir}/new.bin" << "{dir}/other.bin" << false;
    QTest::newRow("one new name in two folders") << "{dir}/new.bin" << "{dir}/sub/new.bin" << false;
    // Inode 1 on two file systems: the device tells them apart.
    QTest::newRow("/proc and /sys") << "/proc" << "/sys" << false;
    QTest::newRow("no name") << "" << "{dir}/a.bin" << false;
    QTest::newRow("no names") << "" << "" << false;
}

void TestFileNames::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);

    QTemporaryDir tmp;
    const QString dir = tmp.path();
    QVERIFY(put(dir + QStringLiteral("/a.bin"), pattern(100, 12)));
    QVERIFY(put(dir + QStringLiteral("/b.bin"), pattern(100, 13)));
    QVERIFY(put(dir + QStringLiteral("/copy.bin"), pattern(100, 12)));
    if (!testplatform::kHasSymlinks)
        QSKIP(testplatform::kWhy);
    QVERIFY(testplatform::make_hard_link(dir + QStringLiteral("/a.bin"), dir + QStringLiteral("/hard.bin")));
    QVERIFY(make_link(dir + QStringLiteral("/a.bin"), dir + QStringLiteral("/soft.bin")));
    QVERIFY(QDir(dir).mkdir(QStringLiteral("sub")));
    QVERIFY(make_link(dir + QStringLiteral("/sub"), dir + QStringLiteral("/subl")));
    a.replace(QLatin1String("{dir}"), dir);
    b.replace(QLatin1String("{dir}"), dir);

    QCOMPARE(same_file(a, b), same);
    QCOMPARE(same_file(b, a), same);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/new.bin"))); // asking creates nothing
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_file_names.moc"
