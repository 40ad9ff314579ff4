#include "safe_text.h"

namespace {

// Characters beyond the control ranges that move or reorder what follows them.
struct Range {
    ushort first;
    ushort last;
};
const Range kUnsafe[] = {
    {0x0000, 0x001F}, // C0 controls: line breaks, escape, backspace, bell
    {0x007F, 0x009F}, // delete and the C1 controls (U+0085 next line, U+009B CSI)
    {0x061C, 0x061C}, // Arabic letter mark
    {0x200E, 0x200F}, // left-to-right and right-to-left marks
    {0x2028, 0x2029}, // line and paragraph separators
    {0x202A, 0x202E}, // embeddings and overrides
    {0x2066, 0x2069}, // isolates
};

struct Named {
    ushort c;
    const char *escape;
};
const Named kNamed[] = {{'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};

} // namespace

bool needs_escape(QChar c)
{
    const ushort u = c.unicode();
    for (const Range &r : kUnsafe) {
        if (u >= r.first && u <= r.last)
            return true;
    }
    return false;
}

QString escape_of(QChar c)
{
    const ushort u = c.unicode();
    for (const Named &n : kNamed) {
        if (n.c == u)
            return QLatin1String(n.escape);
    }
    if (u < 0x100)
        return QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
}

QString safe_text(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (needs_escape(c))
            out += escape_of(c);
        else
            out += c;
    }
    return out;
}
