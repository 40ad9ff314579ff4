// The streaming digest: hashes, the footer checksum, mirroring and uniform content, files on disk.
#include "dump_digest.h"
#include "dump_fixture.h"
#include "rom_footer.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

using namespace dumptest;

Q_DECLARE_METATYPE(DumpKind)

class DumpDigestTest : public QObject
{
    Q_OBJECT
private slots:
    void hashes_known_answers_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("crc");
        QTest::addColumn<QByteArray>("md5");
        QTest::addColumn<QByteArray>("sha1");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("empty") << QByteArray() << "00000000" << QByteArray("d41d8cd98f00b204e9800998ecf8427e")
                               << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709")
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc") << "352441c2" << QByteArray("900150983cd24fb0d6963f7d28e17f72")
                             << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    void hashes_known_answers()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, crc);
        QFETCH(QByteArray, md5);
        QFETCH(QByteArray, sha1);
        QFETCH(QByteArray, sha256);
        const DumpFacts f = digest(input, DumpKind::Save);
        QCOMPARE(QStringLiteral("%1").arg(f.crc32, 8, 16, QLatin1Char('0')), crc);
        QCOMPARE(f.md5, md5);
        QCOMPARE(f.sha1, sha1);
        QCOMPARE(f.sha256, sha256);
        QCOMPARE(f.size, qint64(input.size()));
    }

    // Odd chunk sizes, an announced size that is too small (the copy must grow) and one reused digest.
    void chunked_matches_whole_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("expected");
        const int size = 300 * 1024 + 13;
        QTest::newRow("3 bytes") << 3 << size;
        QTest::newRow("4093 bytes") << 4093 << size;
        QTest::newRow("65537 bytes, announced 1000") << 65537 << 1000;
        QTest::newRow("7 bytes, announced 0") << 7 << 0;
        QTest::newRow("one chunk, announced twice the size") << size << 2 * size;
    }
    void chunked_matches_whole()
    {
        QFETCH(int, chunk);
        QFETCH(int, expected);
        const QByteArray data = rom_image(300 * 1024 + 13, 7);
        const DumpFacts whole = digest(data, DumpKind::Rom);
        static DumpDigest reused; // carried over from row to row on purpose
        for (int round = 0; round < 2; ++round) {
            reused.start(DumpKind::Rom, expected);
            const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
            for (int off = 0; off < data.size(); off += chunk)
                reused.add(p + off, std::size_t(std::min(chunk, data.size() - off)));
            const DumpFacts f = reused.finish();
            QCOMPARE(f.size, whole.size);
            QCOMPARE(f.crc32, whole.crc32);
            QCOMPARE(f.md5, whole.md5);
            QCOMPARE(f.sha1, whole.sha1);
            QCOMPARE(f.sha256, whole.sha256);
            QCOMPARE(f.checksum_computed, whole.checksum_computed);
            QVERIFY(f.checksum_ok);
        }
    }

    void abandoned_digest_restarts_clean()
    {
        const QByteArray junk = noise(512 * 1024, 3);
        DumpDigest d;
        d.start(DumpKind::Rom, junk.size());
        d.add(reinterpret_cast<const uint8_t *>(junk.constData()), std::size_t(junk.size()));
        // No finish(): a cancelled transfer. The next dump must not inherit any of it.
        d.start(DumpKind::Save, 3);
        d.add(reinterpret_cast<const uint8_t *>("abc"), 3);
        const DumpFacts f = d.finish();
        QCOMPARE(f.size, qint64(3));
        QCOMPARE(f.sha256, QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(f.crc32, 0x352441c2u);
    }

    void checksum_sums_all_but_last_two_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("sum");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("one byte") << QByteArray("\x50", 1) << 0;
        QTest::newRow("two bytes") << QByteArray("\x50\x60", 2) << 0;
        QTest::newRow("small") << QByteArray("\x01\x02\x03\xAA\xBB", 5) << 6;
        // 70000 * 255 = 17850000 = 0x1105E90: only the low 16 bits stay.
        QTest::newRow("wraps") << (QByteArray(70000, '\xFF') + QByteArray("\x12\x34", 2)) << 0x5E90;
    }
    void checksum_sums_all_but_last_two()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, sum);
        QCOMPARE(int(rom_checksum(reinterpret_cast<const uint8_t *>(data.constData()), std::size_t(data.size()))),
                 sum);
    }

    void footer_fields()
    {
        const uint8_t raw[16] = {0xEA, 0, 0, 0, 0xF0, 0, 0x2D, 0x01, 0x1C, 0x83, 0x04, 0x10, 0x05, 0x01, 0x34, 0x12};
        const RomFooter f = decode_rom_footer(raw);
        QCOMPARE(f.publisher_id, 0x2D);
        QCOMPARE(QString::fromLatin1(f.publisher), QStringLiteral("Namco"));
        QVERIFY(f.colour);
        QCOMPARE(f.game_id, 0x1C);
        QCOMPARE(f.version, 3); // bit 7 is not part of the version
        QCOMPARE(f.rom_code, 4);
        QCOMPARE(f.rom_size, int32_t(0x200000));
        QCOMPARE(f.save_code, 0x10);
        QCOMPARE(f.save_type, 1);
        QCOMPARE(f.save_size, int32_t(128));
        QVERIFY(f.vertical);
        QCOMPARE(f.mapper, 1);
        QCOMPARE(int(f.checksum), 0x1234);
        QVERIFY(!f.blank);
        QCOMPARE(raw[15], f.raw[15]);

        const uint8_t odd[16] = {0, 0, 0, 0, 0, 0, 0x7F, 0x02, 0, 0, 0x05, 0x33, 0x04, 0x07, 0, 0};
        const RomFooter g = decode_rom_footer(odd);
        QVERIFY(g.publisher == nullptr);
        QVERIFY(!g.colour); // only bit 0 counts
        QCOMPARE(g.rom_size, int32_t(0));
        QCOMPARE(g.save_size, int32_t(0));
        QVERIFY(!g.vertical);
        QVERIFY(mapper_name(g.mapper) == nullptr);

        uint8_t erased[16];
        std::memset(erased, 0xFF, sizeof erased);
        QVERIFY(decode_rom_footer(erased).blank);
    }

    void mirroring_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<DumpKind>("kind");
        QTest::addColumn<qint64>("unit");
        QTest::addColumn<int>("uniform");
        QTest::addColumn<bool>("checksum_ok");
        const int k512 = 512 * 1024;
        const QByteArray rom = rom_image(k512, 1);
        QTest::newRow("512 KiB as 1 MiB") << rom.repeated(2) << DumpKind::Rom << qint64(k512) << -1 << true;
        QTest::newRow("512 KiB as 2 MiB") << rom.repeated(4) << DumpKind::Rom << qint64(k512) << -1 << true;
        QTest::newRow("512 KiB as 4 MiB") << rom.repeated(8) << DumpKind::Rom << qint64(k512) << -1 << true;
        QTest::newRow("real 1 MiB") << rom_image(2 * k512, 2) << DumpKind::Rom << qint64(0) << -1 << true;

        QByteArray late = rom.repeated(2);
        late[k512 + 100] = char(late[100] ^ 1); // one byte of the second copy differs
        QTest::newRow("copies differ in one byte") << late << DumpKind::Rom << qint64(0) << -1 << false;

        // Copies 1 and 5 of eight carry the same change: the dump repeats every 2 MiB, not every 512 KiB.
        QByteArray eight = rom.repeated(8);
        eight[1 * k512 + 5] = char(eight[5] ^ 0x40);
        eight[5 * k512 + 5] = char(eight[5] ^ 0x40);
        QTest::newRow("repeats at 2 MiB only") << eight << DumpKind::Rom << qint64(4 * k512) << -1 << false;

        QTest::newRow("erased 4 MiB") << QByteArray(8 * k512, '\xFF') << DumpKind::Rom << qint64(0) << 0xFF
                                       << false;
        QTest::newRow("64 KiB bank as 128 KiB")
            << rom_image(64 * 1024, 4).repeated(2) << DumpKind::Rom << qint64(64 * 1024) << -1 << true;
        QTest::newRow("ROM under one bank is no unit")
            << noise(32 * 1024, 5).repeated(2) << DumpKind::Rom << qint64(0) << -1 << false;

        QTest::newRow("32 KiB save as 512 KiB")
            << noise(32 * 1024, 6).repeated(16) << DumpKind::Save << qint64(32 * 1024) << -1 << true;
        QTest::newRow("2 KiB save as 8 KiB")
            << noise(2048, 8).repeated(4) << DumpKind::Save << qint64(2048) << -1 << true;
        QTest::newRow("empty save") << QByteArray(k512, '\0') << DumpKind::Save << qint64(0) << 0 << true;
        QTest::newRow("real save") << noise(k512, 9) << DumpKind::Save << qint64(0) << -1 << true;
    }
    void mirroring()
    {
        QFETCH(QByteArray, data);
        QFETCH(DumpKind, kind);
        QFETCH(qint64, unit);
        QFETCH(int, uniform);
        QFETCH(bool, checksum_ok);
        const DumpFacts f = digest(data, kind);
        QCOMPARE(f.mirror_unit, unit);
        QCOMPARE(f.uniform_byte, uniform);
        QCOMPARE(f.has_footer, kind == DumpKind::Rom);
        QCOMPARE(f.checksum_ok, checksum_ok);
        if (kind == DumpKind::Save)
            return;
        const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
        const qint64 covered = unit != 0 ? unit : data.size();
        QCOMPARE(f.checksum_computed, rom_checksum(p, std::size_t(covered)));
        QCOMPARE(int(f.checksum_stored), p[covered - 2] | (p[covered - 1] << 8));
        QCOMPARE(f.footer.raw[6], p[data.size() - 10]);
    }

    // The whole 1 MiB sum differs from the real ROM's: the unit's is the one that matches the footer.
    void mirrored_checksum_covers_one_copy()
    {
        const QByteArray rom = rom_image(512 * 1024, 11);
        const DumpFacts once = digest(rom, DumpKind::Rom);
        const DumpFacts twice = digest(rom.repeated(2), DumpKind::Rom);
        QCOMPARE(twice.checksum_computed, once.checksum_computed);
        QVERIFY(twice.checksum_ok);
        const QByteArray doubled = rom.repeated(2);
        QVERIFY(rom_checksum(reinterpret_cast<const uint8_t *>(doubled.constData()), std::size_t(doubled.size())) !=
                once.checksum_computed);

        QByteArray bad = rom;
        bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);
        const DumpFacts broken = digest(bad.repeated(4), DumpKind::Rom);
        QCOMPARE(broken.mirror_unit, qint64(512 * 1024));
        QVERIFY(!broken.checksum_ok);
        QCOMPARE(broken.checksum_computed, once.checksum_computed);
    }

    void file_on_disk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray data = rom_image(3 * 1024 * 1024 + 77, 12);
        const QString path = dir.filePath(QStringLiteral("cart.ws"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(data), qint64(data.size()));
        out.close();

        QString error = QStringLiteral("stale");
        const DumpFacts f = digest_file(path, DumpKind::Rom, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const DumpFacts m = digest(data, DumpKind::Rom);
        QCOMPARE(f.size, m.size);
        QCOMPARE(f.crc32, m.crc32);
        QCOMPARE(f.sha256, m.sha256);
        QVERIFY(f.checksum_ok);

        const DumpFacts missing = digest_file(dir.filePath(QStringLiteral("nope.ws")), DumpKind::Rom, &error);
        QCOMPARE(missing.size, qint64(-1));
        QVERIFY(!error.isEmpty());
        error.clear();
        const DumpFacts folder = digest_file(dir.path(), DumpKind::Rom, &error);
        QCOMPARE(folder.size, qint64(-1));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DumpDigestTest)
#include "tst_dump_digest.moc"
