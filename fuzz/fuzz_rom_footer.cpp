// decode_rom_footer on the first 16 input bytes; rom_checksum and find_extra on the rest.
//
// Invariants: raw holds the 16 bytes; blank exactly when all are 0xFF; every field is its
// byte (or bit) as laid out, and the names and sizes come from their tables: publisher is the
// table name of byte 6 or nullptr, rom_size the table size of byte 10 or 0, save type and size
// the table row of byte 11 or 0/0, mapper_name the table name or nullptr; checksum is bytes
// 14-15 little-endian. rom_checksum is the 16-bit sum of all bytes but the last two. find_extra
// names the part before the last `declared` bytes as a plain comparison does.

#include "fuzz_support.h"

#include "cart_header.h"
#include "dump_digest.h"
#include "rom_footer.h"

#include <cstring>

namespace {

void check_footer(const uint8_t b[16])
{
    const RomFooter f = decode_rom_footer(b);
    bool all_ff = true;
    for (int i = 0; i < 16; ++i) {
        FUZZ_CHECK(f.raw[i] == b[i]);
        all_ff = all_ff && b[i] == 0xFF;
    }
    FUZZ_CHECK(f.blank == all_ff);

    FUZZ_CHECK(f.publisher_id == b[6]);
    const char *publisher = nullptr;
    for (int i = 0; i < kPublisherCount && !publisher; ++i)
        if (kPublisherTable[i].id == b[6])
            publisher = kPublisherTable[i].name;
    FUZZ_CHECK(f.publisher == publisher);

    FUZZ_CHECK(f.colour == ((b[7] & 1) != 0));
    FUZZ_CHECK(f.game_id == b[8]);
    FUZZ_CHECK(f.version == (b[9] & 0x7F));
    FUZZ_CHECK(f.rom_code == b[10]);
    int32_t rom_size = 0;
    for (int i = 0; i < kRomSizeCount; ++i)
        if (kRomSizeTable[i].code == b[10])
            rom_size = kRomSizeTable[i].rom_size;
    FUZZ_CHECK(f.rom_size == rom_size);

    FUZZ_CHECK(f.save_code == b[11]);
    int32_t save_type = 0, save_size = 0;
    for (int i = 0; i < kSaveCount; ++i)
        if (kSaveTable[i].code == b[11]) {
            save_type = kSaveTable[i].save_type;
            save_size = kSaveTable[i].save_size;
        }
    FUZZ_CHECK(f.save_type == save_type && f.save_size == save_size);

    FUZZ_CHECK(f.vertical == ((b[12] & 1) != 0));
    FUZZ_CHECK(f.mapper == b[13]);
    const char *mapper = nullptr;
    for (int i = 0; i < kMapperCount; ++i)
        if (kMapperTable[i].code == b[13])
            mapper = kMapperTable[i].name;
    FUZZ_CHECK(mapper_name(f.mapper) == mapper);
    FUZZ_CHECK(f.checksum == uint16_t(b[14] | (b[15] << 8)));
}

void check_extra(const uint8_t *data, std::size_t size)
{
    // First byte: the declared size, up to a little beyond the rest.
    if (size < 1)
        return;
    const qint64 declared = data[0] % 64;
    const uint8_t *rest = data + 1;
    const qint64 n = qint64(size - 1);
    int byte = 0;
    const DumpExtra got = find_extra(rest, n, declared, &byte);
    if (declared <= 0 || n <= declared) {
        FUZZ_CHECK(got == DumpExtra::None && byte == -1);
        return;
    }
    const qint64 extra = n - declared;
    bool uniform = true;
    for (qint64 i = 1; i < extra; ++i)
        uniform = uniform && rest[i] == rest[0];
    bool mirror = true;
    for (qint64 i = 0; i < extra; ++i)
        mirror = mirror && rest[i] == rest[i + declared];
    if (uniform) {
        FUZZ_CHECK(got == DumpExtra::Padding && byte == rest[0]);
    } else {
        FUZZ_CHECK(byte == -1);
        FUZZ_CHECK(got == (mirror ? DumpExtra::Mirror : DumpExtra::Other));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 16)
        return 0;
    uint8_t footer[16];
    std::memcpy(footer, data, 16);
    check_footer(footer);

    const uint8_t *rest = data + 16;
    const std::size_t n = size - 16;
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < n; ++i)
        sum += rest[i];
    FUZZ_CHECK(rom_checksum(rest, n) == (n < 2 ? 0 : uint16_t(sum & 0xFFFF)));

    check_extra(rest, n);
    return 0;
}
