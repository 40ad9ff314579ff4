#include "known_dumps.h"

#include "app_data.h"

#include "clrmamepro_dat.h"
#include "dat_fields.h"
#include "input_file.h"
#include "result_codes.h"
#include "zip_lists.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace {
// The largest list taken: the known-dump lists of a handheld are well under a megabyte, and a
// text list is read whole.
constexpr qint64 kMaxListSize = 64 << 20;
// The largest .zip of lists taken: No-Intro's pack of every system's lists is well under it.
constexpr qint64 kMaxZipSize = qint64(512) << 20;

bool is_game_element(const QStringRef &name)
{
    for (int i = 0; i < kDatGameBlockCount; ++i)
        if (name == QLatin1String(kDatGameBlocks[i]))
            return true;
    return false;
}

const char *const kXmlFault = QT_TRANSLATE_NOOP("Gui", "the XML is malformed (%1)");

// Reads one <rom>. A missing size or CRC leaves the entry unmatchable (nodump lines do that);
// a value that is present but malformed means the list is damaged: *bad names it.
bool read_rom(const QXmlStreamAttributes &a, KnownDumps::Entry *e, bool *usable, const char **bad)
{
    *usable = a.hasAttribute(QLatin1String("size")) && a.hasAttribute(QLatin1String("crc"));
    if (a.hasAttribute(QLatin1String("size"))) {
        bool ok = false;
        e->size = a.value(QLatin1String("size")).toLongLong(&ok);
        *bad = "size";
        if (!ok || e->size < 0)
            return false;
    }
    if (a.hasAttribute(QLatin1String("crc"))) {
        const QByteArray crc = dat_hex(a.value(QLatin1String("crc")).toLatin1(), 8);
        *bad = "crc";
        if (crc.isEmpty())
            return false;
        e->crc32 = uint32_t(crc.toULong(nullptr, 16));
    }
    for (int i = 0; i < kDatHashFieldCount; ++i) {
        const DatHashField &h = kDatHashFields[i];
        const QLatin1String name(h.key);
        if (!a.hasAttribute(name))
            continue;
        e->*h.member = DatHash::from_hex(dat_hex(a.value(name).toLatin1(), h.digits));
        *bad = h.key;
        if ((e->*h.member).isEmpty())
            return false;
    }
    return true;
}

DatRead xml_fault(QXmlStreamReader &xml, const char *reason, const QString &arg, DatProblem *problem)
{
    problem->line = int(xml.lineNumber());
    problem->reason = reason;
    problem->arg = arg;
    return DatRead::Damaged;
}

// Reads a whole list onto *out; Damaged if it is not a well-formed <datafile>. A header
// naming another system ends the read before the first game.
DatRead parse_xml(QXmlStreamReader &xml, int list, std::vector<KnownDumps::Entry> *out, DatProblem *problem,
                  const std::atomic<bool> *stop)
{
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("datafile")) {
        xml_fault(xml, kDatNoHeader, QString(), problem);
        problem->line = 0;
        return DatRead::Damaged;
    }
    QString game;
    bool in_game = false;
    int games = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement && is_game_element(xml.name())) {
            in_game = false;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (is_game_element(xml.name())) {
            if (++games % kDatStopEvery == 0 && dat_stop_raised(stop))
                return DatRead::Stopped;
            in_game = true;
            game = xml.attributes().value(QLatin1String("name")).toString();
        } else if (!in_game && xml.name() == QLatin1String("header")) {
            // Its name says whose games follow.
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("name")) {
                    xml.skipCurrentElement();
                    continue;
                }
                if (dat_names_other_system(xml.readElementText(QXmlStreamReader::SkipChildElements)))
                    return DatRead::OtherSystem;
            }
        } else if (in_game && game.isEmpty() && xml.name() == QLatin1String("description")) {
            game = xml.readElementText();
        } else if (in_game && xml.name() == QLatin1String("rom")) {
            KnownDumps::Entry e;
            bool usable = false;
            const char *bad = "";
            if (!read_rom(xml.attributes(), &e, &usable, &bad))
                return xml_fault(xml, std::strcmp(bad, "size") == 0 ? kDatBadSize : kDatBadHash, QLatin1String(bad),
                                 problem);
            e.game = game;
            e.rom_own = xml.attributes().value(QLatin1String("name")).toString();
            e.settle_rom_name();
            e.list = list;
            if (usable)
                out->push_back(std::move(e));
        }
    }
    if (xml.hasError())
        return xml_fault(xml, kXmlFault, xml.errorString(), problem);
    return DatRead::Loaded;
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

// The format is told by the content, never by the file's name. What was read is cut back
// off *out unless the list loaded.
DatRead parse_text(const QByteArray &text, int list, std::vector<KnownDumps::Entry> *out, DatProblem *problem,
                   const std::atomic<bool> *stop)
{
    if (!looks_like_xml(text.left(4096)))
        return clrmamepro::read_list(text, list, out, problem, stop);
    const std::size_t before = out->size();
    // Through a device: the reader then decodes it piece by piece, never the whole list at once.
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&buffer);
    const DatRead read = parse_xml(xml, list, out, problem, stop);
    if (read != DatRead::Loaded)
        out->resize(before);
    return read;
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
} // namespace

DatHash DatHash::from_hex(const QByteArray &hex)
{
    DatHash h;
    if (hex.isEmpty() || hex.size() % 2 != 0 || hex.size() > int(2 * h.bytes_.size()))
        return h;
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex passes over what is not a digit: only a clean round trip is a hash.
    if (bytes.size() * 2 != hex.size() || bytes.toHex() != hex.toLower())
        return h;
    std::copy(bytes.begin(), bytes.end(), h.bytes_.begin());
    h.size_ = static_cast<unsigned char>(bytes.size());
    return h;
}

QByteArray DatHash::hex() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes_.data()), size_).toHex();
}

bool DatHash::operator==(const DatHash &other) const
{
    return size_ == other.size_ && std::equal(bytes_.begin(), bytes_.begin() + size_, other.bytes_.begin());
}

QString KnownDumps::default_dir()
{
    return app_data_folder() + QLatin1String("/dat");
}

bool KnownDumps::load(const QStringList &dirs, const std::atomic<bool> *stop)
{
    entries_.clear();
    by_crc_.clear();
    lists_.clear();
    damaged_.clear();
    reasons_.clear();
    other_systems_.clear();
    stopped_ = false;
    const QStringList filters{QStringLiteral("*.dat"), QStringLiteral("*.xml"), QStringLiteral("*.zip")};
    // Unreadable files and folders named like a list are taken too: opening them fails, and the
    // report then names them instead of leaving the user to wonder why a list never matches.
    const QDir::Filters kinds = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QString &d : dirs) {
        if (d.isEmpty())
            continue;
        const QDir dir(d);
        const QStringList names = dir.entryList(filters, kinds, QDir::Name);
        for (const QString &name : names) {
            const bool zip = name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
            const QString path = dir.filePath(name);
            if (dat_stop_raised(stop) || (!(zip ? load_zip(path, stop) : load_file(path, stop)) && stopped_)) {
                stopped_ = true;
                return false;
            }
        }
    }
    return true;
}

bool KnownDumps::load_file(const QString &path, const std::atomic<bool> *stop)
{
    const QString name = QFileInfo(path).fileName();
    // Checked before it is opened: a pipe or a device named like a list would block or never end.
    // Read once, whole, through the descriptor that was checked, which is closed at once.
    QByteArray bytes;
    const InputFile input = read_input(path, kMaxListSize, &bytes);
    if (input.code != kResultSuccess) {
        damaged_ << name;
        reasons_ << input.problem;
        return false;
    }
    return load_text(bytes, name, stop);
}

bool KnownDumps::load_zip(const QString &path, const std::atomic<bool> *stop)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray bytes;
    const InputFile input = read_input(path, kMaxZipSize, &bytes);
    if (input.code != kResultSuccess) {
        damaged_ << name;
        reasons_ << input.problem;
        return false;
    }
    bool any = false;
    QString problem;
    const auto each = [&](const QString &member, const QByteArray &text, bool too_large) {
        // Each list in it is named as the archive's and its own name, for the user to find.
        const QString shown = name + QLatin1Char('/') + member;
        if (dat_stop_raised(stop)) {
            stopped_ = true;
            return false;
        }
        if (too_large) {
            damaged_ << shown;
            reasons_ << QCoreApplication::translate("Gui", "it is larger than %1 MiB").arg(kMaxListSize >> 20);
            return true;
        }
        any = load_text(text, shown, stop) || any;
        return !stopped_;
    };
    if (!read_zip_lists(bytes, kMaxListSize, each, &problem)) {
        damaged_ << name;
        reasons_ << problem;
        return false;
    }
    return any && !stopped_;
}

bool KnownDumps::load_device(QIODevice *device, const QString &name)
{
    if (!device || !device->isReadable()) {
        damaged_ << name;
        reasons_ << QCoreApplication::translate("Gui", "it cannot be read");
        return false;
    }
    const QByteArray text = read_bounded(device, kMaxListSize);
    if (text.size() > kMaxListSize) {
        damaged_ << name;
        reasons_ << QCoreApplication::translate("Gui", "it is larger than %1 MiB").arg(kMaxListSize >> 20);
        return false;
    }
    return load_text(text, name, nullptr);
}

bool KnownDumps::load_text(const QByteArray &text, const QString &name, const std::atomic<bool> *stop)
{
    // Read straight onto the kept entries (cut back on failure): no second copy of a large list.
    const std::size_t before = entries_.size();
    DatProblem problem;
    switch (parse_text(text, lists_.size(), &entries_, &problem, stop)) {
    case DatRead::Loaded:
        break;
    case DatRead::OtherSystem:
        other_systems_ << name;
        return false;
    case DatRead::Stopped:
        stopped_ = true;
        return false;
    case DatRead::Damaged:
        damaged_ << name;
        reasons_ << problem.text();
        return false;
    }
    lists_ << name;
    for (std::size_t i = before; i < entries_.size(); ++i)
        by_crc_.insert(entries_[i].crc32, int(i));
    return true;
}

bool KnownDumps::stopped() const
{
    return stopped_;
}

QStringList KnownDumps::damage_reasons() const
{
    return reasons_;
}

QStringList KnownDumps::other_systems() const
{
    return other_systems_;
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
    ours.md5 = DatHash::from_hex(md5);
    ours.sha1 = DatHash::from_hex(sha1);
    ours.sha256 = DatHash::from_hex(sha256);
    // Every entry with this CRC is weighed: one that disagrees must not hide one that agrees.
    for (auto it = by_crc_.constFind(crc32); it != by_crc_.constEnd() && it.key() == crc32; ++it) {
        const Entry &e = entries_[std::size_t(it.value())];
        if (e.size != size || !dat_hashes_agree(e, ours))
            continue;
        if (out) {
            out->game = e.game;
            out->rom = e.rom_name();
            out->list = lists_[e.list];
        }
        return true;
    }
    return false;
}
