#ifndef QUORIN_TESTS_OPS_SAVE_FIXTURE_H
#define QUORIN_TESTS_OPS_SAVE_FIXTURE_H

// Where a save file's bytes live in the emulated cartridge's save memory, shared by the
// save transfer and save backup tests.

#include "cart_profile.h"
#include "ops_fixture.h"
#include "transfers.h"

namespace savetest {

using opstest::Bytes;

constexpr int kRom = 0x80000;

inline bool whole_banks(int n) { return n >= kBankSize; }
inline int first_bank(int n) { return 63 - n / kBankSize; }

// Where file byte `pos` lives in save memory: the bank register selects a bank
// modulo the number of banks the chip has; smaller chips sit at the window's start.
inline std::size_t sram_offset(int n, std::size_t pos)
{
    if (!whole_banks(n))
        return pos;
    const int chip_banks = n / kBankSize;
    const int bank = (first_bank(n) + int(pos / kBankSize)) % chip_banks;
    return std::size_t(bank) * kBankSize + pos % kBankSize;
}

inline Bytes file_view_of(int n, const Bytes &sram)
{
    Bytes file(std::size_t(n), 0);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = sram[sram_offset(n, i)];
    return file;
}

inline CartProfile sram_profile(int n)
{
    CartProfile p;
    p.rom_size = kRom;
    p.save_size = n;
    p.save_type = kSaveSram;
    return p;
}

} // namespace savetest

#endif
