#ifndef QUORIN_SAVE_BACKUP_H
#define QUORIN_SAVE_BACKUP_H

// The backups made before every save write: where they go, how they are named, and the
// list of those there are. A backup is named after the game it came from, so that the right
// one can be found among many: save-<publisher id>-<game id>-YYYYMMDD-HHMMSS.sav (two hex
// digits each, from the cartridge's footer), or save-unknown-YYYYMMDD-HHMMSS.sav when the
// footer was not known or read erased. Backups made before names carried the game
// (save-YYYYMMDD-HHMMSS.sav) are still found.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class AtomicOutput;

// The game of a backup: the footer's publisher and game id, when it was known.
struct BackupGame {
    bool known = false;
    int publisher_id = 0;
    int game_id = 0;
};

// From the 16 footer bytes as read at 0xFFFF0; unknown when they read all 0xFF (an erased
// flash cartridge or an empty slot).
BackupGame backup_game_of(const uint8_t header[16]);

// The folder the save backups go to: "save-backups" in the application data folder.
QString save_backup_dir();

// The name of a backup of `game` made at `when` (local time); `counter` 2, 3, … tells apart
// backups made within one second.
QString save_backup_name(const BackupGame &game, const QDateTime &when, int counter = 1);

// The output of a new backup of `game`, open, under a name taken exclusively at once (the
// next counter when another run took one within the same second), so that two runs never
// share a backup. *path is its name; null with *why (and *path the name tried) on failure.
// `when` is the time in the name (now when not given).
std::unique_ptr<AtomicOutput> open_new_save_backup(const BackupGame &game, QString *path, QString *why,
                                                   const QDateTime &when = QDateTime());

// One backup in the folder, as its name tells it.
struct SaveBackupEntry {
    enum class Game { Known, Unknown, NotRecorded }; // NotRecorded: named before names carried it
    QString path;
    QString name;
    QDateTime made;
    int counter = 1;
    Game game = Game::NotRecorded;
    int publisher_id = 0;
    int game_id = 0;
    int64_t size = 0;
    QDateTime modified; // the file's, to tell apart backups of different games made within a second
};

// Whether `name` is a backup's name; `entry` gets what it tells (not path and size).
bool parse_save_backup_name(const QString &name, SaveBackupEntry *entry);

// The backups in `dir` (regular files with a backup's name), newest first by the time in the
// name; within one second by the file's time, then by the counter. None when the folder does
// not exist.
std::vector<SaveBackupEntry> list_save_backups(const QString &dir);

#endif
