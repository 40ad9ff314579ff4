#include "firmware_key.h"

#include <algorithm>

namespace sim {
namespace detail {

FirmwareKey firmware_key(const std::string &serial)
{
    FirmwareKey key;
    key.fill(0);
    const std::string::size_type nul = serial.find('\0');
    const std::string::size_type used = std::min<std::string::size_type>(
        {key.size(), serial.size(), nul == std::string::npos ? serial.size() : nul});
    std::transform(serial.begin(), serial.begin() + std::ptrdiff_t(used), key.begin(),
                   [](char c) { return static_cast<uint8_t>(static_cast<unsigned char>(c)); });
    return key;
}

void unmask_block(uint8_t *block, const FirmwareKey &key)
{
    const std::size_t slot = std::size_t(block[0] % 8u);
    block[slot + 1] = uint8_t(block[slot + 1] ^ key[slot]);
}

} // namespace detail
} // namespace sim
