#include "dump_digest.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace {
// The smallest unit a real cartridge can have: one 64 KiB ROM bank; 2 KiB of save memory.
constexpr qint64 kMinRomUnit = 0x10000;
constexpr qint64 kMinSaveUnit = 0x800;
constexpr std::size_t kFileChunk = 1 << 20;
}

qint64 find_mirror_unit(const uint8_t *data, qint64 size, qint64 min_unit)
{
    if (size < 2 || min_unit < 1)
        return 0;
    qint64 unit = 1;
    while (unit * 2 < size)
        unit *= 2;
    if (unit < min_unit)
        return 0;
    // A period n implies the period 2n, so the candidates fail from the top down: test the largest
    // over the whole dump, then each half only within the unit already known to repeat.
    if (std::memcmp(data, data + unit, std::size_t(size - unit)) != 0)
        return 0;
    while (unit / 2 >= min_unit && std::memcmp(data, data + unit / 2, std::size_t(unit / 2)) == 0)
        unit /= 2;
    return unit;
}

int find_uniform_byte(const uint8_t *data, qint64 size)
{
    if (size < 1)
        return -1;
    // Every byte equals its neighbour: one overlapping compare, stopping at the first change.
    if (size > 1 && std::memcmp(data, data + 1, std::size_t(size - 1)) != 0)
        return -1;
    return data[0];
}

DumpExtra find_extra(const uint8_t *data, qint64 size, qint64 declared, int *byte)
{
    *byte = -1;
    if (declared <= 0 || size <= declared)
        return DumpExtra::None;
    const qint64 extra = size - declared;
    // One value throughout is filler, even in the odd file whose ROM is that value too.
    *byte = find_uniform_byte(data, extra);
    if (*byte >= 0)
        return DumpExtra::Padding;
    // Each extra byte equal to the one `declared` further on: copies of the ROM, lined up
    // with its end, the last of them cut at the front when the sizes do not divide.
    if (std::memcmp(data, data + declared, std::size_t(extra)) == 0)
        return DumpExtra::Mirror;
    return DumpExtra::Other;
}

void DumpDigest::start(DumpKind kind, qint64 expected_size)
{
    kind_ = kind;
    bytes_.clear();
    if (expected_size > 0)
        bytes_.reserve(std::size_t(expected_size));
    crc_ = uint32_t(::crc32_z(0L, Z_NULL, 0));
    sum_ = 0;
    hashes_.start();
}

void DumpDigest::add(const uint8_t *data, std::size_t n)
{
    if (n == 0)
        return;
    bytes_.insert(bytes_.end(), data, data + n);
    crc_ = uint32_t(::crc32_z(crc_, data, n));
    uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += data[i];
    sum_ += sum;
    hashes_.add(data, n);
}

DumpFacts DumpDigest::finish()
{
    DumpFacts f;
    f.kind = kind_;
    f.size = qint64(bytes_.size());
    f.crc32 = crc_;
    hashes_.finish(&f.md5, &f.sha1, &f.sha256);

    const uint8_t *data = bytes_.data();
    f.uniform_byte = find_uniform_byte(data, f.size);
    // One value everywhere is an erased chip or an empty save, not a small cartridge.
    if (f.uniform_byte < 0)
        f.mirror_unit = find_mirror_unit(data, f.size, kind_ == DumpKind::Rom ? kMinRomUnit : kMinSaveUnit);

    f.has_footer = kind_ == DumpKind::Rom && f.size >= qint64(kRomFooterSize);
    if (f.has_footer) {
        f.footer = decode_rom_footer(data + f.size - qint64(kRomFooterSize));
        // A mirrored dump is the real ROM repeated; its checksum covers one copy.
        const qint64 covered = f.mirror_unit != 0 ? f.mirror_unit : f.size;
        const uint8_t *unit_footer = data + covered - qint64(kRomFooterSize);
        f.checksum_stored = decode_rom_footer(unit_footer).checksum;
        // The running sum covers the whole dump; only a mirrored one needs its unit summed.
        f.checksum_computed = f.mirror_unit != 0 ? rom_checksum(data, std::size_t(covered))
                                                 : uint16_t(sum_ - data[f.size - 2] - data[f.size - 1]);
        f.checksum_ok = f.checksum_stored == f.checksum_computed;
        if (!f.footer.blank) {
            f.declared_size = f.footer.rom_size;
            f.extra = find_extra(data, f.size, f.declared_size, &f.extra_byte);
        }
    }
    return f;
}

DumpFacts digest_bytes(const QByteArray &bytes, DumpKind kind)
{
    DumpDigest digest;
    digest.start(kind, bytes.size());
    digest.add(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    return digest.finish();
}

DumpFacts digest_file(const QString &path, DumpKind kind, QString *error)
{
    QFile file(path);
    DumpFacts failed;
    failed.kind = kind;
    failed.size = -1;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return failed;
    }
    DumpDigest digest;
    digest.start(kind, file.size());
    std::vector<uint8_t> chunk(kFileChunk);
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char *>(chunk.data()), qint64(chunk.size()));
        if (got < 0) {
            if (error)
                *error = file.errorString();
            return failed;
        }
        if (got == 0)
            break;
        digest.add(chunk.data(), std::size_t(got));
    }
    if (error)
        error->clear();
    return digest.finish();
}
