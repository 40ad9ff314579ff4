#ifndef QUORIN_CART_HEADER_H
#define QUORIN_CART_HEADER_H

#include <cstdint>

// Decoded facts from the 16-byte ROM header at 0xFFFF0. Plain text pointers into static tables.
struct CartHeaderInfo {
    const char *developer = "unknow";
    const char *system = "WonderSwan";
    int32_t rom_size = 0;
    int32_t save_size = 0;
    int32_t save_type = 0;
};

struct PublisherEntry {
    uint8_t id;
    const char *name;
};
struct RomSizeEntry {
    uint8_t code;
    int32_t rom_size;
};
struct SaveEntry {
    uint8_t code;
    int32_t save_type;
    int32_t save_size;
};

extern const PublisherEntry kPublisherTable[];
extern const int kPublisherCount;
extern const RomSizeEntry kRomSizeTable[];
extern const int kRomSizeCount;
extern const SaveEntry kSaveTable[];
extern const int kSaveCount;

CartHeaderInfo decode_cart_header(const uint8_t header[16]);

#endif
