#include "save_backup.h"

#include "app_data.h"
#include "atomic_output.h"
#include "rom_footer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

namespace {

const QString kUnknownGame = QStringLiteral("unknown");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
// As many backups as a name can count within one second (six digits).
constexpr int kMaxBackupCounter = 999999;

QString hex2(int value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

BackupGame backup_game_of(const uint8_t header[16])
{
    const RomFooter footer = decode_rom_footer(header);
    BackupGame game;
    game.known = !footer.blank;
    game.publisher_id = footer.publisher_id;
    game.game_id = footer.game_id;
    return game;
}

QString save_backup_dir()
{
    return app_data_folder() + QStringLiteral("/save-backups");
}

QString save_backup_name(const BackupGame &game, const QDateTime &when, int counter)
{
    const QString who = game.known ? hex2(game.publisher_id) + QLatin1Char('-') + hex2(game.game_id) : kUnknownGame;
    QString name = QStringLiteral("save-") + who + QLatin1Char('-') + when.toString(kStampFormat);
    if (counter > 1)
        name += QLatin1Char('-') + QString::number(counter);
    return name + QStringLiteral(".sav");
}

std::unique_ptr<AtomicOutput> open_new_save_backup(const BackupGame &game, QString *path, QString *why,
                                                   const QDateTime &when)
{
    const QString dir = save_backup_dir();
    why->clear();
    if (!QDir().mkpath(dir)) {
        *path = dir + QLatin1Char('/') + save_backup_name(game, QDateTime::currentDateTime());
        *why = QCoreApplication::translate("Gui", "the folder %1 cannot be created").arg(QDir::toNativeSeparators(dir));
        return nullptr;
    }
    const QDateTime now = when.isValid() ? when : QDateTime::currentDateTime();
    // The name is taken by creating it (never assumed free after a look), so a run that took
    // the same second's name first makes this one go on to the next counter.
    for (int n = 1; n <= kMaxBackupCounter; ++n) {
        *path = dir + QLatin1Char('/') + save_backup_name(game, now, n);
        auto out = std::make_unique<AtomicOutput>(*path, AtomicOutput::Mode::Reserve);
        if (out->open())
            return out;
        if (out->error_number() != EEXIST) {
            *why = out->error();
            return nullptr;
        }
    }
    *why = system_reason(EEXIST);
    return nullptr;
}

bool parse_save_backup_name(const QString &name, SaveBackupEntry *entry)
{
    // save-[PP-GG-|unknown-]YYYYMMDD-HHMMSS[-N].sav
    static const QRegularExpression pattern(
        QStringLiteral("^save-(?:([0-9a-f]{2})-([0-9a-f]{2})-|(unknown)-)?(\\d{8}-\\d{6})(?:-(\\d{1,6}))?\\.sav$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    const QDateTime made = QDateTime::fromString(m.captured(4), kStampFormat);
    if (!made.isValid())
        return false;
    entry->name = name;
    entry->made = made;
    entry->counter = m.captured(5).isEmpty() ? 1 : m.captured(5).toInt();
    if (!m.captured(1).isEmpty()) {
        entry->game = SaveBackupEntry::Game::Known;
        entry->publisher_id = m.captured(1).toInt(nullptr, 16);
        entry->game_id = m.captured(2).toInt(nullptr, 16);
    } else {
        entry->game = m.captured(3).isEmpty() ? SaveBackupEntry::Game::NotRecorded : SaveBackupEntry::Game::Unknown;
        entry->publisher_id = 0;
        entry->game_id = 0;
    }
    return true;
}

std::vector<SaveBackupEntry> list_save_backups(const QString &dir)
{
    std::vector<SaveBackupEntry> out;
    const QFileInfoList files =
        QDir(dir).entryInfoList(QStringList{QStringLiteral("save-*")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        SaveBackupEntry e;
        // An empty one is a name a running write has taken and not yet filled.
        if (!info.isFile() || info.size() == 0 || !parse_save_backup_name(info.fileName(), &e))
            continue;
        e.path = info.absoluteFilePath();
        e.size = info.size();
        e.modified = info.lastModified();
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const SaveBackupEntry &a, const SaveBackupEntry &b) {
        if (a.made != b.made)
            return a.made > b.made;
        // Within one second: the file written last, and for one game the higher counter.
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.counter > b.counter;
    });
    return out;
}
