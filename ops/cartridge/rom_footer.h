#ifndef QUORIN_ROM_FOOTER_H
#define QUORIN_ROM_FOOTER_H

#include <cstddef>
#include <cstdint>

// The 16 bytes at the end of a ROM image, decoded field by field.
struct RomFooter {
    uint8_t raw[16] = {};
    int publisher_id = 0;
    const char *publisher = nullptr; // nullptr if the id is not in kPublisherTable
    bool colour = false;
    int game_id = 0;
    int version = 0;
    int rom_code = 0;
    int32_t rom_size = 0; // 0 when the code is unknown
    int save_code = 0;
    int save_type = 0; // SaveType of cart_profile.h
    int32_t save_size = 0;
    bool vertical = false;
    int mapper = 0; // 0 = 2001, 1 = 2003
    uint16_t checksum = 0; // as stored, little-endian bytes 14-15
    bool blank = false; // all 0xFF: an erased flash
};

// Mapper chip names by footer code; unknown codes are not in the table.
struct MapperEntry {
    uint8_t code;
    const char *name;
};
extern const MapperEntry kMapperTable[];
extern const int kMapperCount;

constexpr std::size_t kRomFooterSize = 16;

RomFooter decode_rom_footer(const uint8_t footer[16]);
// The publisher's name from kPublisherTable, or nullptr for an id not in it.
const char *publisher_name(int id);
// The mapper's name, or nullptr for an unknown code.
const char *mapper_name(int code);
// 16-bit sum of every byte but the last two (where the sum is stored); 0 for size < 2.
uint16_t rom_checksum(const uint8_t *data, std::size_t size);

#endif
