#include "emulated_adapter.h"

#include "adapter_core.h"
#include "demo_rom.h"

#include "device_key.h"
#include "frame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace sim {

// Erase times follow the datasheets of the chip classes (chip erase ~ sector count x 0.5-1 s).
const FlashChipModel kFlashChips[] = {
    {"Cindra 4Mbit", {0x04, 0x04, 0x0C, 0x0C}, 0x80000, false, 6000000},
    {"Pellaxa 64Mbit", {0x20, 0x20, 0xFD, 0xFD}, 0x800000, true, 80000000},
    {"Pellaxa V3 32Mbit", {0x20, 0x20, 0x56, 0x56}, 0x400000, false, 40000000},
    {"Pellaxa V3 Demo 32Mbit", {0xC2, 0xC2, 0xA8, 0xA8}, 0x400000, false, 45000000},
};
const int kFlashChipCount = int(sizeof(kFlashChips) / sizeof(kFlashChips[0]));

const FlashChipModel *find_flash_chip(const uint8_t id[4])
{
    for (const FlashChipModel &chip : kFlashChips) {
        if (std::memcmp(chip.id, id, 4) == 0)
            return &chip;
    }
    return nullptr;
}

namespace detail {

namespace {

constexpr uint8_t kAckByte = 0xAA;
constexpr uint32_t kBankSize = 0x10000;
constexpr uint32_t kRegisterBase = 0xC0000;
constexpr int64_t kEraseTimePerMiBUs = 10000000;  // chips not in the table
constexpr const char *kDefaultSerial = "QR0A1B2C";

int64_t steady_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool known_command(uint8_t cmd)
{
    static const uint8_t kCommands[] = {0x04, 0x80, 0x81, 0x82, 0x83, 0x84, 0x87, 0x88, 0x8A};
    return std::find(std::begin(kCommands), std::end(kCommands), cmd) != std::end(kCommands);
}

uint32_t get24(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Autoselect read-out of a 16-bit chip read bytewise: each id byte at two neighbouring
// addresses, then the (unprotected) sector status.
uint8_t autoselect_byte(const uint8_t id[4], uint32_t offset)
{
    switch (offset & 7u) {
    case 0: case 1: return id[0];
    case 2: case 3: return id[2];
    default: return 0x00;
    }
}

// Where a bus address lands in the cartridge: its ROM (or flash array), its save memory,
// or nothing (console-internal space, a missing chip).
enum class Region { None, Save, Rom };
struct BusTarget {
    Region region;
    uint32_t offset;
};

BusTarget map_bus(const Cartridge &cart, const uint8_t regs[4], uint32_t address)
{
    address &= 0xFFFFF;  // the cartridge bus has 20 address lines
    const uint32_t seg = address >> 16;
    const uint32_t off = address & 0xFFFF;
    if (seg == 0 || cart.kind == CartKind::Empty)
        return {Region::None, 0};
    if (seg == 1) {
        if (cart.sram.empty())
            return {Region::None, 0};
        // Larger save memories use the low bits of the bank number; small ones mirror.
        const uint64_t linear = uint64_t(regs[1]) * kBankSize + off;
        return {Region::Save, uint32_t(linear % cart.sram.size())};
    }
    if (cart.rom.empty())
        return {Region::None, 0};
    uint32_t bank;
    if (seg == 2)
        bank = regs[2];
    else if (seg == 3)
        bank = regs[3];
    else
        bank = ((uint32_t(regs[0]) << 4) | seg) & 0xFF;
    // n banks sit at 256-n..255 and repeat below.
    const int64_t n = int64_t((cart.rom.size() + kBankSize - 1) / kBankSize);
    const int64_t file_bank = ((int64_t(bank) + n - 256) % n + n) % n;
    const uint64_t linear = uint64_t(file_bank) * kBankSize + off;
    return {Region::Rom, uint32_t(linear % cart.rom.size())};
}

// Splits `len` bus addresses from `address` on into runs that land on consecutive offsets
// of one region: a run ends at a 64 KiB segment's end (the next segment maps through
// another register) and where the offsets wrap around a mirrored memory.
template <typename Run>
void for_each_run(const Cartridge &cart, const uint8_t regs[4], uint32_t address, uint32_t len, Run run)
{
    while (len > 0) {
        const uint32_t a = address & 0xFFFFF;
        uint32_t count = std::min(len, kBankSize - (a & 0xFFFF));
        const BusTarget target = map_bus(cart, regs, a);
        if (target.region == Region::Save)
            count = std::min(count, uint32_t(cart.sram.size()) - target.offset);
        else if (target.region == Region::Rom)
            count = std::min(count, uint32_t(cart.rom.size()) - target.offset);
        run(target, count);
        address += count;
        len -= count;
    }
}

} // namespace

Core::Core()
{
    reset_locked();
    load_demo_locked();
}

Core &core()
{
    static Core instance;
    return instance;
}

void Core::reset_locked()
{
    open_id = 0;
    read_timeout_ms = 0;
    mode = LineMode::Virtual;
    virtual_now = 0;
    real_base = 0;
    faults = Faults{};
    serial = kDefaultSerial;
    fw_major = 0x01;
    fw_minor = 0x23;
    std::fill(std::begin(regs), std::end(regs), uint8_t(0xFF));
    cart = Cartridge{};
    line = LineConfig{};
    log.clear();
    refused = 0;
    accepted = 0;
    list_reads = 0;
    intake_len = 0;
    in_line_free = 0;
    out_line_free = 0;
    fw_free = 0;
    fw_stuck = false;
    packets.clear();
    bytes_scheduled = 0;
    frame_cap = -1;
    is_gone = false;
}

void Core::load_demo_locked()
{
    const uint8_t id[4] = {0x20, 0x20, 0x56, 0x56};
    const FlashChipModel *chip = find_flash_chip(id);
    cart = Cartridge{};
    cart.kind = CartKind::Flash;
    std::memcpy(cart.id, chip->id, 4);
    cart.alt_program_only = chip->alt_program_only;
    cart.erase_time_us = chip->erase_time_us;
    cart.rom.assign(chip->capacity, 0xFF);
    const std::vector<uint8_t> image = make_demo_rom();
    std::copy(image.begin(), image.end(), cart.rom.end() - std::ptrdiff_t(image.size()));
    cart.sram = make_demo_save();
    std::fill(std::begin(regs), std::end(regs), uint8_t(0xFF));
    set_mode(LineMode::RealTime);
}

void Core::replug_locked()
{
    // A power cycle of the adapter: the firmware and the chip start over, the memories keep.
    open_id = 0;
    read_timeout_ms = 0;
    faults = Faults{};
    std::fill(std::begin(regs), std::end(regs), uint8_t(0xFF));
    line = LineConfig{};
    intake_len = 0;
    packets.clear();
    in_line_free = out_line_free = fw_free = now();
    fw_stuck = false;
    bytes_scheduled = 0;
    frame_cap = -1;
    is_gone = false;
    cart.seq = FlashSeq::Idle;
    cart.autoselect = false;
    cart.busy_until = 0;
}

int64_t Core::now() const
{
    return mode == LineMode::Virtual ? virtual_now : steady_us() - real_base;
}

void Core::set_mode(LineMode m)
{
    if (m == mode)
        return;
    const int64_t t = now();
    mode = m;
    if (m == LineMode::RealTime)
        real_base = steady_us() - t;
    else
        virtual_now = t;
}

void Core::wait_until(std::unique_lock<std::mutex> &lock, int64_t t)
{
    if (t == kNever)
        return;
    if (mode == LineMode::Virtual) {
        virtual_now = std::max(virtual_now, t);
        return;
    }
    const int64_t wake = t + real_base;
    ++sleepers;
    lock.unlock();
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(wake)));
    lock.lock();
    --sleepers;
}

int64_t Core::unplug_cap() const
{
    int64_t cap = -1;
    if (faults.unplug_after_bytes >= 0)
        cap = faults.unplug_after_bytes;
    if (frame_cap >= 0 && (cap < 0 || frame_cap < cap))
        cap = frame_cap;
    return cap;
}

bool Core::gone()
{
    if (is_gone)
        return true;
    const int64_t cap = unplug_cap();
    if (cap < 0 || bytes_scheduled < cap)
        return false;
    // Everything it was going to send has reached the host: now it is gone.
    if (packets.empty() || packets.back().avail_us <= now())
        is_gone = true;
    return is_gone;
}

// ---- adapter -> host ---------------------------------------------------------

void Core::push_wire_bytes(const uint8_t *bytes, std::size_t n, int64_t start)
{
    const int64_t latency = int64_t(line.latency_ms) * 1000;
    // Bytes one byte time apart keep an open packet open, unless the timer is that short.
    const bool joins = latency > kByteTimeUs;
    std::size_t i = 0;
    while (i < n) {
        const int64_t wire = start + int64_t(i + 1) * kByteTimeUs;
        if (!packets.empty() && !packets.back().closed && wire >= packets.back().last_wire_us + latency) {
            Packet &p = packets.back();
            p.closed = true;
            p.avail_us = p.last_wire_us + latency;
        }
        Packet &p = (packets.empty() || packets.back().closed) ? packets.push_back() : packets.back();
        const std::size_t k = joins ? std::min(kUsbPayloadBytes - p.n, n - i) : 1;
        std::memcpy(p.b + p.n, bytes + i, k);
        p.n += uint32_t(k);
        i += k;
        bytes_scheduled += int64_t(k);
        p.end_total = bytes_scheduled;
        p.last_wire_us = start + int64_t(i) * kByteTimeUs;
        if (p.n == kUsbPayloadBytes) {
            p.closed = true;
            p.avail_us = p.last_wire_us;
        } else {
            p.avail_us = p.last_wire_us + latency;
        }
    }
}

void Core::send(const uint8_t *bytes, std::size_t n, int64_t ready)
{
    const int64_t cap = unplug_cap();
    if (cap >= 0)
        n = std::size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(n), cap - bytes_scheduled)));
    const int64_t start = std::max(ready, out_line_free);
    push_wire_bytes(bytes, n, start);
    out_line_free = start + int64_t(n) * kByteTimeUs;
}

void Core::reply(int frame_no, bool is_ack, uint8_t *bytes, std::size_t n, int64_t ready)
{
    if (is_ack && faults.drop_ack_at_frame == frame_no)
        return;
    if (faults.short_reply_at_frame == frame_no && n > 1)
        n /= 2;
    if (faults.corrupt_reply_at_frame == frame_no && n > 0)
        bytes[0] ^= 0xFF;
    if (faults.late_byte_at_frame == frame_no)
        ready += faults.late_delay_us;
    send(bytes, n, ready);
}

int64_t Core::consumed() const
{
    if (packets.empty())
        return bytes_scheduled;
    const Packet &p = packets.front();
    return p.end_total - p.n + p.taken;
}

std::size_t Core::available() const
{
    // Everything in the packets that have reached the host by now, less what it has read.
    const int64_t t = now();
    const auto reached = std::upper_bound(packets.begin(), packets.end(), t,
                                          [](int64_t at, const Packet &p) { return at < p.avail_us; });
    if (reached == packets.begin())
        return 0;
    return std::size_t(std::prev(reached)->end_total - consumed());
}

int64_t Core::availability_of(std::size_t wanted) const
{
    const int64_t done = consumed();
    if (done == bytes_scheduled)
        return kNever;
    // The first packet that brings the host's unread bytes up to `wanted` (at least one).
    const int64_t target = done + int64_t(std::max<std::size_t>(wanted, 1));
    const auto it = std::lower_bound(packets.begin(), packets.end(), target,
                                     [](const Packet &p, int64_t total) { return p.end_total < total; });
    return it == packets.end() ? packets.back().avail_us : it->avail_us;
}

std::size_t Core::host_read(uint8_t *dest, std::size_t max)
{
    const int64_t t = now();
    std::size_t got = 0;
    while (got < max && !packets.empty() && packets.front().avail_us <= t) {
        Packet &p = packets.front();
        const std::size_t k = std::min(max - got, std::size_t(p.n - p.taken));
        std::memcpy(dest + got, p.b + p.taken, k);
        p.taken += uint32_t(k);
        got += k;
        if (p.taken == p.n && p.closed)
            packets.pop_front();
        else if (p.taken == p.n)
            break;  // an open packet fully read: later bytes may still join it
    }
    return got;
}

void Core::purge_rx()
{
    // Bytes that have reached the chip or the host are dropped; what the firmware has not
    // sent yet (an erase still running, the rest of a long reply) comes later all the same.
    const int64_t t = now();
    while (!packets.empty() && (packets.front().avail_us <= t || packets.front().last_wire_us <= t))
        packets.pop_front();
}

// ---- host -> adapter ---------------------------------------------------------

std::size_t Core::host_write(const uint8_t *data, std::size_t n)
{
    if (gone())
        return 0;
    // Byte i arrives at start + (i + 1) byte times; a frame is handled at its last byte.
    const int64_t start = std::max(now(), in_line_free);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t k = std::min(kFrameSize - intake_len, n - i);
        std::memcpy(intake + intake_len, data + i, k);
        intake_len += k;
        i += k;
        if (intake_len == kFrameSize) {
            intake_len = 0;
            handle_frame(intake, start + int64_t(i) * kByteTimeUs);
        }
    }
    in_line_free = start + int64_t(n) * kByteTimeUs;
    return n;
}

void Core::handle_frame(const uint8_t *f, int64_t arrival)
{
    const bool line_ok = line.baud == kRequiredBaud && line.bits == 8 && line.stop == 0 && line.parity == 0;
    if (!line_ok || f[0] != kFrameLead || !frame_crc_ok(f) || !known_command(f[1])) {
        ++refused;
        return;
    }
    const int frame_no = ++accepted;
    FrameRecord rec;
    rec.command = f[1];
    rec.address = get24(f + frame_offset::address);
    rec.length = get24(f + frame_offset::length);
    std::memcpy(rec.data.data(), f + frame_offset::data, kFrameDataSize);
    log.push_back(rec);

    if (fw_stuck) {
        // Still inside an erase that never ends: no answer, but an unplug after this frame
        // takes the adapter away all the same.
        if (faults.unplug_after_frames == frame_no)
            frame_cap = bytes_scheduled;
        return;
    }
    const int64_t t = std::max(arrival, fw_free);
    const uint32_t block_len = std::min<uint32_t>(rec.length, uint32_t(kFrameDataSize));
    uint8_t ack = kAckByte;  // a fault may flip it

    switch (rec.command) {
    case 0x04: {
        uint8_t r[kFrameSize] = {};
        r[0] = kFrameLead;
        r[1] = 0x04;
        r[10] = fw_major;
        r[11] = fw_minor;
        for (std::size_t i = 0; i < 16 && i < serial.size(); ++i)
            r[12 + i] = uint8_t(serial[i]);
        const uint16_t crc = crc16(r, kFrameSize);
        r[frame_offset::crc_high] = uint8_t(crc >> 8);
        r[frame_offset::crc_low] = uint8_t(crc & 0xFF);
        reply(frame_no, false, r, kFrameSize, t);
        break;
    }
    case 0x80:
        reply(frame_no, true, &ack, 1, t);
        break;
    case 0x81:
    case 0x82:
        if (reply_buf.size() < rec.length)
            reply_buf.resize(rec.length);
        read_block(rec.address, rec.length, t, reply_buf.data());
        reply(frame_no, false, reply_buf.data(), rec.length, t);
        break;
    case 0x83:
        write_block(rec.address, rec.data.data(), block_len, t);
        reply(frame_no, true, &ack, 1, t);
        break;
    case 0x84:
        if ((rec.address & ~3u) == kRegisterBase)
            regs[rec.address & 3u] = rec.data[0];
        reply(frame_no, true, &ack, 1, t);
        break;
    case 0x87: {
        if (cart.kind != CartKind::Flash) {
            // Nothing to erase: the status poll finds the chip idle at once.
            reply(frame_no, true, &ack, 1, t);
            break;
        }
        if (faults.endless_erase) {
            fw_stuck = true;
            break;
        }
        cart.seq = FlashSeq::Idle;
        cart.autoselect = false;
        std::fill(cart.rom.begin(), cart.rom.end(), uint8_t(0xFF));
        fw_free = t + cart.erase_time_us;
        reply(frame_no, true, &ack, 1, fw_free);
        break;
    }
    case 0x88:
    case 0x8A: {
        // The firmware's own unmasking with the key from its own serial number; it must
        // agree with the host's mask (the mask is its own inverse).
        const DeviceKey key = derive_device_key(serial.c_str(), serial.size());
        std::array<uint8_t, 128> block = rec.data;
        const unsigned k = block[0] & 7u;
        block[1 + k] ^= key[k];
        int64_t done = t;
        if (cart.kind == CartKind::Flash && (rec.command == 0x8A) == cart.alt_program_only) {
            cart.seq = FlashSeq::Idle;
            cart.autoselect = false;
            uint32_t i = 0;
            for_each_run(cart, regs, rec.address, block_len, [&](const BusTarget &run, uint32_t count) {
                if (run.region == Region::Rom) {
                    for (uint32_t j = 0; j < count; ++j)
                        cart.rom[run.offset + j] &= block[i + j];  // programming only clears bits
                }
                i += count;
            });
            done = t + int64_t(block_len) * kProgramTimePerByteUs;
            fw_free = done;
        }
        reply(frame_no, true, &ack, 1, done);
        break;
    }
    default:
        break;
    }

    if (faults.unplug_after_frames == frame_no)
        frame_cap = bytes_scheduled;
}

// ---- cartridge bus ------------------------------------------------------------

uint8_t Core::flash_read(uint32_t offset, int64_t at, bool side_effects)
{
    if (cart.busy_until > at) {
        // Erase in progress: DQ7 reads 0, DQ6 toggles on every read.
        const uint8_t status = cart.toggle ? 0x40 : 0x00;
        if (side_effects)
            cart.toggle = !cart.toggle;
        return status;
    }
    if (cart.autoselect)
        return autoselect_byte(cart.id, offset);
    return cart.rom[offset];
}

void Core::flash_write(uint32_t offset, uint8_t value, int64_t at)
{
    if (cart.busy_until > at)
        return;
    const uint32_t a = offset & 0xFFF;
    if (cart.seq == FlashSeq::Program) {
        cart.rom[offset] &= value;  // raising a 0 to 1 is impossible
        cart.seq = FlashSeq::Idle;
        return;
    }
    if (value == 0xF0) {
        cart.seq = FlashSeq::Idle;
        cart.autoselect = false;
        return;
    }
    switch (cart.seq) {
    case FlashSeq::Idle:
        cart.seq = (a == 0xAAA && value == 0xAA) ? FlashSeq::Unlock1 : FlashSeq::Idle;
        break;
    case FlashSeq::Unlock1:
        cart.seq = (a == 0x554 && value == 0x55) ? FlashSeq::Unlock2 : FlashSeq::Idle;
        break;
    case FlashSeq::Unlock2:
        cart.seq = FlashSeq::Idle;
        if (a != 0xAAA)
            break;
        if (value == 0x90) {
            cart.autoselect = true;
        } else if (value == 0xA0) {
            cart.autoselect = false;
            cart.seq = FlashSeq::Program;
        } else if (value == 0x80) {
            cart.seq = FlashSeq::Erase1;
        }
        break;
    case FlashSeq::Erase1:
        cart.seq = (a == 0xAAA && value == 0xAA) ? FlashSeq::Erase2 : FlashSeq::Idle;
        break;
    case FlashSeq::Erase2:
        cart.seq = (a == 0x554 && value == 0x55) ? FlashSeq::Erase3 : FlashSeq::Idle;
        break;
    case FlashSeq::Erase3:
        cart.seq = FlashSeq::Idle;
        if (a == 0xAAA && value == 0x10) {
            std::fill(cart.rom.begin(), cart.rom.end(), uint8_t(0xFF));
            cart.autoselect = false;
            cart.busy_until = at + cart.erase_time_us;
        } else if (value == 0x30) {
            // Sector erase: uniform 64 KiB sectors.
            const uint32_t start = offset & ~(kBankSize - 1);
            const uint32_t end = std::min<uint32_t>(start + kBankSize, uint32_t(cart.rom.size()));
            std::fill(cart.rom.begin() + start, cart.rom.begin() + end, uint8_t(0xFF));
            cart.autoselect = false;
            cart.busy_until = at + cart.erase_time_us * int64_t(kBankSize) / int64_t(cart.rom.size());
        }
        break;
    case FlashSeq::Program:
        break;
    }
}

void Core::read_block(uint32_t address, uint32_t len, int64_t at, uint8_t *dest)
{
    // Only a flash chip that is erasing (DQ6 toggles on every read) or showing its id reads
    // byte by byte; every other run is a copy of the memory behind it.
    const bool bytewise = cart.kind == CartKind::Flash && (cart.busy_until > at || cart.autoselect);
    for_each_run(cart, regs, address, len, [&](const BusTarget &run, uint32_t count) {
        switch (run.region) {
        case Region::None:
            std::memset(dest, 0xFF, count);
            break;
        case Region::Save:
            std::memcpy(dest, cart.sram.data() + run.offset, count);
            break;
        case Region::Rom:
            if (bytewise) {
                for (uint32_t k = 0; k < count; ++k)
                    dest[k] = flash_read(run.offset + k, at, true);
            } else {
                std::memcpy(dest, cart.rom.data() + run.offset, count);
            }
            break;
        }
        dest += count;
    });
}

uint8_t Core::read_bus(uint32_t address, int64_t at, bool side_effects)
{
    const BusTarget target = map_bus(cart, regs, address);
    switch (target.region) {
    case Region::Save: return cart.sram[target.offset];
    case Region::Rom:
        return cart.kind == CartKind::Flash ? flash_read(target.offset, at, side_effects) : cart.rom[target.offset];
    case Region::None: break;
    }
    return 0xFF;
}

void Core::write_block(uint32_t address, const uint8_t *data, uint32_t len, int64_t at)
{
    // Save memory takes a run at once; a flash chip sees every byte (command sequences).
    for_each_run(cart, regs, address, len, [&](const BusTarget &run, uint32_t count) {
        if (run.region == Region::Save) {
            std::memcpy(cart.sram.data() + run.offset, data, count);
        } else if (run.region == Region::Rom && cart.kind == CartKind::Flash) {
            for (uint32_t k = 0; k < count; ++k)
                flash_write(run.offset + k, data[k], at);
        }
        data += count;
    });
}

} // namespace detail

// ---- public face ----------------------------------------------------------------

using detail::core;
using Lock = std::lock_guard<std::mutex>;

EmulatedAdapter &adapter()
{
    static EmulatedAdapter instance;
    core();  // the model exists (in its demo state) as soon as the adapter is first used
    return instance;
}

int64_t virtual_seconds()
{
    Lock lock(core().mu);
    return core().now() / 1000000;
}

void EmulatedAdapter::reset()
{
    Lock lock(core().mu);
    core().reset_locked();
}

void EmulatedAdapter::load_demo()
{
    Lock lock(core().mu);
    core().load_demo_locked();
}

void EmulatedAdapter::replug()
{
    Lock lock(core().mu);
    core().replug_locked();
}

void EmulatedAdapter::advance_clock_us(int64_t us)
{
    std::unique_lock<std::mutex> lock(core().mu);
    core().wait_until(lock, core().now() + std::max<int64_t>(0, us));
}

void EmulatedAdapter::set_line_mode(LineMode mode)
{
    Lock lock(core().mu);
    core().set_mode(mode);
}

LineMode EmulatedAdapter::line_mode() const
{
    Lock lock(core().mu);
    return core().mode;
}

void EmulatedAdapter::configure_line(uint32_t baud, uint8_t bits, uint8_t stop, uint8_t parity, uint8_t latency_ms)
{
    Lock lock(core().mu);
    core().line = detail::LineConfig{baud, bits, stop, parity, latency_ms};
}

void EmulatedAdapter::set_serial(const std::string &serial)
{
    Lock lock(core().mu);
    core().serial = serial;
}

void EmulatedAdapter::set_firmware_version(uint8_t major_bcd, uint8_t minor_bcd)
{
    Lock lock(core().mu);
    core().fw_major = major_bcd;
    core().fw_minor = minor_bcd;
}

void EmulatedAdapter::remove_cartridge()
{
    Lock lock(core().mu);
    core().cart = detail::Cartridge{};
}

void EmulatedAdapter::insert_mask_rom(const std::vector<uint8_t> &rom, uint32_t sram_size)
{
    Lock lock(core().mu);
    detail::Cartridge cart;
    cart.kind = rom.empty() ? detail::CartKind::Empty : detail::CartKind::MaskRom;
    cart.rom = rom;
    cart.sram.assign(sram_size, 0xFF);
    core().cart = std::move(cart);
}

namespace {
void insert_flash_locked(const uint8_t id[4], uint32_t capacity, bool alt_only, int64_t erase_us,
                         uint32_t sram_size)
{
    detail::Cartridge cart;
    cart.kind = detail::CartKind::Flash;
    std::memcpy(cart.id, id, 4);
    cart.alt_program_only = alt_only;
    cart.erase_time_us = erase_us;
    cart.rom.assign(capacity, 0xFF);
    cart.sram.assign(sram_size, 0xFF);
    core().cart = std::move(cart);
}
} // namespace

void EmulatedAdapter::insert_flash(const FlashChipModel &chip, uint32_t sram_size)
{
    Lock lock(core().mu);
    insert_flash_locked(chip.id, chip.capacity, chip.alt_program_only, chip.erase_time_us, sram_size);
}

void EmulatedAdapter::insert_flash_with_id(const uint8_t id[4], uint32_t capacity, uint32_t sram_size)
{
    Lock lock(core().mu);
    if (const FlashChipModel *known = find_flash_chip(id)) {
        insert_flash_locked(id, capacity, known->alt_program_only, known->erase_time_us, sram_size);
        return;
    }
    const int64_t erase_us = std::max<int64_t>(1000000, int64_t(capacity) * detail::kEraseTimePerMiBUs / 0x100000);
    insert_flash_locked(id, capacity, false, erase_us, sram_size);
}

void EmulatedAdapter::load_flash(const std::vector<uint8_t> &image)
{
    Lock lock(core().mu);
    std::vector<uint8_t> &rom = core().cart.rom;
    if (core().cart.kind == detail::CartKind::Empty || rom.empty())
        return;
    // The image's last byte is the chip's last byte, as a program run would place it.
    const std::size_t n = std::min(image.size(), rom.size());
    std::copy(image.end() - std::ptrdiff_t(n), image.end(), rom.end() - std::ptrdiff_t(n));
}

void EmulatedAdapter::load_sram(const std::vector<uint8_t> &bytes)
{
    Lock lock(core().mu);
    std::vector<uint8_t> &sram = core().cart.sram;
    std::copy_n(bytes.begin(), std::min(bytes.size(), sram.size()), sram.begin());
}

Faults &EmulatedAdapter::faults()
{
    // Tests arm faults between operations, never while a worker runs.
    return core().faults;
}

std::vector<FrameRecord> EmulatedAdapter::frame_log() const
{
    Lock lock(core().mu);
    return core().log;
}

void EmulatedAdapter::clear_frame_log()
{
    Lock lock(core().mu);
    core().log.clear();
}

int EmulatedAdapter::refused_frames() const
{
    Lock lock(core().mu);
    return core().refused;
}

int EmulatedAdapter::accepted_frames() const
{
    Lock lock(core().mu);
    return core().accepted;
}

int EmulatedAdapter::sleeping_waiters() const
{
    Lock lock(core().mu);
    return core().sleepers;
}

int EmulatedAdapter::open_handles() const
{
    Lock lock(core().mu);
    return core().open_id != 0 ? 1 : 0;
}

int EmulatedAdapter::device_list_reads() const
{
    Lock lock(core().mu);
    return core().list_reads;
}

uint8_t EmulatedAdapter::bank_register(int index) const
{
    Lock lock(core().mu);
    return core().regs[index & 3];
}

std::vector<uint8_t> EmulatedAdapter::rom_contents() const
{
    Lock lock(core().mu);
    return core().cart.rom;
}

std::vector<uint8_t> EmulatedAdapter::sram_contents() const
{
    Lock lock(core().mu);
    return core().cart.sram;
}

uint8_t EmulatedAdapter::read_bus(uint32_t address) const
{
    Lock lock(core().mu);
    return core().read_bus(address, core().now(), false);
}

int64_t EmulatedAdapter::now_us() const
{
    Lock lock(core().mu);
    return core().now();
}

bool EmulatedAdapter::unplugged() const
{
    Lock lock(core().mu);
    return core().gone();
}

std::size_t EmulatedAdapter::host_write(const uint8_t *data, std::size_t n)
{
    Lock lock(core().mu);
    return core().host_write(data, n);
}

std::size_t EmulatedAdapter::host_read(uint8_t *dest, std::size_t max)
{
    Lock lock(core().mu);
    if (core().gone())
        return 0;
    return core().host_read(dest, max);
}

std::size_t EmulatedAdapter::host_pending() const
{
    Lock lock(core().mu);
    if (core().gone())
        return 0;
    return core().available();
}

} // namespace sim
