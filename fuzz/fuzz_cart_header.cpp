// decode_cart_header on any 16 bytes.
//
// Invariants: every field comes from its table or is the "not listed" value: the developer
// is the first publisher row with the id of byte 6, else "unknow"; the system is one of the
// two names and follows byte 7; rom_size is 0 or the table size of the code in byte 10;
// save_type and save_size are 0/0 or the table row of the code in byte 11; the bytes that
// carry none of these fields change nothing.

#include "fuzz_support.h"

#include "cart_header.h"

#include <cstring>

namespace {

bool same(const CartHeaderInfo &a, const CartHeaderInfo &b)
{
    return std::strcmp(a.developer, b.developer) == 0 && std::strcmp(a.system, b.system) == 0
        && a.rom_size == b.rom_size && a.save_size == b.save_size && a.save_type == b.save_type;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 16)
        return 0;
    uint8_t header[16];
    std::memcpy(header, data, 16);
    const CartHeaderInfo info = decode_cart_header(header);

    FUZZ_CHECK(info.developer != nullptr && info.system != nullptr);
    const PublisherEntry *publisher = nullptr;
    for (int i = 0; i < kPublisherCount && !publisher; ++i)
        if (kPublisherTable[i].id == header[6])
            publisher = &kPublisherTable[i];
    FUZZ_CHECK(std::strcmp(info.developer, publisher ? publisher->name : "unknow") == 0);

    FUZZ_CHECK(std::strcmp(info.system, header[7] != 0 ? "WonderSwan Color" : "WonderSwan") == 0);

    bool rom_listed = false;
    for (int i = 0; i < kRomSizeCount; ++i)
        if (kRomSizeTable[i].code == header[10]) {
            FUZZ_CHECK(info.rom_size == kRomSizeTable[i].rom_size);
            rom_listed = true;
            break;
        }
    if (!rom_listed)
        FUZZ_CHECK(info.rom_size == 0);

    bool save_listed = false;
    for (int i = 0; i < kSaveCount; ++i)
        if (kSaveTable[i].code == header[11]) {
            FUZZ_CHECK(info.save_type == kSaveTable[i].save_type && info.save_size == kSaveTable[i].save_size);
            save_listed = true;
            break;
        }
    if (!save_listed)
        FUZZ_CHECK(info.save_type == 0 && info.save_size == 0);
    FUZZ_CHECK(info.save_type >= 0 && info.save_type <= 2);
    FUZZ_CHECK((info.save_type == 0) == (info.save_size == 0));

    // The remaining input bytes flip the bytes that carry no field; the result must not move.
    for (std::size_t i = 16; i < size; ++i) {
        static const int kIgnored[] = {0, 1, 2, 3, 4, 5, 8, 9, 12, 13, 14, 15};
        header[kIgnored[(i - 16) % 12]] ^= data[i];
    }
    FUZZ_CHECK(same(info, decode_cart_header(header)));
    return 0;
}
