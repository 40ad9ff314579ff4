// What another program does to a file while a run uses it: a link put under the output's
// name, a file saved under it before the end, the input rewritten or swapped after its check.
// The output never writes through a link or over a file that appeared; the input used is the
// one that was checked.
#include "atomic_output.h"
#include "file_fixture.h"
#include "flash_probe.h"
#include "input_file.h"
#include "operation_checks.h"
#include "result_codes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>

using namespace filetest;

namespace {
bool write_all(FILE *stream, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
}
} // namespace

class TestFileRaces : public QObject
{
    Q_OBJECT

private slots:
    void linksAreNeverWrittenThrough_data();
    void linksAreNeverWrittenThrough();
    void nameTakenMeanwhileKeepsBoth();
    void inputChangedAfterCheckChangesNothing();
    void inputSwappedBeforeOpenIsJudgedAsOpened_data();
    void inputSwappedBeforeOpenIsJudgedAsOpened();
};

void TestFileRaces::linksAreNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("link_to"); // "" dangling, "file" a file outside the folder
    QTest::addColumn<bool>("replace");
    QTest::newRow("a dangling link") << "" << false;
    QTest::newRow("a link to a file elsewhere") << "file" << false;
    QTest::newRow("a dangling link, replace") << "" << true;
    QTest::newRow("a link to a file elsewhere, replace") << "file" << true;
}

// A link named like the output is refused, or (when the user said replace) replaced itself by
// the file; where it points is never written, created or changed.
void TestFileRaces::linksAreNeverWrittenThrough()
{
    QFETCH(QString, link_to);
    QFETCH(bool, replace);

    QTemporaryDir dir, elsewhere;
    const QString pointed = elsewhere.filePath(QStringLiteral("victim.bin"));
    const QByteArray victim = pattern(900, 14);
    if (!link_to.isEmpty())
        QVERIFY(put(pointed, victim));
    const QString target = dir.filePath(QStringLiteral("out.ws"));
    QVERIFY(make_link(pointed, target));
    const QByteArray fresh = pattern(5000, 15);

    AtomicOutput out(target, replace ? AtomicOutput::Mode::Replace : AtomicOutput::Mode::New);
    if (!replace) {
        QVERIFY(!out.open());
        QCOMPARE(out.error_number(), EEXIST);
        QVERIFY(out.error().contains(QLatin1String("symbolic link")));
    } else {
        QVERIFY2(out.open(), qPrintable(out.error()));
        QVERIFY(write_all(out.stream(), fresh));
        QVERIFY2(out.commit(), qPrintable(out.error()));
        QCOMPARE(kind_of(target), mode_t(S_IFREG));
        QCOMPARE(contents(target), fresh);
    }
    if (!replace)
        QCOMPARE(kind_of(target), mode_t(S_IFLNK));
    // Where the link pointed is as it was: missing, or the file with its bytes.
    QCOMPARE(QFileInfo::exists(pointed), !link_to.isEmpty());
    if (!link_to.isEmpty())
        QCOMPARE(contents(pointed), victim);
    QCOMPARE(entries(elsewhere.path()), link_to.isEmpty() ? QStringList() : QStringList{QStringLiteral("victim.bin")});
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.ws")});
}

// Another program saved a file under the output's name while the run wrote: the final step
// does not replace it; the run's data is kept beside it under a name that says so.
void TestFileRaces::nameTakenMeanwhileKeepsBoth()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("race.wsc"));
    AtomicOutput out(target);
    QVERIFY(out.open());
    const QByteArray ours = pattern(70000, 16);
    QVERIFY(write_all(out.stream(), ours));
    const QByteArray theirs = pattern(3000, 17);
    QVERIFY(put(target, theirs));
    QVERIFY(put(target + QStringLiteral(".new"), pattern(10, 18))); // even that name is taken

    QVERIFY(!out.commit());
    QCOMPARE(out.error_number(), EEXIST);
    QCOMPARE(contents(target), theirs);
    QCOMPARE(out.kept(), target + QStringLiteral(".new2"));
    QCOMPARE(contents(out.kept()), ours);
    QVERIFY(out.error().contains(out.kept()));
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("race.wsc"), QStringLiteral("race.wsc.new"), QStringLiteral("race.wsc.new2")}));
}

// What was checked is what is used: the stream holds the bytes as they were at check time,
// whatever happens to the file afterwards (rewritten, cut short, replaced by a link).
void TestFileRaces::inputChangedAfterCheckChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.ws"));
    const QByteArray checked = pattern(0x20000, 19);
    QVERIFY(put(path, checked));
    FlashModel model = find_flash_model(0x0C0C0404u);
    InputFile in = open_flash_image(path, model);
    QVERIFY2(in.ok(), qPrintable(in.problem));

    QVERIFY(put(path, QByteArray())); // emptied, as during a long erase
    QVERIFY(QFile::remove(path));
    QVERIFY(make_link(QStringLiteral("/dev/zero"), path));

    QCOMPARE(std::fseek(in.file, 0, SEEK_END), 0);
    QCOMPARE(std::ftell(in.file), long(checked.size()));
    std::rewind(in.file);
    QByteArray read(checked.size() + 10, '\0');
    QCOMPARE(std::fread(read.data(), 1, std::size_t(read.size()), in.file), std::size_t(checked.size()));
    read.truncate(checked.size());
    QVERIFY(read == checked);
    in.close();
}

namespace {
QString g_swap_to; // what the hook puts under the name: "fifo" or "huge"
void swap_input(const QString &path)
{
    QFile::remove(path);
    if (g_swap_to == QLatin1String("fifo"))
        make_fifo(path);
    else
        make_sized_file(path, 0x1000001);
}
} // namespace

void TestFileRaces::inputSwappedBeforeOpenIsJudgedAsOpened_data()
{
    QTest::addColumn<QString>("swap_to");
    QTest::newRow("a FIFO put in its place") << "fifo";
    QTest::newRow("a file too large put in its place") << "huge";
}

// Another program swaps the checked name between the look and the open: what was opened is
// judged again (its type and size), never read on the strength of the earlier look, and a
// FIFO opened meanwhile does not block.
void TestFileRaces::inputSwappedBeforeOpenIsJudgedAsOpened()
{
    QFETCH(QString, swap_to);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.ws"));
    QVERIFY(make_sized_file(path, 0x20000));
    g_swap_to = swap_to;
    set_input_open_hook(swap_input);
    const int fds_before = open_descriptors();
    InputFile in = open_input(path, 0x1000000);
    set_input_open_hook(nullptr);
    QVERIFY(!in.ok());
    QCOMPARE(in.code, int(kResultFileOpen));
    QVERIFY2(in.problem.contains(QLatin1String("changed while it was being opened")), qPrintable(in.problem));
    QCOMPARE(open_descriptors(), fds_before);
}

QTEST_GUILESS_MAIN(TestFileRaces)
#include "tst_file_races.moc"
