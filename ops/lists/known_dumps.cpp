#include "known_dumps.h"

#include "app_data.h"

#include "clrmamepro_dat.h"
#include "dat_fields.h"
#include "input_file.h"
#include "result_codes.h"

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>

namespace {
// The largest list taken: the known-dump lists of a handheld are well under a megabyte, and a
// text list is read whole.
constexpr qint64 kMaxListSize = 64 << 20;

bool is_game_element(const QStringRef &name)
{
    for (int i = 0; i < kDatGameBlockCount; ++i)
        if (name == QLatin1String(kDatGameBlocks[i]))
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
        const QByteArray crc = dat_hex(a.value(QLatin1String("crc")).toLatin1(), 8);
        if (crc.isEmpty())
            return false;
        e->crc32 = uint32_t(crc.toULong(nullptr, 16));
    }
    for (int i = 0; i < kDatHashFieldCount; ++i) {
        const DatHashField &h = kDatHashFields[i];
        const QLatin1String name(h.key);
        if (!a.hasAttribute(name))
            continue;
        e->*h.member = dat_hex(a.value(name).toLatin1(), h.digits);
        if ((e->*h.member).isEmpty())
            return false;
    }
    return true;
}

// Parses a whole list into *out; false if it is not a well-formed <datafile>.
bool parse_xml(QIODevice *dev, int list, std::vector<KnownDumps::Entry> *out)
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
            e.rom = xml.attributes().value(QLatin1String("name")).toString();
            e.list = list;
            if (usable)
                out->push_back(e);
        }
    }
    return !xml.hasError();
}

// Logiqx XML begins with "<" (after a byte order mark and blanks); a text list with its header.
bool looks_like_xml(const QByteArray &head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) // UTF-16, which only XML uses
        return true;
    int i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < head.size() && head[i] == '<';
}

// The rest of `dev`, or more than `limit` bytes of it when it is longer. Read as it comes: a
// read of the limit at once would set aside that much memory for every list.
QByteArray read_bounded(QIODevice *dev, qint64 limit)
{
    QByteArray out;
    while (out.size() <= limit) {
        const qint64 want = std::min(std::max<qint64>(dev->bytesAvailable(), 4096), limit + 1 - out.size());
        const QByteArray chunk = dev->read(want);
        if (chunk.isEmpty())
            break;
        out += chunk;
    }
    return out;
}

// The format is told by the content, never by the file's name.
bool parse_list(QIODevice *dev, int list, std::vector<KnownDumps::Entry> *out)
{
    if (looks_like_xml(dev->peek(4096)))
        return parse_xml(dev, list, out);
    const QByteArray text = read_bounded(dev, kMaxListSize);
    return text.size() <= kMaxListSize && clrmamepro::parse_list(text, list, out);
}
} // namespace

QString KnownDumps::default_dir()
{
    return app_data_folder() + QLatin1String("/dat");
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
    // Checked before it is opened: a pipe or a device named like a list would block or never end.
    // Read once, whole, through the descriptor that was checked, which is closed at once.
    QByteArray bytes;
    if (read_input(path, kMaxListSize, &bytes).code != kResultSuccess) {
        damaged_ << name;
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return load_device(&buffer, name);
}

bool KnownDumps::load_device(QIODevice *device, const QString &name)
{
    std::vector<Entry> found;
    if (!device || !device->isReadable() || !parse_list(device, lists_.size(), &found)) {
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
        if (e.size != size || !dat_hashes_agree(e, ours))
            continue;
        if (out) {
            out->game = e.game;
            out->rom = e.rom;
            out->list = lists_[e.list];
        }
        return true;
    }
    return false;
}
