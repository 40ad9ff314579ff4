#ifndef QUORIN_SIM_ADAPTER_CORE_H
#define QUORIN_SIM_ADAPTER_CORE_H

// Inside of the emulated adapter, shared by the public face (emulated_adapter.cpp)
// and the D2XX functions (d2xx_sim.cpp). Not for tests: they use emulated_adapter.h.
//
// Line model (what a benchmark in RealTime mode is compared with):
//   * Host -> adapter: the bytes of one FT_Write go onto the line back to back, 10 us per
//     byte (1,000,000 baud, 8N1 = 10 bit times), starting when the line is free. A frame is
//     handled when its last byte has arrived and the firmware is not busy (erase, programming).
//   * Adapter -> host: reply bytes leave the adapter back to back, 10 us per byte, starting
//     when the reply is ready and the line is free. The FTDI chip forwards them in USB
//     packets of 62 payload bytes: a full packet reaches the host as soon as its 62nd byte
//     is in; a partial one when the latency timer (2 ms as the port sets it, 16 ms after
//     FT_Open) fires after its last byte, unless more bytes join it before then.
//   * Firmware work: reads and register writes take no time of their own; programming a
//     block takes 10 us per byte; a chip erase takes the chip's erase time.
//   So a 64 KiB read costs 1.4 ms (request) + 655.36 ms (65536 bytes) + 2 ms (the trailing
//   partial packet: 65536 = 1057 * 62 + 2) ~= 659 ms.
// Virtual mode uses the same schedule; only the waiting is a jump of the clock.

#include "emulated_adapter.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace sim {
namespace detail {

constexpr int64_t kByteTimeUs = 10;
constexpr std::size_t kUsbPayloadBytes = 62;
constexpr int64_t kProgramTimePerByteUs = 10;
constexpr uint32_t kRequiredBaud = 1000000;
constexpr uint8_t kDefaultLatencyMs = 16;  // an FTDI chip's latency timer after it is opened
constexpr uint32_t kPowerOnBaud = 9600;
constexpr int64_t kNever = INT64_MAX;

enum class CartKind { Empty, MaskRom, Flash };

// Where the NOR chip is in its command sequence.
enum class FlashSeq { Idle, Unlock1, Unlock2, Program, Erase1, Erase2, Erase3 };

struct Cartridge {
    CartKind kind = CartKind::Empty;
    std::vector<uint8_t> rom;   // mask ROM image or the flash array, file order
    std::vector<uint8_t> sram;  // save memory; empty when there is none
    // Flash chip only.
    uint8_t id[4] = {};
    bool alt_program_only = false;
    int64_t erase_time_us = 0;
    bool autoselect = false;    // reads show the id bytes
    FlashSeq seq = FlashSeq::Idle;
    int64_t busy_until = 0;     // an erase started through the command sequence
    bool toggle = false;        // DQ6 while busy
};

// One USB packet on its way to the host (no allocation: a 16 MiB dump makes 270,000 of them).
struct Packet {
    uint8_t b[kUsbPayloadBytes];
    uint32_t n = 0;             // payload bytes
    uint32_t taken = 0;         // of them read by the host
    int64_t end_total = 0;      // bytes_scheduled through the end of this packet
    int64_t last_wire_us = 0;   // when its last byte left the line
    int64_t avail_us = 0;       // when it reaches the host
    bool closed = false;        // full, or its latency timer has fired
};

// The packets in flight, oldest first, in one reused array: a read of many packets is a
// binary search (avail_us and end_total only grow from front to back), and a steady stream
// of replies allocates nothing once the array has grown to the longest reply.
class PacketQueue
{
public:
    using const_iterator = std::vector<Packet>::const_iterator;

    bool empty() const { return head_ == items_.size(); }
    Packet &front() { return items_[head_]; }
    const Packet &front() const { return items_[head_]; }
    Packet &back() { return items_.back(); }
    const Packet &back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin() + std::ptrdiff_t(head_); }
    const_iterator end() const { return items_.end(); }

    void pop_front()
    {
        if (++head_ == items_.size())
            clear();
    }
    // A fresh packet at the back. Moves the live packets down first once the read ones
    // outnumber them, so that each packet is moved at most once on average.
    Packet &push_back()
    {
        if (head_ > 0 && head_ >= items_.size() - head_) {
            items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        items_.emplace_back();
        return items_.back();
    }
    void clear()
    {
        items_.clear();
        head_ = 0;
    }

private:
    std::vector<Packet> items_;
    std::size_t head_ = 0;
};

struct LineConfig {
    uint32_t baud = kPowerOnBaud;
    uint8_t bits = 8;
    uint8_t stop = 0;
    uint8_t parity = 0;
    uint8_t latency_ms = kDefaultLatencyMs;
};

class Core
{
public:
    Core();

    // Guards every member below. Never held while sleeping.
    std::mutex mu;

    // ---- all of the following expect `mu` held ----
    void reset_locked();
    void load_demo_locked();
    void replug_locked();

    int64_t now() const;
    // Lets time pass up to `t`: a jump in Virtual mode, a sleep without the lock in RealTime.
    void wait_until(std::unique_lock<std::mutex> &lock, int64_t t);
    void set_mode(LineMode mode);

    // Evaluates the unplug faults at the current time; true when the adapter is gone.
    bool gone();
    bool present() { return !faults.no_adapter && !gone(); }

    // Host side of the line.
    std::size_t host_write(const uint8_t *data, std::size_t n);
    std::size_t host_read(uint8_t *dest, std::size_t max);
    std::size_t available() const;
    // When the byte that would make `wanted` bytes available reaches the host (or the last
    // scheduled byte when fewer are scheduled); kNever when nothing is scheduled.
    int64_t availability_of(std::size_t wanted) const;
    void purge_rx();

    // Cartridge bus, at adapter time `at` (a frame is handled at its own time, which in
    // RealTime mode lies a little ahead of the clock).
    uint8_t read_bus(uint32_t address, int64_t at, bool side_effects);
    void write_block(uint32_t address, const uint8_t *data, uint32_t len, int64_t at);

    // Handles: at most one open at a time, ids never reused.
    uint64_t open_id = 0;
    uint64_t next_id = 0x5100;
    uint32_t read_timeout_ms = 0;

    LineMode mode = LineMode::Virtual;
    int64_t virtual_now = 0;
    int64_t real_base = 0;   // steady clock (us) at adapter time 0, RealTime mode

    Faults faults;
    std::string serial;
    uint8_t fw_major = 0x01, fw_minor = 0x23;
    uint8_t regs[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    Cartridge cart;
    LineConfig line;

    std::vector<FrameRecord> log;
    int refused = 0;
    int accepted = 0;
    int list_reads = 0;
    int sleepers = 0;  // RealTime waits in progress (each sleeps without `mu`)

private:
    void handle_frame(const uint8_t *f, int64_t arrival);
    // `bytes` is the reply as the firmware means it; the armed faults may change it in place.
    void reply(int frame_no, bool is_ack, uint8_t *bytes, std::size_t n, int64_t ready);
    void send(const uint8_t *bytes, std::size_t n, int64_t ready);
    // Byte i of `bytes` leaves the line at start + (i + 1) byte times.
    void push_wire_bytes(const uint8_t *bytes, std::size_t n, int64_t start);
    // Bytes the host has read or a purge has dropped since reset (known from the front packet).
    int64_t consumed() const;
    int64_t unplug_cap() const;

    // A block read of `len` bus bytes from `address` into `dest`.
    void read_block(uint32_t address, uint32_t len, int64_t at, uint8_t *dest);

    uint8_t flash_read(uint32_t offset, int64_t at, bool side_effects);
    void flash_write(uint32_t offset, uint8_t value, int64_t at);

    uint8_t intake[140] = {};
    std::size_t intake_len = 0;
    int64_t in_line_free = 0;
    int64_t out_line_free = 0;
    int64_t fw_free = 0;
    bool fw_stuck = false;
    PacketQueue packets;
    int64_t bytes_scheduled = 0;   // pushed into packets since reset (a purge does not undo it)
    std::vector<uint8_t> reply_buf;  // block-read replies, reused frame after frame
    int64_t frame_cap = -1;    // unplug once this many bytes have gone out (unplug_after_frames)
    bool is_gone = false;
};

Core &core();

} // namespace detail
} // namespace sim

#endif
