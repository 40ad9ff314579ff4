// The adapter's firmware: the frame intake on the host -> adapter line, the checks a frame
// must pass, and what each command does and answers. Bus and chip work is left to
// cart_bus.cpp and flash_chip.cpp, the shaping of replies by armed faults to faults.cpp.

#include "adapter_core.h"

#include "cart_bus.h"
#include "crc16.h"
#include "firmware_key.h"
#include "flash_chip.h"
#include "frame_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace sim {
namespace detail {

namespace {

static_assert(sizeof(FrameRecord::data) == wire::kDataSize, "a logged block is one frame's data");

enum Command : uint8_t {
    kDeviceInfo = 0x04,
    kPing = 0x80,
    kReadRom = 0x81,
    kReadSave = 0x82,
    kWriteBus = 0x83,
    kSetRegister = 0x84,
    kEraseChip = 0x87,
    kProgramBlock = 0x88,
    kProgramBlockAlt = 0x8A,
};

bool known_command(uint8_t cmd)
{
    static const uint8_t kCommands[] = {kDeviceInfo, kPing,      kReadRom,      kReadSave,       kWriteBus,
                                        kSetRegister, kEraseChip, kProgramBlock, kProgramBlockAlt};
    return std::find(std::begin(kCommands), std::end(kCommands), cmd) != std::end(kCommands);
}

uint32_t get24(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

uint16_t checksum_of(const uint8_t *f)
{
    return crc16_xmodem(f, wire::kCrcHighAt);
}

bool checksum_ok(const uint8_t *f)
{
    const uint16_t crc = checksum_of(f);
    return f[wire::kCrcHighAt] == uint8_t(crc >> 8) && f[wire::kCrcLowAt] == uint8_t(crc & 0xFF);
}

void seal(uint8_t *f)
{
    f[wire::kLeadAt] = wire::kLead;
    const uint16_t crc = checksum_of(f);
    f[wire::kCrcHighAt] = uint8_t(crc >> 8);
    f[wire::kCrcLowAt] = uint8_t(crc & 0xFF);
}

} // namespace

std::size_t Core::host_write(const uint8_t *data, std::size_t n)
{
    if (gone())
        return 0;
    // Byte i arrives at start + (i + 1) byte times; a frame is handled at its last byte.
    const int64_t start = std::max(now(), in_line_free);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t k = std::min(wire::kSize - intake_len, n - i);
        std::memcpy(intake + intake_len, data + i, k);
        intake_len += k;
        i += k;
        if (intake_len == wire::kSize) {
            intake_len = 0;
            handle_frame(intake, start + int64_t(i) * kByteTimeUs);
        }
    }
    in_line_free = start + int64_t(n) * kByteTimeUs;
    return n;
}

void Core::reply_device_info(int frame_no, int64_t t)
{
    uint8_t r[wire::kSize] = {};
    r[wire::kCommandAt] = kDeviceInfo;
    r[10] = fw_major;
    r[11] = fw_minor;
    for (std::size_t i = 0; i < 16 && i < serial.size(); ++i)
        r[12 + i] = uint8_t(serial[i]);
    seal(r);
    reply(frame_no, false, r, wire::kSize, t);
}

void Core::handle_frame(const uint8_t *f, int64_t arrival)
{
    const bool line_ok = line.baud == kRequiredBaud && line.bits == 8 && line.stop == 0 && line.parity == 0;
    if (!line_ok || f[wire::kLeadAt] != wire::kLead || !checksum_ok(f) || !known_command(f[wire::kCommandAt])) {
        ++refused;
        return;
    }
    const int frame_no = ++accepted;
    FrameRecord rec;
    rec.command = f[wire::kCommandAt];
    rec.address = get24(f + wire::kAddressAt);
    rec.length = get24(f + wire::kLengthAt);
    std::memcpy(rec.data.data(), f + wire::kDataAt, wire::kDataSize);
    log.push_back(rec);
    if (faults.on_frame)
        faults.on_frame(frame_no, rec.command, faults);

    if (brownout(frame_no)) {
        after_frame(frame_no);
        return;
    }
    if (fw_stuck) {
        // Still inside an erase that never ends: no answer, but an unplug after this frame
        // takes the adapter away all the same.
        after_frame(frame_no);
        return;
    }
    const int64_t t = std::max(arrival, fw_free);
    const uint32_t block_len = std::min<uint32_t>(rec.length, uint32_t(wire::kDataSize));
    uint8_t ack = wire::kAck;  // a fault may flip it

    switch (rec.command) {
    case kDeviceInfo:
        reply_device_info(frame_no, t);
        break;
    case kPing:
        reply(frame_no, true, &ack, 1, t);
        break;
    case kReadRom:
    case kReadSave:
        if (reply_buf.size() < rec.length)
            reply_buf.resize(rec.length);
        read_block(rec.address, rec.length, t, reply_buf.data());
        if (faults.flip_data_at_frame == frame_no && rec.length > 0)
            reply_buf[0] ^= 0x01;
        reply(frame_no, false, reply_buf.data(), rec.length, t);
        break;
    case kWriteBus:
        write_block(rec.address, rec.data.data(), block_len, t);
        reply(frame_no, true, &ack, 1, t);
        break;
    case kSetRegister:
        if ((rec.address & ~3u) == kRegisterBase)
            regs[rec.address & 3u] = rec.data[0];
        reply(frame_no, true, &ack, 1, t);
        break;
    case kEraseChip: {
        if (cart.kind != CartKind::Flash) {
            // Nothing to erase: the status poll finds the chip idle at once.
            reply(frame_no, true, &ack, 1, t);
            break;
        }
        if (faults.endless_erase) {
            fw_stuck = true;
            break;
        }
        flash_abort_sequence(cart);
        {
            const uint8_t last = cart.rom.empty() ? 0xFF : cart.rom.back();
            flash_erase_array(cart);
            if (faults.erase_keeps_last_byte && !cart.rom.empty())
                cart.rom.back() = last;
        }
        fw_free = t + cart.erase_time_us;
        reply(frame_no, true, &ack, 1, fw_free);
        break;
    }
    case kProgramBlock:
    case kProgramBlockAlt: {
        // The firmware unmasks with the key from its own serial number; it must agree with
        // the host's mask (the mask is its own inverse).
        std::array<uint8_t, wire::kDataSize> block = rec.data;
        unmask_block(block.data(), firmware_key(serial));
        int64_t done = t;
        // A chip takes only the program command it is made for; the other leaves it as is.
        if (cart.kind == CartKind::Flash && (rec.command == kProgramBlockAlt) == cart.alt_program_only) {
            flash_abort_sequence(cart);
            program_block(rec.address, block.data(), block_len);
            done = t + int64_t(block_len) * kProgramTimePerByteUs;
            fw_free = done;
        }
        reply(frame_no, true, &ack, 1, done);
        break;
    }
    default:
        break;
    }

    after_frame(frame_no);
}

} // namespace detail
} // namespace sim
