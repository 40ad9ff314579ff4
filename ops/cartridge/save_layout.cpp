#include "save_layout.h"

#include <cstring>

namespace {

constexpr int64_t kBank = 65536;
constexpr int kSaveTopBank = 63;

} // namespace

int first_save_bank(int32_t save_size) { return kSaveTopBank - int(save_size / kBank); }

int save_bank_count(int32_t save_size) { return save_size > 0 ? int(save_size / kBank) : 0; }

int chip_bank_of(int32_t save_size, int file_bank)
{
    const int n = save_bank_count(save_size);
    if (n <= 1)
        return 0;
    // Worked out from the register values rather than assumed to be a rotation by one.
    return (first_save_bank(save_size) + file_bank) % n;
}

bool convert_save_layout(const uint8_t *in, uint8_t *out, int64_t size, SaveLayout from, SaveLayout to)
{
    if (size <= kBank || from == to) {
        if (size > 0)
            std::memcpy(out, in, std::size_t(size));
        return true;
    }
    if (size % kBank != 0 || size / kBank > kSaveTopBank)
        return false;
    const int32_t save_size = int32_t(size);
    const int n = save_bank_count(save_size);
    for (int i = 0; i < n; ++i) {
        const int64_t file_at = int64_t(i) * kBank;
        const int64_t chip_at = int64_t(chip_bank_of(save_size, i)) * kBank;
        if (to == SaveLayout::Emulator)
            std::memcpy(out + chip_at, in + file_at, std::size_t(kBank));
        else
            std::memcpy(out + file_at, in + chip_at, std::size_t(kBank));
    }
    return true;
}

int64_t save_offset_in(SaveLayout layout, int64_t size, int64_t adapter_offset)
{
    if (layout == SaveLayout::Adapter || size <= kBank || size % kBank != 0 || size / kBank > kSaveTopBank)
        return adapter_offset;
    const int bank = int(adapter_offset / kBank);
    return int64_t(chip_bank_of(int32_t(size), bank)) * kBank + adapter_offset % kBank;
}
