#ifndef QUORIN_KNOWN_DUMPS_H
#define QUORIN_KNOWN_DUMPS_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class QIODevice;

struct KnownDump {
    QString game;
    QString rom;  // the rom's file name in the list, empty when it gives none
    QString list; // file name of the list that holds it
};

// A hash as a list gives it, kept as its bytes: a third of the memory of its hex text, which
// counts in lists of a hundred thousand games. Empty when the list leaves it out.
class DatHash
{
public:
    // From hex digits (any case, at most 64); empty for anything else.
    static DatHash from_hex(const QByteArray &hex);
    bool isEmpty() const { return size_ == 0; }
    QByteArray hex() const; // lower case
    bool operator==(const DatHash &other) const;
    bool operator!=(const DatHash &other) const { return !(*this == other); }

private:
    std::array<unsigned char, 32> bytes_{};
    unsigned char size_ = 0;
};

// Lists of known good dumps (DAT files, as No-Intro publishes them): Logiqx XML or clrmamepro
// text, told apart by their content.
class KnownDumps
{
public:
    // QStandardPaths::AppDataLocation + "/dat".
    static QString default_dir();
    // Replaces what was loaded with every *.dat and *.xml of each folder (not recursive, by name),
    // and every such list inside each *.zip there (zip_lists.h).
    // One that cannot be read (no permission, a folder of that name) counts as damaged; one whose
    // header names another system is passed over without its games being read. A raised `stop`
    // (Ctrl-C) ends the loading: false, stopped() true, and what was loaded so far is incomplete.
    bool load(const QStringList &dirs, const std::atomic<bool> *stop = nullptr);
    // Reads one list; false (and nothing kept from it) when it is unreadable, not a regular file,
    // larger than 64 MiB, not a DAT in either format, another system's, or stopped.
    bool load_file(const QString &path, const std::atomic<bool> *stop = nullptr);
    // The same from an open device; `name` is what list_count/damaged/find report it as.
    bool load_device(QIODevice *device, const QString &name);
    int list_count() const; // lists loaded fine
    QStringList damaged() const; // file names of lists skipped as damaged
    // For each of damaged(), why: "line 12: a string without its closing quote", translated.
    QStringList damage_reasons() const;
    // File names of lists passed over because their header names another system.
    QStringList other_systems() const;
    // Whether the last load was ended by its stop flag.
    bool stopped() const;
    // An entry of equal size and CRC32 whose every hash the list gives (MD5, SHA-1, SHA-256) equals
    // ours (hex, any case); a hash we lack cannot agree. Any such entry will do, whatever its place.
    bool find(qint64 size, uint32_t crc32, const QByteArray &md5, const QByteArray &sha1, const QByteArray &sha256,
              KnownDump *out) const;

    struct Entry {
        qint64 size = -1;
        uint32_t crc32 = 0;
        DatHash md5, sha1, sha256; // empty when the list leaves them out
        QString game;
        // The rom's own name (the file name collection managers check) is mostly the game's
        // with .ws or .wsc after it; only a name of its own is kept, so that a list of every
        // game does not hold each name twice.
        QString rom_own;
        uint8_t rom_form = kRomOwn;
        int list = 0; // index into lists_

        enum : uint8_t { kRomOwn = 0, kRomGameWs = 1, kRomGameWsc = 2 };
        QString rom_name() const
        {
            return rom_form == kRomGameWs    ? game + QLatin1String(".ws")
                   : rom_form == kRomGameWsc ? game + QLatin1String(".wsc")
                                             : rom_own;
        }
        // Once `game` is set: rom_own as read becomes the short form where it can.
        void settle_rom_name()
        {
            if (rom_own.size() <= game.size() || !rom_own.startsWith(game))
                return;
            const QStringRef tail = rom_own.midRef(game.size());
            if (tail == QLatin1String(".ws"))
                rom_form = kRomGameWs;
            else if (tail == QLatin1String(".wsc"))
                rom_form = kRomGameWsc;
            else
                return;
            rom_own = QString();
        }
    };
    // Every entry kept from the lists loaded fine, in the order read.
    const std::vector<Entry> &entries() const;

private:
    bool load_text(const QByteArray &text, const QString &name, const std::atomic<bool> *stop);
    // Every list in a .zip, each named "archive.zip/member.dat"; false when none loaded.
    bool load_zip(const QString &path, const std::atomic<bool> *stop);

    std::vector<Entry> entries_;
    QMultiHash<uint32_t, int> by_crc_; // CRC32 -> index into entries_
    QStringList lists_;
    QStringList damaged_;
    QStringList reasons_;
    QStringList other_systems_;
    bool stopped_ = false;
};

#endif
