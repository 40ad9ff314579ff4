// A dump compared with the file already under its name: the comparison both front ends share,
// and the window's compared dump run on the emulated adapter (staged, settled, reported).
#include "compared_dump.h"
#include "dump_compare.h"
#include "file_fixture.h"
#include "ops_fixture.h"

#include "atomic_output.h"
#include "dump_digest.h"
#include "result_codes.h"

#include <QCryptographicHash>
#include <QtTest>

#include <zlib.h>

#include <cerrno>
#include <cstring>

using namespace opstest;

namespace {

QByteArray bytes_of(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size())); }

uint32_t crc_of(const QByteArray &b)
{
    return uint32_t(::crc32_z(::crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()),
                              std::size_t(b.size())));
}

QByteArray sha1_of(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex(); }

constexpr qint64 kRom = 0x80000;

} // namespace

class DumpCompareTest : public QObject
{
    Q_OBJECT
private slots:
    void compare_data()
    {
        // What was staged: "dump", "mirrored" (more before it), "short", "missing".
        QTest::addColumn<QString>("staged");
        // What has the name: "same", "flipped", "shorter", "longer", "empty", "missing", "folder",
        // "fifo", "too large", "largest".
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("dump_read");
        QTest::addColumn<int>("code");         // read_input's result for the existing file
        QTest::addColumn<qint64>("at");        // the first difference
        QTest::newRow("identical") << "dump" << "same" << true << int(kResultSuccess) << qint64(-1);
        QTest::newRow("one byte differs") << "dump" << "flipped" << true << int(kResultSuccess) << qint64(0x3A5A5);
        QTest::newRow("existing is a prefix") << "dump" << "shorter" << true << int(kResultSuccess) << qint64(0x1000);
        QTest::newRow("existing goes on") << "dump" << "longer" << true << int(kResultSuccess) << kRom;
        QTest::newRow("existing is empty") << "dump" << "empty" << true << int(kResultSuccess) << qint64(0);
        QTest::newRow("a larger staged read: its tail is the dump")
            << "mirrored" << "same" << true << int(kResultSuccess) << qint64(-1);
        QTest::newRow("existing as large as a ROM can be")
            << "dump" << "largest" << true << int(kResultSuccess) << qint64(0);
        QTest::newRow("existing larger than any ROM")
            << "dump" << "too large" << true << int(kResultBadFileSize) << qint64(-1);
        QTest::newRow("existing gone") << "dump" << "missing" << true << int(kResultFileOpen) << qint64(-1);
        QTest::newRow("existing is a folder") << "dump" << "folder" << true << int(kResultFileOpen) << qint64(-1);
        QTest::newRow("existing is a FIFO, never waited on")
            << "dump" << "fifo" << true << int(kResultFileOpen) << qint64(-1);
        QTest::newRow("staged read cut short") << "short" << "same" << false << int(kResultFailure) << qint64(-1);
        QTest::newRow("staged read gone") << "missing" << "same" << false << int(kResultFailure) << qint64(-1);
    }
    void compare()
    {
        QFETCH(QString, staged);
        QFETCH(QString, existing);
        QFETCH(bool, dump_read);
        QFETCH(int, code);
        QFETCH(qint64, at);
        if (!filetest::can_make_kind(existing))
            QSKIP(testplatform::kWhy);
        QTemporaryDir dir;
        const QString staged_path = dir.filePath(QStringLiteral(".staged"));
        const QString path = dir.filePath(QStringLiteral("game.ws"));
        const QByteArray dump = filetest::pattern(int(kRom), 3);

        QByteArray staged_bytes = dump;
        if (staged == QLatin1String("mirrored"))
            staged_bytes = filetest::pattern(int(kRom), 4) + dump;
        else if (staged == QLatin1String("short"))
            staged_bytes = dump.left(int(kRom) - 1);
        if (staged != QLatin1String("missing"))
            QVERIFY(filetest::put(staged_path, staged_bytes));

        QByteArray theirs = dump;
        if (existing == QLatin1String("flipped"))
            theirs[0x3A5A5] = char(theirs[0x3A5A5] ^ 0x01);
        else if (existing == QLatin1String("shorter"))
            theirs = dump.left(0x1000);
        else if (existing == QLatin1String("longer"))
            theirs = dump + QByteArray(16, '\0');
        else if (existing == QLatin1String("empty"))
            theirs.clear();
        if (existing == QLatin1String("too large") || existing == QLatin1String("largest")) {
            QVERIFY(filetest::make_sized_file(path, existing == QLatin1String("largest") ? 0x1000000 : 0x1000001));
            theirs = filetest::contents(path);
        } else if (existing == QLatin1String("folder") || existing == QLatin1String("fifo")) {
            QVERIFY(filetest::make_kind(existing, path, 0));
        } else if (existing != QLatin1String("missing")) {
            QVERIFY(filetest::put(path, theirs));
        }
        const QStringList before = filetest::entries(dir.path());

        const DumpComparison c = compare_dump(staged_path, kRom, path);

        QCOMPARE(c.dump_read, dump_read);
        QCOMPARE(c.existing_code, code);
        QCOMPARE(c.first_difference, at);
        QCOMPARE(c.identical(), dump_read && code == kResultSuccess && at < 0);
        QCOMPARE(c.existing_problem.isEmpty(), code == kResultSuccess || !dump_read);
        if (code == kResultBadFileSize)
            QCOMPARE(c.existing_problem,
                     QStringLiteral("%1 is 16777217 bytes; no cartridge takes more than 16777216 bytes.").arg(path));
        // The hashes are the existing file's, given when it differs.
        if (at >= 0) {
            QCOMPARE(c.existing.size, qint64(theirs.size()));
            QCOMPARE(c.existing.crc32, crc_of(theirs));
            QCOMPARE(c.existing.sha1, sha1_of(theirs));
            QCOMPARE(hashes_text(c.existing), QStringLiteral("CRC32 %1, SHA-1 %2")
                                                  .arg(crc_of(theirs), 8, 16, QLatin1Char('0'))
                                                  .arg(QString::fromLatin1(sha1_of(theirs))));
        } else {
            QVERIFY(c.existing.sha1.isEmpty());
        }
        // Only read: every name holds what it held.
        QCOMPARE(filetest::entries(dir.path()), before);
        if (filetest::kind_of(path) == S_IFREG)
            QCOMPARE(filetest::contents(path), theirs);
    }

    // Run without root's rights (CI runs as root): the file's permission is what refuses.
    void existing_without_read_permission()
    {
        if (!testplatform::kHasPermissions)
            QSKIP(testplatform::kWhy);
        QTemporaryDir dir;
        const QString staged = dir.filePath(QStringLiteral("staged"));
        const QString path = dir.filePath(QStringLiteral("game.ws"));
        QVERIFY(filetest::put(staged, filetest::pattern(int(kRom), 5)));
        QVERIFY(filetest::put(path, filetest::pattern(int(kRom), 5)));
        QVERIFY(QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const int saw = filetest::without_privileges(dir.path(), [&] {
            const DumpComparison c = compare_dump(staged, kRom, path);
            if (!c.dump_read)
                return 1;
            if (c.existing_code != kResultFileOpen || c.identical())
                return 2;
            return c.existing_problem.contains(QString::fromLocal8Bit(std::strerror(EACCES))) ? 0 : 3;
        });
        QCOMPARE(saw, 0);
    }

    // The window's run, called as its worker calls it: staged beside the existing file, then
    // settled; the report ends with what the comparison found.
    void compared_run_data()
    {
        QTest::addColumn<QString>("existing"); // "same", "flipped", "too large", "same, bad checksum"
        QTest::addColumn<int>("cancel_after"); // progress reports before Cancel; -1: none
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("kept");        // the dump is kept as NAME.new
        QTest::addColumn<QString>("last");     // the report's last line; %1 the file
        QTest::newRow("identical") << "same" << -1 << int(kResultSuccess) << false
                                   << "The dump is identical to the existing file %1; nothing was replaced.";
        QTest::newRow("identical, the checksum off: a dump like any other")
            << "same, bad checksum" << -1 << int(kResultChecksumBad) << false
            << "The dump is identical to the existing file %1; nothing was replaced.";
        QTest::newRow("differs") << "flipped" << -1 << int(kResultDumpDiffers) << true
                                 << "The dump differs from the existing file from offset 0x%2 (%1: %3; the dump: "
                                    "%4). %1 was left as it is; the dump is kept as %1.new.";
        QTest::newRow("existing too large") << "too large" << -1 << int(kResultFileRead) << true
                                            << "%1 exists and cannot be read to compare the dump with it (%1 is "
                                               "16777217 bytes; no cartridge takes more than 16777216 bytes.). It "
                                               "was left as it is; the dump is kept as %1.new.";
        QTest::newRow("cancelled in the first bank")
            << "flipped" << 1 << int(kResultCanceled) << false
            << "%1 was not written: an existing file keeps its contents, and the data read so far was discarded.";
    }
    void compared_run()
    {
        QFETCH(QString, existing);
        QFETCH(int, cancel_after);
        QFETCH(int, code);
        QFETCH(bool, kept);
        QFETCH(QString, last);
        SimSession s;
        Bytes rom = with_checksum(random_bytes(std::size_t(kRom), 21));
        if (existing.contains(QLatin1String("bad checksum")))
            rom[rom.size() - 1] ^= 0x01;
        sim::adapter().insert_mask_rom(rom, 0);
        QVERIFY(s.open());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("game.ws"));
        QByteArray theirs = bytes_of(rom);
        const int flipped = 0x2468;
        if (existing == QLatin1String("flipped"))
            theirs[flipped] = char(theirs[flipped] ^ 0x80);
        if (existing == QLatin1String("too large")) {
            QVERIFY(filetest::make_sized_file(path, 0x1000001));
            theirs = filetest::contents(path);
        } else {
            QVERIFY(filetest::put(path, theirs));
        }
        AtomicOutput staged(path, AtomicOutput::Mode::Beside);
        QVERIFY(staged.open());
        static uint8_t buffer[kBankSize];
        Progress p;
        p.cancel_after = cancel_after;
        CartProfile profile;
        profile.rom_size = int32_t(kRom);
        DumpDigest digest;
        TransferRecord record;
        record.digest = &digest;
        ComparedDump found;

        const int ran = dump_rom_compared(&s.port, staged, profile, buffer, p.hooks(), &record, &found);
        QStringList lines;
        const int result = finish_compared_report(ran, found, digest, record, 100, QStringList(), &lines);

        QCOMPARE(result, code);
        QCOMPARE(found.target, path);
        QCOMPARE(found.read_whole, cancel_after < 0);
        QVERIFY(staged.temporary().isEmpty()); // settled: nothing staged is left open or behind
        QCOMPARE(filetest::contents(path), theirs);
        QStringList names{"game.ws"};
        if (kept) {
            names << "game.ws.new";
            QCOMPARE(found.kept, path + QStringLiteral(".new"));
            QCOMPARE(filetest::contents(found.kept), bytes_of(rom));
        }
        QCOMPARE(filetest::entries(dir.path()), names);
        const QString dump_hashes = QStringLiteral("CRC32 %1, SHA-1 %2")
                                        .arg(crc_of(bytes_of(rom)), 8, 16, QLatin1Char('0'))
                                        .arg(QString::fromLatin1(sha1_of(bytes_of(rom))));
        const QString their_hashes = QStringLiteral("CRC32 %1, SHA-1 %2")
                                         .arg(crc_of(theirs), 8, 16, QLatin1Char('0'))
                                         .arg(QString::fromLatin1(sha1_of(theirs)));
        QCOMPARE(lines.last(), QString(last).replace(QLatin1String("%2"), QString::number(flipped, 16))
                                   .replace(QLatin1String("%3"), their_hashes)
                                   .replace(QLatin1String("%4"), dump_hashes)
                                   .replace(QLatin1String("%1"), path));
        // A dump read whole has the report any dump has.
        if (found.read_whole)
            QVERIFY2(lines.contains(QStringLiteral("SHA-1: ") + QString::fromLatin1(sha1_of(bytes_of(rom)))),
                     qPrintable(lines.join('\n')));
    }
};

QTEST_MAIN(DumpCompareTest)
#include "tst_dump_compare.moc"
