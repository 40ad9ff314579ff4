#ifndef QUORIN_SIM_ADAPTER_CORE_H
#define QUORIN_SIM_ADAPTER_CORE_H

// Inside of the emulated adapter, shared by the public face (emulated_adapter.cpp)
// and the D2XX functions (d2xx_sim.cpp). Not for tests: they use emulated_adapter.h.
//
// One class holds the adapter's state; its members are defined by concern:
//   adapter_core.cpp  the one instance, reset, the demo state, replug
//   line_model.cpp    the clock, the line in both directions, USB packets (line_model.h)
//   firmware.cpp      frame intake and the commands
//   cart_bus.cpp      the cartridge bus: bank registers, ROM and save memory
//   flash_chip.cpp    the NOR chip behind the bus (free functions on Cartridge)
//   faults.cpp        the armed faults: unplugging and the replies they spoil

#include "cartridge.h"
#include "emulated_adapter.h"
#include "line_model.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace sim {
namespace detail {

class Core
{
public:
    Core();

    // Guards every member below. Never held while sleeping.
    std::mutex mu;

    // ---- all of the following expect `mu` held ----

    // adapter_core.cpp
    void reset_locked();
    void load_demo_locked();
    void replug_locked();

    // line_model.cpp
    int64_t now() const;
    // Lets time pass up to `t`: a jump in Virtual mode, a sleep without the lock in RealTime.
    void wait_until(std::unique_lock<std::mutex> &lock, int64_t t);
    void set_mode(LineMode mode);
    // Host side of the line.
    std::size_t host_read(uint8_t *dest, std::size_t max);
    std::size_t available() const;
    // When the byte that would make `wanted` bytes available reaches the host (or the last
    // scheduled byte when fewer are scheduled); kNever when nothing is scheduled.
    int64_t availability_of(std::size_t wanted) const;
    void purge_rx();

    // firmware.cpp: bytes from the host into the frame intake.
    std::size_t host_write(const uint8_t *data, std::size_t n);

    // faults.cpp: evaluates the unplug faults at the current time; true when the adapter is gone.
    bool gone();
    // faults.cpp: a save-memory read of `count` bytes from `offset` into `dest`, as the armed
    // faults let it arrive.
    void spoil_save_read(uint32_t offset, uint8_t *dest, uint32_t count);
    bool present() { return !faults.no_adapter && !gone(); }

    // cart_bus.cpp, at adapter time `at` (a frame is handled at its own time, which in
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
    int other_opens = 0;  // attempts to open one of faults.other_ft232r
    int sleepers = 0;  // RealTime waits in progress (each sleeps without `mu`)

private:
    // firmware.cpp
    void handle_frame(const uint8_t *f, int64_t arrival);
    void reply_device_info(int frame_no, int64_t t);

    // line_model.cpp
    void send(const uint8_t *bytes, std::size_t n, int64_t ready);
    // Byte i of `bytes` leaves the line at start + (i + 1) byte times.
    void push_wire_bytes(const uint8_t *bytes, std::size_t n, int64_t start);
    // Bytes the host has read or a purge has dropped since reset (known from the front packet).
    int64_t consumed() const;

    // faults.cpp
    // `bytes` is the reply as the firmware means it; the armed faults may change it in place.
    void reply(int frame_no, bool is_ack, uint8_t *bytes, std::size_t n, int64_t ready);
    int64_t unplug_cap() const;
    // Called once a frame is handled (or swallowed by a stuck firmware).
    void after_frame(int frame_no);
    // True when power is lost as frame `frame_no` arrives; the frame is then not handled.
    bool brownout(int frame_no);

    // cart_bus.cpp
    // A block read of `len` bus bytes from `address` into `dest`.
    void read_block(uint32_t address, uint32_t len, int64_t at, uint8_t *dest);
    // Programs an unmasked block into the flash array; programming only clears bits.
    void program_block(uint32_t address, const uint8_t *block, uint32_t len);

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
    uint8_t unstable_reads = 0; // reads of the unstable save byte so far (its noise)
    bool is_gone = false;
};

Core &core();

} // namespace detail
} // namespace sim

#endif
