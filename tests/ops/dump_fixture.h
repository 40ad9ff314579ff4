// Small images for the dump-report tests: deterministic bytes and a ROM with a correct footer.
#ifndef QUORIN_TEST_DUMP_FIXTURE_H
#define QUORIN_TEST_DUMP_FIXTURE_H

#include "dump_digest.h"
#include "rom_footer.h"

#include <QByteArray>
#include <cstdint>

namespace dumptest {

// Bytes that never settle into a period shorter than the buffer.
inline QByteArray noise(int size, uint32_t seed)
{
    QByteArray b(size, '\0');
    uint32_t x = seed * 2654435761u + 1u;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// A ROM image of `size` bytes whose footer (publisher 0x01, Color, game 0x23, version 0x81 with bit 7 set,
// ROM code 0x02, save 0x02, vertical, mapper 2003) carries the right checksum.
inline QByteArray rom_image(int size, uint32_t seed)
{
    QByteArray b = noise(size, seed);
    const uint8_t footer[14] = {0xEA, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x01, 0x01, 0x23, 0x81, 0x02, 0x02, 0x05, 0x01};
    for (int i = 0; i < 14; ++i)
        b[size - 16 + i] = char(footer[i]);
    const uint16_t sum = rom_checksum(reinterpret_cast<const uint8_t *>(b.constData()), std::size_t(size));
    b[size - 2] = char(sum & 0xFF);
    b[size - 1] = char(sum >> 8);
    return b;
}

inline DumpFacts digest(const QByteArray &bytes, DumpKind kind)
{
    DumpDigest d;
    d.start(kind, bytes.size());
    d.add(reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    return d.finish();
}

} // namespace dumptest

#endif
