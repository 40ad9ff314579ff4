#include "known_dumps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {
// Hash attributes of a <rom>: name, hex digits, and where the value goes.
struct HashField {
    const char *attribute;
    int digits;
    QByteArray KnownDumps::Entry::*member;
};
const HashField kHashFields[] = {
    {"md5", 32, &KnownDumps::Entry::md5},
    {"sha1", 40, &KnownDumps::Entry::sha1},
    {"sha256", 64, &KnownDumps::Entry::sha256},
};
// Element names that hold one title's <rom> lines (Logiqx uses game; some tools write machine).
const char *const kGameElements[] = {"game", "machine"};

bool is_hex(const QByteArray &s, int digits)
{
    if (s.size() != digits)
        return false;
    for (char c : s) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!digit)
            return false;
    }
    return true;
}

bool is_game_element(const QStringRef &name)
{
    for (const char *g : kGameElements)
        if (name == QLatin1String(g))
            return true;
    return false;
}

// Reads one <rom>. A missing size or CRC leaves the entry unmatchable (nodump lines do that);
// a value that is present but malformed means the list is damaged.
bool read_rom(const QXmlStreamAttributes &a, KnownDumps::Entry *e, bool *usable)
{
    *usable = a.hasAttribute(QLatin1String("size")) && a.hasAttribute(QLatin1String("crc"));
    if (a.hasAttribute(QLatin1String("size"))) {
        bool ok = false;
        e->size = a.value(QLatin1String("size")).toLongLong(&ok);
        if (!ok || e->size < 0)
            return false;
    }
    if (a.hasAttribute(QLatin1String("crc"))) {
        const QByteArray crc = a.value(QLatin1String("crc")).toLatin1().trimmed().toLower();
        if (!is_hex(crc, 8))
            return false;
        e->crc32 = uint32_t(crc.toULong(nullptr, 16));
    }
    for (const HashField &h : kHashFields) {
        const QLatin1String name(h.attribute);
        if (!a.hasAttribute(name))
            continue;
        const QByteArray v = a.value(name).toLatin1().trimmed().toLower();
        if (!is_hex(v, h.digits))
            return false;
        e->*h.member = v;
    }
    return true;
}

// Every hash the list gives equals ours; one we lack cannot agree with it.
bool hashes_agree(const KnownDumps::Entry &listed, const KnownDumps::Entry &ours)
{
    for (const HashField &h : kHashFields) {
        const QByteArray &theirs = listed.*h.member;
        if (!theirs.isEmpty() && theirs != ours.*h.member)
            return false;
    }
    return true;
}

// Parses a whole list into *out; false if it is not a well-formed <datafile>.
bool parse_dat(QIODevice *dev, int list, std::vector<KnownDumps::Entry> *out)
{
    QXmlStreamReader xml(dev);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("datafile"))
        return false;
    QString game;
    bool in_game = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement && is_game_element(xml.name())) {
            in_game = false;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (is_game_element(xml.name())) {
            in_game = true;
            game = xml.attributes().value(QLatin1String("name")).toString();
        } else if (in_game && game.isEmpty() && xml.name() == QLatin1String("description")) {
            game = xml.readElementText();
        } else if (in_game && xml.name() == QLatin1String("rom")) {
            KnownDumps::Entry e;
            bool usable = false;
            if (!read_rom(xml.attributes(), &e, &usable))
                return false;
            e.game = game;
            e.list = list;
            if (usable)
                out->push_back(e);
        }
    }
    return !xml.hasError();
}
}

QString KnownDumps::default_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1String("/dat");
}

void KnownDumps::load(const QStringList &dirs)
{
    entries_.clear();
    by_crc_.clear();
    lists_.clear();
    damaged_.clear();
    const QStringList filters{QStringLiteral("*.dat"), QStringLiteral("*.xml")};
    // Unreadable files and folders named like a list are taken too: opening them fails, and the
    // report then names them instead of leaving the user to wonder why a list never matches.
    const QDir::Filters kinds = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QString &d : dirs) {
        if (d.isEmpty())
            continue;
        const QDir dir(d);
        const QStringList names = dir.entryList(filters, kinds, QDir::Name);
        for (const QString &name : names)
            load_file(dir.filePath(name));
    }
}

bool KnownDumps::load_file(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        damaged_ << name;
        return false;
    }
    return load_device(&file, name);
}

bool KnownDumps::load_device(QIODevice *device, const QString &name)
{
    std::vector<Entry> found;
    if (!device || !device->isReadable() || !parse_dat(device, lists_.size(), &found)) {
        damaged_ << name;
        return false;
    }
    lists_ << name;
    for (const Entry &e : found) {
        by_crc_.insert(e.crc32, int(entries_.size()));
        entries_.push_back(e);
    }
    return true;
}

int KnownDumps::list_count() const
{
    return lists_.size();
}

QStringList KnownDumps::damaged() const
{
    return damaged_;
}

const std::vector<KnownDumps::Entry> &KnownDumps::entries() const
{
    return entries_;
}

bool KnownDumps::find(qint64 size, uint32_t crc32, const QByteArray &md5, const QByteArray &sha1,
                      const QByteArray &sha256, KnownDump *out) const
{
    Entry ours;
    ours.md5 = md5.toLower();
    ours.sha1 = sha1.toLower();
    ours.sha256 = sha256.toLower();
    // Every entry with this CRC is weighed: one that disagrees must not hide one that agrees.
    for (auto it = by_crc_.constFind(crc32); it != by_crc_.constEnd() && it.key() == crc32; ++it) {
        const Entry &e = entries_[std::size_t(it.value())];
        if (e.size != size || !hashes_agree(e, ours))
            continue;
        if (out) {
            out->game = e.game;
            out->list = lists_[e.list];
        }
        return true;
    }
    return false;
}
