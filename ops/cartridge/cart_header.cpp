#include "cart_header.h"

// Publisher names as the console's header ids are commonly listed. Names are shown
// as they stand (not translated).
const PublisherEntry kPublisherTable[] = {
    {0x00, "Misc."},
    {0x01, "Bandai (and misc.)"},
    {0x02, "Taito"},
    {0x03, "Tomy"},
    {0x04, "Koei"},
    {0x05, "Data East"},
    {0x06, "Asmik"},
    {0x07, "Media Entertainment"},
    {0x08, "Nichibutsu"},
    {0x0A, "Coconuts Japan"},
    {0x0B, "Sammy"},
    {0x0C, "Sunsoft"},
    {0x0D, "Mebius"},
    {0x0E, "Banpresto"},
    {0x10, "Jaleco"},
    {0x11, "Imagineer"},
    {0x12, "Konami"},
    {0x16, "Kobunsha"},
    {0x17, "Bottom Up"},
    {0x18, "Naxat (Mechanic Arms? Media Entertainment?)"},
    {0x19, "Sunrise"},
    {0x1A, "Cyberfront"},
    {0x1B, "Megahouse"},
    {0x1D, "Interbec"},
    {0x1E, "NAC"},
    {0x1F, "Emotion (Bandai Visual?)"},
    {0x20, "Athena"},
    {0x21, "KID"},
    {0x24, "Omega Micott"},
    {0x25, "Upstar"},
    {0x26, "Kadokawa/Megas"},
    {0x27, "Cocktail Soft"},
    {0x28, "Squaresoft"},
    {0x2B, "TomCreate"},
    {0x2D, "Namco"},
    {0x2F, "Gust"},
    {0x36, "Capcom"},
};
const int kPublisherCount = int(sizeof(kPublisherTable) / sizeof(kPublisherTable[0]));

// Header byte 10. Codes 5 and 7 are not used by any cartridge size and give 0.
const RomSizeEntry kRomSizeTable[] = {
    {0x02, 0x80000},
    {0x03, 0x100000},
    {0x04, 0x200000},
    {0x06, 0x400000},
    {0x08, 0x800000},
    {0x09, 0x1000000},
};
const int kRomSizeCount = int(sizeof(kRomSizeTable) / sizeof(kRomSizeTable[0]));

// Header byte 11: save type (2 SRAM, 1 EEPROM) and size in bytes.
const SaveEntry kSaveTable[] = {
    {0x01, 2, 0x2000},
    {0x02, 2, 0x8000},
    {0x03, 2, 0x20000},
    {0x04, 2, 0x40000},
    {0x05, 2, 0x80000},
    {0x10, 1, 128},
    {0x20, 1, 2048},
    {0x50, 1, 1024},
};
const int kSaveCount = int(sizeof(kSaveTable) / sizeof(kSaveTable[0]));

namespace {
constexpr int kHeaderPublisher = 6;
constexpr int kHeaderColour = 7;
constexpr int kHeaderRomSize = 10;
constexpr int kHeaderSave = 11;
}

CartHeaderInfo decode_cart_header(const uint8_t header[16])
{
    CartHeaderInfo info;
    for (const PublisherEntry &p : kPublisherTable) {
        if (p.id == header[kHeaderPublisher]) {
            info.developer = p.name;
            break;
        }
    }
    info.system = header[kHeaderColour] != 0 ? "WonderSwan Color" : "WonderSwan";
    for (const RomSizeEntry &r : kRomSizeTable) {
        if (r.code == header[kHeaderRomSize]) {
            info.rom_size = r.rom_size;
            break;
        }
    }
    for (const SaveEntry &s : kSaveTable) {
        if (s.code == header[kHeaderSave]) {
            info.save_type = s.save_type;
            info.save_size = s.save_size;
            break;
        }
    }
    return info;
}
