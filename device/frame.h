#ifndef QUORIN_FRAME_H
#define QUORIN_FRAME_H

#include <cstddef>
#include <cstdint>

// One 140-byte request or reply of the adapter protocol.
constexpr std::size_t kFrameSize = 140;
constexpr std::size_t kFrameDataSize = 128;
constexpr uint8_t kFrameLead = 0x55;

namespace frame_offset {
constexpr std::size_t lead = 0;
constexpr std::size_t command = 1;
constexpr std::size_t address = 2;
constexpr std::size_t length = 6;
constexpr std::size_t data = 10;
constexpr std::size_t crc_high = 138;
constexpr std::size_t crc_low = 139;
}

struct Frame {
    uint8_t bytes[kFrameSize] = {};

    void set_command(uint8_t cmd) { bytes[frame_offset::command] = cmd; }
    void set_address(uint32_t addr) { put24(frame_offset::address, addr); }
    void set_length(uint32_t len) { put24(frame_offset::length, len); }
    uint8_t *data() { return bytes + frame_offset::data; }
    const uint8_t *data() const { return bytes + frame_offset::data; }

    uint32_t address() const { return get24(frame_offset::address); }
    uint32_t length() const { return get24(frame_offset::length); }
    uint8_t command() const { return bytes[frame_offset::command]; }

    // Sets the lead byte and stores the CRC (high byte first), as the port does before sending.
    void seal();

private:
    void put24(std::size_t at, uint32_t v)
    {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
        bytes[at + 2] = static_cast<uint8_t>(v >> 16);
    }
    uint32_t get24(std::size_t at) const
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16;
    }
};
static_assert(sizeof(Frame) == kFrameSize, "Frame must be exactly the wire size");

// CRC-16/XMODEM over all but the last two bytes of `len` bytes.
uint16_t crc16(const uint8_t *frame, std::size_t len);

// True when bytes 138-139 hold the CRC of bytes 0-137.
bool frame_crc_ok(const uint8_t *frame);

#endif
