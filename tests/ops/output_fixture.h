#ifndef QUORIN_TESTS_OPS_OUTPUT_FIXTURE_H
#define QUORIN_TESTS_OPS_OUTPUT_FIXTURE_H

// What the tests of outputs that land whole or not at all share: bytes written to a stream,
// and a look at the folder afterwards.
#include "file_fixture.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace filetest {

// The folder holds the target as it was and nothing else, or nothing when there was none.
inline bool left_as_before(const QString &dir, const QString &name, bool existing, const QByteArray &old)
{
    if (!existing)
        return entries(dir).isEmpty();
    return entries(dir) == QStringList{name} && contents(dir + QLatin1Char('/') + name) == old;
}

inline bool write_all(FILE *stream, const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size());
}

} // namespace filetest

#endif
