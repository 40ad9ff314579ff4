#include "dump_compare.h"

#include "input_file.h"

#include <QFile>

#include <algorithm>

namespace {

// The last `size` bytes of the staged read; empty when they cannot be read back.
QByteArray staged_tail(const QString &path, qint64 size)
{
    QFile in(path);
    if (size < 0 || !in.open(QIODevice::ReadOnly) || in.size() < size || !in.seek(in.size() - size))
        return QByteArray();
    return in.read(size);
}

} // namespace

qint64 first_difference_of(const QByteArray &a, const QByteArray &b)
{
    const int n = std::min(a.size(), b.size());
    const auto at = std::mismatch(a.constBegin(), a.constBegin() + n, b.constBegin());
    if (at.first != a.constBegin() + n)
        return at.first - a.constBegin();
    return a.size() == b.size() ? -1 : n;
}

QString hashes_text(const DumpFacts &facts)
{
    return QStringLiteral("CRC32 %1, SHA-1 %2")
        .arg(facts.crc32, 8, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(facts.sha1));
}

DumpComparison compare_dump(const QString &staged, qint64 size, const QString &existing)
{
    DumpComparison out;
    const QByteArray dump = staged_tail(staged, size);
    out.dump_read = size >= 0 && dump.size() == size;
    if (!out.dump_read)
        return out;
    // Read as any input is: through the descriptor that was checked, no more than a ROM can be.
    QByteArray theirs;
    const InputFile in = read_input(existing, kLargestInput, &theirs);
    out.existing_code = in.code;
    out.existing_problem = in.problem;
    if (in.code != kResultSuccess)
        return out;
    out.first_difference = first_difference_of(theirs, dump);
    if (out.first_difference >= 0)
        out.existing = digest_bytes(theirs, DumpKind::Rom);
    return out;
}
