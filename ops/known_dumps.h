#ifndef QUORIN_KNOWN_DUMPS_H
#define QUORIN_KNOWN_DUMPS_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct KnownDump {
    QString game;
    QString list; // file name of the list that holds it
};

// Lists of known good dumps (Logiqx XML DAT files, as No-Intro publishes them).
class KnownDumps
{
public:
    // QStandardPaths::AppDataLocation + "/dat".
    static QString default_dir();
    // Replaces what was loaded with every *.dat and *.xml of each folder (not recursive, by name).
    void load(const QStringList &dirs);
    // Reads one list; false (and nothing kept from it) when it is unreadable or not a DAT.
    bool load_file(const QString &path);
    int list_count() const; // lists loaded fine
    QStringList damaged() const; // file names of lists skipped as damaged
    // Equal size and CRC32, and equal MD5 / SHA-1 where the list gives them (hex, any case).
    bool find(qint64 size, uint32_t crc32, const QByteArray &md5, const QByteArray &sha1, KnownDump *out) const;

    struct Entry {
        qint64 size = -1;
        uint32_t crc32 = 0;
        QByteArray md5, sha1, sha256; // lowercase hex, empty when the list leaves them out
        QString game;
        int list = 0; // index into lists_
    };

private:
    std::vector<Entry> entries_;
    QMultiHash<uint32_t, int> by_crc_; // CRC32 -> index into entries_
    QStringList lists_;
    QStringList damaged_;
};

#endif
