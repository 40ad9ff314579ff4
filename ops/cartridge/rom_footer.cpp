#include "rom_footer.h"

#include "cart_header.h"

const MapperEntry kMapperTable[] = {
    {0x00, "2001"},
    {0x01, "2003"},
};
const int kMapperCount = int(sizeof(kMapperTable) / sizeof(kMapperTable[0]));

namespace {
constexpr int kPublisher = 6;
constexpr int kColour = 7;
constexpr int kGameId = 8;
constexpr int kVersion = 9;
constexpr int kRomCode = 10;
constexpr int kSaveCode = 11;
constexpr int kFlags = 12;
constexpr int kMapper = 13;
constexpr int kChecksumLow = 14;
constexpr int kChecksumHigh = 15;
}

const char *publisher_name(int id)
{
    for (int i = 0; i < kPublisherCount; ++i)
        if (kPublisherTable[i].id == id)
            return kPublisherTable[i].name;
    return nullptr;
}

const char *mapper_name(int code)
{
    for (const MapperEntry &m : kMapperTable)
        if (m.code == code)
            return m.name;
    return nullptr;
}

RomFooter decode_rom_footer(const uint8_t footer[16])
{
    RomFooter f;
    f.blank = true;
    for (std::size_t i = 0; i < kRomFooterSize; ++i) {
        f.raw[i] = footer[i];
        f.blank = f.blank && footer[i] == 0xFF;
    }
    f.publisher_id = footer[kPublisher];
    f.publisher = publisher_name(f.publisher_id);
    f.colour = (footer[kColour] & 0x01) != 0;
    f.game_id = footer[kGameId];
    f.version = footer[kVersion] & 0x7F;
    f.rom_code = footer[kRomCode];
    f.save_code = footer[kSaveCode];
    // The size codes mean what Cart Info reads from them.
    const CartHeaderInfo sizes = decode_cart_header(footer);
    f.rom_size = sizes.rom_size;
    f.save_type = sizes.save_type;
    f.save_size = sizes.save_size;
    f.vertical = (footer[kFlags] & 0x01) != 0;
    f.mapper = footer[kMapper];
    f.checksum = uint16_t(footer[kChecksumLow] | (footer[kChecksumHigh] << 8));
    return f;
}

uint16_t rom_checksum(const uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // A wide accumulator lets the compiler vectorise; it is folded to 16 bits once at the end.
    uint64_t sum = 0;
    const std::size_t n = size - 2;
    for (std::size_t i = 0; i < n; ++i)
        sum += data[i];
    return uint16_t(sum & 0xFFFF);
}
