#ifndef QUORIN_KNOWN_DUMPS_H
#define QUORIN_KNOWN_DUMPS_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QIODevice;

struct KnownDump {
    QString game;
    QString rom;  // the rom's file name in the list, empty when it gives none
    QString list; // file name of the list that holds it
};

// Lists of known good dumps (DAT files, as No-Intro publishes them): Logiqx XML or clrmamepro
// text, told apart by their content.
class KnownDumps
{
public:
    // QStandardPaths::AppDataLocation + "/dat".
    static QString default_dir();
    // Replaces what was loaded with every *.dat and *.xml of each folder (not recursive, by name).
    // One that cannot be read (no permission, a folder of that name) counts as damaged.
    void load(const QStringList &dirs);
    // Reads one list; false (and nothing kept from it) when it is unreadable, not a regular file,
    // larger than 64 MiB or not a DAT in either format.
    bool load_file(const QString &path);
    // The same from an open device; `name` is what list_count/damaged/find report it as.
    bool load_device(QIODevice *device, const QString &name);
    int list_count() const; // lists loaded fine
    QStringList damaged() const; // file names of lists skipped as damaged
    // An entry of equal size and CRC32 whose every hash the list gives (MD5, SHA-1, SHA-256) equals
    // ours (hex, any case); a hash we lack cannot agree. Any such entry will do, whatever its place.
    bool find(qint64 size, uint32_t crc32, const QByteArray &md5, const QByteArray &sha1, const QByteArray &sha256,
              KnownDump *out) const;

    struct Entry {
        qint64 size = -1;
        uint32_t crc32 = 0;
        QByteArray md5, sha1, sha256; // lowercase hex, empty when the list leaves them out
        QString game;
        QString rom; // the rom's own name: the file name collection managers check
        int list = 0; // index into lists_
    };
    // Every entry kept from the lists loaded fine, in the order read.
    const std::vector<Entry> &entries() const;

private:
    std::vector<Entry> entries_;
    QMultiHash<uint32_t, int> by_crc_; // CRC32 -> index into entries_
    QStringList lists_;
    QStringList damaged_;
};

#endif
