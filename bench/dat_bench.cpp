// Loading lists of known dumps: the same games written as a clrmamepro text list and as a
// Logiqx XML list, in No-Intro's layout (name, description, region, one rom line with size,
// CRC32, MD5, SHA-1 and SHA-256), loaded from a file in a temporary folder as the programs
// load them. Prints one Markdown table: the best of several loads per size and format.
#include "known_dumps.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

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

std::vector<Game> games(int count)
{
    std::vector<Game> out;
    for (int i = 0; i < count; ++i) {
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
    return 0;
}
