#ifndef QUORIN_CART_PROFILE_H
#define QUORIN_CART_PROFILE_H

#include <cstdint>

// What the user (or Cart Info) says the cartridge is; copied whole into a worker at each click.
struct CartProfile {
    int32_t rom_size = 0;   // bytes, 0 = not set
    int32_t save_size = 0;  // bytes, 0 = not set
    int32_t save_type = 0;  // 0 not set, 1 EEPROM, 2 SRAM
    int32_t sys_type = 0;
};

enum SaveType : int32_t { kSaveNone = 0, kSaveEeprom = 1, kSaveSram = 2 };

#endif
