#ifndef QUORIN_ZIP_LISTS_H
#define QUORIN_ZIP_LISTS_H

// The lists inside a .zip, the form No-Intro's packs are downloaded in, read through minizip
// (zip_lists_minizip.cpp); a build without it (zip_lists_none.cpp) says so instead.

#include <QByteArray>
#include <QString>

#include <functional>

// Whether this build reads .zip files at all.
bool zip_lists_supported();

// Calls `each(name, bytes)` for every member of the archive held in `zip` whose name ends in
// .dat or .xml (any case; in folders of the archive too, named with them), in the archive's
// order; a member larger than `max_member` once unpacked gets `too_large` set and no bytes.
// `each` returning false ends the walk (true is still returned). False with *problem set when
// the archive cannot be read (or this build reads none).
using ZipMemberFn = std::function<bool(const QString &name, const QByteArray &bytes, bool too_large)>;
bool read_zip_lists(const QByteArray &zip, qint64 max_member, const ZipMemberFn &each, QString *problem);

#endif
