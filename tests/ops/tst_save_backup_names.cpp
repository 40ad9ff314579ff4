// Save backups you can find: the name carries the game from the footer, names are read back,
// and the folder is listed newest first, older names included.
#include "atomic_output.h"
#include "save_backup.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Checks a save backup's name in both directions: a BackupGame, a time and a counter go in through
// save_backup_name(), and parse_save_backup_name() must give them back. The game is taken from
// cartridge header bytes by backup_game_of(), and list_save_backups() and new_save_backup_path()
// are run against real files on disk. Most tests are table driven, a _data() slot filling the
// columns that the slot of the same name fetches. Those columns travel as QVariant, so the Game
// enum has to be registered as a metatype here.
Q_DECLARE_METATYPE(SaveBackupEntry::Game)

namespace {

// Starts out as a known game. A test that needs the unknown case clears the flag afterwards, as
// name_carries_the_game() does.
BackupGame game(int publisher, int id)
{
    BackupGame g;
    g.known = true;
    g.publisher_id = publisher;
    g.game_id = id;
    return g;
}

// Whole seconds only: a name stores nothing finer, so a time with milliseconds would not compare
// equal after being read back.
const QDateTime kWhen(QDate(2026, 1, 2), QTime(13, 45, 10));

// False when the file can't be opened or takes fewer bytes than asked for. The file is closed on
// return, so its size and time can be relied on by the next step.
bool put(const QString &path, int size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
}

} // namespace

class SaveBackupNamesTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other slots, so paths that come from QStandardPaths point at its test
    // locations and not at the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void name_carries_the_game_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("publisher");
        QTest::addColumn<int>("id");
        // Counter 1 adds nothing to the name; from the higher value tested here on it is a suffix,
        // so 3 ends in "-3" before ".sav".
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("name");
        QTest::newRow("Bandai, game 2A") << true << 0x01 << 0x2A << 1 << "save-01-2A-20260102-134510.sav";
        QTest::newRow("two hex digits each") << true << 0x36 << 0x05 << 1 << "save-36-05-20260102-134510.sav";
        QTest::newRow("ids of FF") << true << 0xFF << 0xFF << 1 << "save-FF-FF-20260102-134510.sav";
        QTest::newRow("footer not known") << false << 0 << 0 << 1 << "save-unknown-20260102-134510.sav";
        QTest::newRow("third within a second") << true << 0x01 << 0x2A << 3 << "save-01-2A-20260102-134510-3.sav";
    }
    void name_carries_the_game()
    {
        QFETCH(bool, known);
        QFETCH(int, publisher);
        QFETCH(int, id);
        QFETCH(int, counter);
        QFETCH(QString, name);
        BackupGame g = game(publisher, id);
        // The "footer not known" row has ids of 0, but it is this flag that makes the name say
        // "unknown" instead of "00-00".
        g.known = known;
        QCOMPARE(save_backup_name(g, kWhen, counter), name);

        // The name tells its game and time again.
        SaveBackupEntry e;
        QVERIFY(parse_save_backup_name(name, &e));
        QCOMPARE(e.game, known ? SaveBackupEntry::Game::Known : SaveBackupEntry::Game::Unknown);
        QCOMPARE(e.made, kWhen);
        QCOMPARE(e.counter, counter);
        // An unknown game's name holds no ids, so there is nothing to compare them with.
        if (known) {
            QCOMPARE(e.publisher_id, publisher);
            QCOMPARE(e.game_id, id);
        }
    }

    void game_from_the_footer_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("publisher");
        QTest::addColumn<int>("id");
        // Only three bytes of the 16 matter to this row: byte 0 is 0xEA, byte 6 gives the
        // publisher (0x12) and byte 8 the game id (0x34).
        QByteArray footer(16, '\0');
        footer[0] = char(0xEA);
        footer[6] = char(0x12);
        footer[8] = char(0x34);
        QTest::newRow("a game") << footer << true << 0x12 << 0x34;
        QTest::newRow("erased, or no cartridge") << QByteArray(16, char(0xFF)) << false << 0 << 0;
        // Differs from the erased row in byte 0 alone, yet counts as known: ids of 0xFF must not
        // be taken for a missing footer by themselves.
        QByteArray ff_ids(16, char(0xFF));
        ff_ids[0] = char(0xEA);
        QTest::newRow("ids of FF in a real footer") << ff_ids << true << 0xFF << 0xFF;
    }
    void game_from_the_footer()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, known);
        QFETCH(int, publisher);
        QFETCH(int, id);
        // Only a pointer is passed, without a length, so each row has to supply the full 16 bytes.
        const BackupGame g = backup_game_of(reinterpret_cast<const uint8_t *>(header.constData()));
        QCOMPARE(g.known, known);
        if (known) {
            QCOMPARE(g.publisher_id, publisher);
            QCOMPARE(g.game_id, id);
        }
    }

    void names_read_back_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("backup");
        // In rows that are not backups this value is just a filler; names_read_back() doesn't look
        // at it.
        QTest::addColumn<SaveBackupEntry::Game>("game");
        QTest::newRow("older name") << "save-20250301-080910.sav" << true << SaveBackupEntry::Game::NotRecorded;
        QTest::newRow("older name, second in a second")
            << "save-20250301-080910-2.sav" << true << SaveBackupEntry::Game::NotRecorded;
        QTest::newRow("lower-case hex") << "save-0a-ff-20250301-080910.sav" << true << SaveBackupEntry::Game::Known;
        QTest::newRow("unknown game") << "save-unknown-20250301-080910.sav" << true << SaveBackupEntry::Game::Unknown;
        QTest::newRow("one hex digit") << "save-1-2A-20250301-080910.sav" << false << SaveBackupEntry::Game::Known;
        // The shape is right, two hex ids and two digit groups, but the month is 13, so the date
        // itself has to be checked and not just the pattern.
        QTest::newRow("no such month") << "save-01-2A-20251301-080910.sav" << false << SaveBackupEntry::Game::Known;
        QTest::newRow("another suffix") << "save-01-2A-20250301-080910.sav.tmp" << false << SaveBackupEntry::Game::Known;
        QTest::newRow("another file") << "notes.txt" << false << SaveBackupEntry::Game::Known;
        QTest::newRow("a game but no time") << "save-01-2A.sav" << false << SaveBackupEntry::Game::Known;
    }
    void names_read_back()
    {
        QFETCH(QString, name);
        QFETCH(bool, backup);
        QFETCH(SaveBackupEntry::Game, game);
        SaveBackupEntry e;
        QCOMPARE(parse_save_backup_name(name, &e), backup);
        if (backup) {
            QCOMPARE(e.game, game);
            // The accepted rows all carry 20250301-080910, so one expected time serves for each of
            // them.
            QCOMPARE(e.made, QDateTime(QDate(2025, 3, 1), QTime(8, 9, 10)));
        }
    }

    // Newest first by the time in the name (not the order of the folder or the files' times),
    // older names among them; other files and folders are not backups.
    void folder_listed_newest_first()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        struct File {
            const char *name;
            int size;
        };
        // Kept out of time order on purpose, so a listing that merely follows creation order would
        // fail.
        const File files[] = {
            {"save-20250101-000000.sav", 8192},         // older name, oldest
            {"save-01-2A-20260102-134510.sav", 32768},  // newest second, first of it
            {"save-unknown-20250601-120000.sav", 131072},
            {"save-01-2A-20260102-134510-2.sav", 32768}, // the same second, made after it
            {"save-36-05-20251231-235959.sav", 262144},
            {"notes.txt", 10},
            {"save-broken.sav", 10},
        };
        for (const File &f : files)
            QVERIFY(put(dir.filePath(QLatin1String(f.name)), f.size));
        // A folder with a well-formed name and the latest date of all: if folders were listed, it
        // would come first.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("save-02-02-20270101-000000.sav")));
        // Another game's backup in the same second, written after the two above: the names
        // cannot tell, the files' times can.
        QVERIFY(put(dir.filePath(QStringLiteral("save-00-07-20260102-134510.sav")), 8192));
        // setFileTime() needs an open file. ReadWrite opens it without truncating, so the sizes
        // checked below survive.
        const auto touch = [&](const char *name, const QDateTime &when) {
            QFile f(dir.filePath(QLatin1String(name)));
            return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
        };
        QVERIFY(touch("save-01-2A-20260102-134510.sav", kWhen));
        // Same modification time as the file without a suffix, which leaves the counter to decide:
        // "-2" is listed before it.
        QVERIFY(touch("save-01-2A-20260102-134510-2.sav", kWhen));
        // One second later than the other two. It has no suffix and still must come before "-2",
        // so the file's time weighs more than the counter when the names give the same second.
        QVERIFY(touch("save-00-07-20260102-134510.sav", kWhen.addSecs(1)));

        const std::vector<SaveBackupEntry> list = list_save_backups(dir.path());
        QStringList names;
        for (const SaveBackupEntry &e : list)
            names << e.name;
        QCOMPARE(names, (QStringList{"save-00-07-20260102-134510.sav", "save-01-2A-20260102-134510-2.sav",
                                     "save-01-2A-20260102-134510.sav", "save-36-05-20251231-235959.sav",
                                     "save-unknown-20250601-120000.sav", "save-20250101-000000.sav"}));
        // Index 3 is save-36-05-20251231-235959.sav in the order just verified.
        QCOMPARE(list[3].size, int64_t(262144));
        QCOMPARE(list[3].publisher_id, 0x36);
        QCOMPARE(list[3].game_id, 0x05);
        QCOMPARE(list[3].path, QDir(dir.path()).absoluteFilePath(QStringLiteral("save-36-05-20251231-235959.sav")));
        QCOMPARE(list[5].game, SaveBackupEntry::Game::NotRecorded);

        // A folder that doesn't exist gives an empty list, the same as one without backups.
        QVERIFY(list_save_backups(dir.filePath(QStringLiteral("no-such-folder"))).empty());
    }

    // A new backup is named after its game and takes its name exclusively: every name of the
    // second already taken (by a file or by another run's open backup) moves it to the next
    // counter, however many there are.
    void new_backup_names_the_game_and_takes_no_taken_name()
    {
        const QDateTime made(QDate(2027, 1, 4), QTime(22, 30, 5));
        QString why, first;
        std::unique_ptr<AtomicOutput> a = open_new_save_backup(game(0x01, 0x2A), &first, &why, made);
        QVERIFY2(a, qPrintable(why));
        QCOMPARE(QFileInfo(first).absolutePath(), QDir(save_backup_dir()).absolutePath());
        SaveBackupEntry e;
        QVERIFY(parse_save_backup_name(QFileInfo(first).fileName(), &e));
        QCOMPARE(e.game, SaveBackupEntry::Game::Known);
        QCOMPARE(e.publisher_id, 0x01);
        QCOMPARE(e.game_id, 0x2A);
        // The name is taken at once, empty, and not listed as a backup until it is filled.
        QVERIFY(QFileInfo(first).isFile());
        QVERIFY(list_save_backups(save_backup_dir()).empty());

        QCOMPARE(e.made, made);
        // Taken names of the same second: the next counters, by files that are there.
        // The third is a link to a file elsewhere, dangling: it counts as taken and is never
        // written through.
        QTemporaryDir elsewhere;
        const QString pointed = elsewhere.filePath(QStringLiteral("victim.sav"));
        for (int n = 2; n <= 4; ++n) {
            const QString name = QDir(save_backup_dir()).filePath(save_backup_name(game(0x01, 0x2A), made, n));
            QVERIFY(n == 3 ? QFile::link(pointed, name) : put(name, 16));
        }
        QString second;
        std::unique_ptr<AtomicOutput> b = open_new_save_backup(game(0x01, 0x2A), &second, &why, made);
        QVERIFY2(b, qPrintable(why));
        QVERIFY(second != first);
        SaveBackupEntry f;
        QVERIFY(parse_save_backup_name(QFileInfo(second).fileName(), &f));
        QCOMPARE(f.counter, 5);
        QVERIFY(!QFileInfo::exists(pointed));

        // Filled and put in place: the one name holds the bytes, listed as a backup.
        QVERIFY(std::fwrite("abcd", 1, 4, a->stream()) == 4);
        QVERIFY2(a->commit(), qPrintable(a->error()));
        QCOMPARE(QFileInfo(first).size(), qint64(4));
        // One that is dropped gives its name back.
        b->discard();
        QVERIFY(!QFileInfo::exists(second));

        QString unknown;
        std::unique_ptr<AtomicOutput> c = open_new_save_backup(BackupGame(), &unknown, &why);
        QVERIFY(c);
        QVERIFY(QFileInfo(unknown).fileName().startsWith(QLatin1String("save-unknown-")));
        c.reset();
        QVERIFY(!QFileInfo::exists(unknown));
        QDir(save_backup_dir()).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(SaveBackupNamesTest)
#include "tst_save_backup_names.moc"
