#include "sizes.h"

#include <QCoreApplication>

namespace {

constexpr int64_t kKbit = 128;
constexpr int64_t kMbit = 128 * 1024;
constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * 1024;
// Beyond any cartridge by far, and small enough that no product overflows.
constexpr int64_t kLargestNumber = int64_t(1) << 40;

// A unit as written after the number: its bytes when a bare K/M means bits, and when it
// means bytes. The empty suffix is a plain byte count.
struct UnitName {
    const char *suffix;
    int64_t bytes_if_bits;
    int64_t bytes_if_bytes;
};
const UnitName kUnits[] = {
    {"", 1, 1},
    {"kbit", kKbit, kKbit},
    {"mbit", kMbit, kMbit},
    {"kib", kKiB, kKiB},
    {"mib", kMiB, kMiB},
    {"k", kKbit, kKiB},
    {"m", kMbit, kMiB},
};

// The units of the formatter, larger first: a size takes the first that divides it.
struct UnitText {
    int64_t bytes;
    const char *text; // %1: the count
};
const UnitText kByteUnits[] = {
    {kMiB, QT_TRANSLATE_NOOP("Gui", "%1 MiB")},
    {kKiB, QT_TRANSLATE_NOOP("Gui", "%1 KiB")},
    {1, QT_TRANSLATE_NOOP("Gui", "%1 bytes")},
};
const UnitText kBitUnits[] = {
    {kMbit, QT_TRANSLATE_NOOP("Gui", "%1 Mbit")},
    {kKbit, QT_TRANSLATE_NOOP("Gui", "%1 Kbit")},
};

template <std::size_t N>
QString unit_text(int64_t bytes, const UnitText (&units)[N])
{
    for (const UnitText &u : units) {
        if (bytes >= u.bytes && bytes % u.bytes == 0)
            return QCoreApplication::translate("Gui", u.text).arg(bytes / u.bytes);
    }
    return QString();
}

bool in_list(int64_t bytes, const int32_t *sizes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (sizes[i] == bytes)
            return true;
    }
    return false;
}

} // namespace

const int32_t kDumpSizes[] = {0x80000, 0x100000, 0x200000, 0x400000, 0x800000, 0x1000000};
const int kDumpSizeCount = int(sizeof kDumpSizes / sizeof kDumpSizes[0]);
const int32_t kSaveSizes[] = {0x2000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000};
const int kSaveSizeCount = int(sizeof kSaveSizes / sizeof kSaveSizes[0]);

int64_t parse_size(const QString &text, BareUnit bare)
{
    const QString t = text.trimmed();
    int digits = 0;
    while (digits < t.size() && t.at(digits) >= QLatin1Char('0') && t.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits == 0 || digits > 13)
        return -1;
    const int64_t number = t.left(digits).toLongLong();
    if (number > kLargestNumber)
        return -1;
    const QString suffix = t.mid(digits).trimmed().toLower();
    // One space at most between the number and its unit ("256 Kbit", as the window shows it).
    if (t.size() - digits - suffix.size() > 1)
        return -1;
    for (const UnitName &u : kUnits) {
        if (suffix == QLatin1String(u.suffix))
            return number * (bare == BareUnit::Bits ? u.bytes_if_bits : u.bytes_if_bytes);
    }
    return -1;
}

QString byte_size_text(int64_t bytes)
{
    if (bytes <= 0)
        return QCoreApplication::translate("Gui", "%1 bytes").arg(bytes);
    return unit_text(bytes, kByteUnits);
}

QString bit_size_text(int64_t bytes) { return bytes > 0 ? unit_text(bytes, kBitUnits) : QString(); }

QString size_text(int64_t bytes)
{
    const QString bits = bit_size_text(bytes);
    return bits.isEmpty() ? byte_size_text(bytes) : QStringLiteral("%1 (%2)").arg(byte_size_text(bytes), bits);
}

bool is_rom_size(int64_t bytes) { return in_list(bytes, kDumpSizes, kDumpSizeCount); }

bool is_save_size(int64_t bytes) { return in_list(bytes, kSaveSizes, kSaveSizeCount); }

QString size_choices(const int32_t *sizes, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += i == count - 1 ? QStringLiteral(" or ") : QStringLiteral(", ");
        out += size_text(sizes[i]);
    }
    return out;
}
