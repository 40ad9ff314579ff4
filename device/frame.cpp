/*
 * Computes the frame CRC one byte at a time from a table built at compile time; sealing and
 * checking both go through crc16, so they cover the same bytes.
 */
#include "frame.h"

namespace {

// Entry i: the CRC register after shifting i << 8 through polynomial 0x1021, MSB first.
struct CrcTable {
    uint16_t v[256];
    constexpr CrcTable() : v()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
            v[i] = static_cast<uint16_t>(crc & 0xFFFF);
        }
    }
};
constexpr CrcTable kCrcTable;
static_assert(kCrcTable.v[1] == 0x1021, "CRC table entry 1 is the polynomial");

} // namespace

uint16_t crc16(const uint8_t *frame, std::size_t len)
{
    unsigned crc = 0;
    // Written as i + 2 < len because len - 2 would wrap for lengths below two; those give 0.
    for (std::size_t i = 0; i + 2 < len; ++i) {
        // From a zero register, byte 0x01 picks entry 1 and leaves 0x1021.
        unsigned index = ((crc >> 8) ^ frame[i]) & 0xFF;
        crc = ((crc << 8) ^ kCrcTable.v[index]) & 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

bool frame_crc_ok(const uint8_t *frame)
{
    uint16_t crc = crc16(frame, kFrameSize);
    return frame[frame_offset::crc_high] == (crc >> 8) && frame[frame_offset::crc_low] == (crc & 0xFF);
}

void Frame::seal()
{
    // Set before the CRC is computed, since the CRC covers this byte.
    bytes[frame_offset::lead] = kFrameLead;
    uint16_t crc = crc16(bytes, kFrameSize);
    bytes[frame_offset::crc_high] = static_cast<uint8_t>(crc >> 8);
    bytes[frame_offset::crc_low] = static_cast<uint8_t>(crc & 0xFF);
}
