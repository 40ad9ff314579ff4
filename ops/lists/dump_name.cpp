#include "dump_name.h"

#include <string>

namespace {

// Characters no file name may hold on one of the systems the program runs on.
const char kForbidden[] = "/\\:*?\"<>|";

// Names Windows keeps for devices, whatever follows them after a dot.
const char *const kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// Unicode categories that have no place in a name: control and format characters (a
// right-to-left override can disguise the suffix), line breaks and halves of a surrogate pair.
const QChar::Category kUnwanted[] = {
    QChar::Other_Control,  QChar::Other_Format,       QChar::Other_Surrogate,
    QChar::Separator_Line, QChar::Separator_Paragraph,
};

bool allowed(uint code)
{
    if (code < 0x80 && std::char_traits<char>::find(kForbidden, sizeof kForbidden - 1, char(code)))
        return false;
    const QChar::Category category = QChar::category(code);
    for (QChar::Category c : kUnwanted)
        if (category == c)
            return false;
    return true;
}

// Each character of `name` or "_" in its place; pairs of surrogates are one character.
QString replace_unwanted(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const uint code = QChar::surrogateToUcs4(c, name[i + 1]);
            if (allowed(code))
                out.append(c).append(name[i + 1]);
            else
                out.append(QLatin1Char('_'));
            ++i;
            continue;
        }
        out.append(allowed(c.unicode()) ? c : QLatin1Char('_'));
    }
    return out;
}

QString collapse_dots(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (c != QLatin1Char('.') || !out.endsWith(QLatin1Char('.')))
            out.append(c);
    return out;
}

bool trimmed_away(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

QString trim_ends(QString name)
{
    int start = 0;
    while (start < name.size() && trimmed_away(name[start]))
        ++start;
    int end = name.size();
    while (end > start && trimmed_away(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

// The longest start of `name` that is at most `bytes` long in UTF-8, never cutting a pair.
QString cut_to_bytes(const QString &name, int bytes)
{
    int used = 0;
    int i = 0;
    while (i < name.size()) {
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const int width = pair ? 2 : 1;
        const int length = name.mid(i, width).toUtf8().size();
        if (used + length > bytes)
            break;
        used += length;
        i += width;
    }
    return name.left(i);
}

bool is_device_name(const QString &name)
{
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    for (const char *device : kDeviceNames)
        if (base.compare(QLatin1String(device), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString hex2(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString suffix(const RomFooter &footer)
{
    return footer.colour ? QStringLiteral(".wsc") : QStringLiteral(".ws");
}

} // namespace

QString header_dump_name(const RomFooter &footer)
{
    if (footer.blank)
        return QStringLiteral("blank.ws");
    return QStringLiteral("WS-%1-%2-v%3").arg(hex2(footer.publisher_id), hex2(footer.game_id)).arg(footer.version) +
           suffix(footer);
}

QString safe_file_stem(const QString &name)
{
    QString stem = trim_ends(collapse_dots(replace_unwanted(name)));
    stem = trim_ends(cut_to_bytes(stem, kMaxStemBytes));
    if (!stem.isEmpty() && is_device_name(stem))
        stem = trim_ends(cut_to_bytes(QLatin1Char('_') + stem, kMaxStemBytes));
    return stem;
}

QString dump_file_name(const RomFooter &footer, const QString &game, const QString &rom)
{
    // A list's rom name is a whole file name; only a suffix of our own kind is taken from it, so
    // that a list cannot make a dump look like a program or a document.
    const QString listed = safe_file_stem(rom);
    if (!listed.isEmpty()) {
        const bool ours = listed.endsWith(QLatin1String(".ws"), Qt::CaseInsensitive) ||
                          listed.endsWith(QLatin1String(".wsc"), Qt::CaseInsensitive);
        return ours ? listed : listed + suffix(footer);
    }
    const QString stem = safe_file_stem(game);
    if (stem.isEmpty())
        return header_dump_name(footer);
    return stem + suffix(footer);
}
