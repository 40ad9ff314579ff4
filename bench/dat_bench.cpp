// Loading lists of known dumps: the same games written as a clrmamepro text list and as a
// Logiqx XML list, in No-Intro's layout (name, description, region, one rom line with size,
// CRC32, MD5, SHA-1 and SHA-256), loaded from a file in a temporary folder as the programs
// load them. Prints one Markdown table: the best of several loads per size and format; then
// a list of the largest size taken (64 MiB) in each format, with the memory its load costs:
// the peak resident size during the load and what stays once it is loaded, each above what
// the program held before (Linux: /proc/self/status, the peak reset through clear_refs).
#include "known_dumps.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace {

QByteArray hex_of(const QByteArray &seed, QCryptographicHash::Algorithm algorithm)
{
    return QCryptographicHash::hash(seed, algorithm).toHex();
}

struct Game {
    QByteArray name;
    qint64 size;
    QByteArray crc, md5, sha1, sha256;
};

std::vector<Game> games(int count, int first = 0)
{
    std::vector<Game> out;
    for (int i = first; i < first + count; ++i) {
        const QByteArray seed = QByteArray::number(i);
        Game g;
        g.name = "Game Number " + seed + " - The \"Quoted\" Subtitle (Japan) (Rev " + QByteArray::number(i % 3) + ")";
        g.size = qint64(0x80000) << (i % 6);
        g.crc = hex_of(seed, QCryptographicHash::Md5).left(8).toUpper();
        g.md5 = hex_of(seed, QCryptographicHash::Md5).toUpper();
        g.sha1 = hex_of(seed, QCryptographicHash::Sha1);
        g.sha256 = hex_of(seed, QCryptographicHash::Sha256);
        out.push_back(g);
    }
    return out;
}

QByteArray as_text(const std::vector<Game> &list)
{
    QByteArray out = "clrmamepro (\r\n\tname \"Bandai - WonderSwan Color\"\r\n\tdescription \"Bandai - WonderSwan "
                     "Color\"\r\n\tversion 20240101-000000\r\n\thomepage No-Intro\r\n)\r\n\r\n";
    for (const Game &g : list) {
        QByteArray name = g.name;
        name.replace('"', "\\\"");
        out += "game (\r\n\tname \"" + name + "\"\r\n\tdescription \"" + name + "\"\r\n\tregion \"Japan\"\r\n"
               "\trom ( name \"" + name + ".wsc\" size " + QByteArray::number(g.size) + " crc " + g.crc + " md5 "
               + g.md5 + " sha1 " + g.sha1 + " sha256 " + g.sha256 + " )\r\n)\r\n\r\n";
    }
    return out;
}

QByteArray as_xml(const std::vector<Game> &list)
{
    QByteArray out = "<?xml version=\"1.0\"?>\r\n<datafile>\r\n\t<header>\r\n\t\t<name>Bandai - WonderSwan Color</name>"
                     "\r\n\t\t<version>20240101-000000</version>\r\n\t</header>\r\n";
    for (const Game &g : list) {
        QByteArray name = g.name;
        name.replace('"', "&quot;");
        out += "\t<game name=\"" + name + "\">\r\n\t\t<description>" + g.name + "</description>\r\n"
               "\t\t<rom name=\"" + name + ".wsc\" size=\"" + QByteArray::number(g.size) + "\" crc=\"" + g.crc
               + "\" md5=\"" + g.md5 + "\" sha1=\"" + g.sha1 + "\" sha256=\"" + g.sha256 + "\"/>\r\n\t</game>\r\n";
    }
    return out + "</datafile>\r\n";
}

// The least time of `runs` loads of `path`, in microseconds; -1 when a load failed.
double best_load_us(const QString &path, int games, int runs)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        KnownDumps lists;
        QElapsedTimer clock;
        clock.start();
        const bool ok = lists.load_file(path);
        const double us = double(clock.nsecsElapsed()) / 1000.0;
        if (!ok || int(lists.entries().size()) != games)
            return -1;
        best = std::min(best, us);
    }
    return best;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when not there.
long status_kib(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kib = std::atol(line + n + 1);
    std::fclose(f);
    return kib;
}

// Restarts the peak resident size from the present one (Linux 4.0 on).
bool reset_peak()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// One load of a large list: its time and what it costs in memory.
int large_row(QTemporaryDir &dir, bool xml)
{
    const qint64 target = qint64(64) << 20;
    const QString path = dir.filePath(QStringLiteral("large.dat"));
    int count = 0;
    qint64 size = 0;
    {
        // Games added a thousand at a time while the list stays under the limit.
        const QByteArray head = xml ? as_xml({}) : as_text({});
        const QByteArray tail = xml ? QByteArray("</datafile>\r\n") : QByteArray();
        QByteArray bytes = head.left(head.size() - tail.size());
        for (;;) {
            const std::vector<Game> more = games(1000, count);
            QByteArray part = xml ? as_xml(more) : as_text(more);
            part = part.mid(head.size() - tail.size(), part.size() - head.size());
            if (bytes.size() + part.size() + tail.size() > target)
                break;
            bytes += part;
            count += 1000;
        }
        bytes += tail;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 1;
        size = bytes.size();
    }
    malloc_trim(0);
    const long before = status_kib("VmRSS");
    const bool peak_ok = reset_peak();
    double us = 0;
    long peak = -1, kept = -1;
    {
        KnownDumps lists;
        QElapsedTimer clock;
        clock.start();
        const bool ok = lists.load_file(path);
        us = double(clock.nsecsElapsed()) / 1000.0;
        if (!ok || int(lists.entries().size()) != count) {
            std::printf("| %d | %s | load failed | | | |\n", count, xml ? "Logiqx XML" : "clrmamepro text");
            return 1;
        }
        peak = peak_ok ? status_kib("VmHWM") - before : -1;
        kept = status_kib("VmRSS") - before;
    }
    const double mib = double(size) / 1048576.0;
    std::printf("| %d | %s | %.1f MiB | %.2f s | %.1f MiB (%.2f x) | %.1f MiB (%.2f x) |\n", count,
                xml ? "Logiqx XML" : "clrmamepro text", mib, us / 1e6, double(peak) / 1024.0,
                double(peak) / 1024.0 / mib, double(kept) / 1024.0, double(kept) / 1024.0 / mib);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("| Games | Format | File size | Best load of 20 | Per game |\n|---|---|---|---|---|\n");
    for (int count : {250, 1000, 10000}) {
        const std::vector<Game> list = games(count);
        const struct {
            const char *format;
            QByteArray bytes;
        } kinds[] = {{"clrmamepro text", as_text(list)}, {"Logiqx XML", as_xml(list)}};
        for (const auto &k : kinds) {
            const QString path = dir.filePath(QStringLiteral("list.dat"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(k.bytes) != k.bytes.size())
                return 1;
            f.close();
            const double us = best_load_us(path, count, 20);
            if (us < 0) {
                std::printf("| %d | %s | load failed | | |\n", count, k.format);
                return 1;
            }
            std::printf("| %d | %s | %.0f KiB | %.2f ms | %.2f us |\n", count, k.format, double(k.bytes.size()) / 1024.0,
                        us / 1000.0, us / count);
        }
    }
    std::printf("\n| Games | Format | File size | Load | Peak memory of the load (x file) | Kept (x file) |\n"
                "|---|---|---|---|---|---|\n");
    for (bool xml : {false, true})
        if (large_row(dir, xml) != 0)
            return 1;
    return 0;
}
