#ifndef QUORIN_SIM_EMULATED_ADAPTER_H
#define QUORIN_SIM_EMULATED_ADAPTER_H

// The emulated adapter: firmware + cartridge as the console bus sees it, behind
// the D2XX-shaped layer (sim/d2xx_sim.cpp). Plain C++, no Qt.
//
// One process-wide instance, sim::adapter(), serves the FT_* functions. Tests
// configure it between operations (never while a worker runs) and inspect it after.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// How time passes for the line, the read timeouts and the erase. Both modes follow the
// same schedule (10 us per byte each way, 62-byte USB packets, latency timer for a
// trailing partial packet; written out in line_model.h).
enum class LineMode {
    Virtual,  // every wait is a jump of a virtual clock: no wall time spent
    RealTime  // 1,000,000 baud 8N1 and a 2 ms latency timer, waited for real
};

// A run of sectors of one size, in address order.
struct FlashSectorRun {
    uint32_t size;  // bytes
    uint32_t count;
};

// A chip's sectors and erase times as its datasheet gives them. The chip answers the
// CFI query from this, and a sector erase takes the typical time.
struct FlashLayout {
    FlashSectorRun runs[4];   // low addresses first
    int run_count;
    uint8_t boot_flag;        // CFI boot-sector flag: 2 bottom, 3 top
    // The query lists the regions small sectors first, as on a bottom-boot part, although
    // they sit at the top (as many AMD-style top-boot chips do); the boot flag tells.
    bool query_lists_bottom_first;
    int64_t sector_erase_typ_us;
    int64_t sector_erase_max_us;
    int64_t chip_erase_max_us;
};

// A flash chip the emulated cartridge can carry (one per row of the flash model table).
struct FlashChipModel {
    const char *name;
    uint8_t id[4];            // autoselect bytes at 0..3 (each id byte shown twice)
    uint32_t capacity;        // bytes
    bool alt_program_only;    // programmable only by command 138 (136 leaves it unchanged)
    int64_t erase_time_us;    // chip-erase duration
    const FlashLayout *layout; // sectors and CFI; nullptr: no CFI, uniform 64 KiB sectors
};
extern const FlashChipModel kFlashChips[];
extern const int kFlashChipCount;
const FlashChipModel *find_flash_chip(const uint8_t id[4]);

// Faults a test can arm. Counts are 1-based: "after the k-th frame" means the
// k-th accepted frame is handled and then the adapter is gone.
struct Faults {
    bool no_adapter = false;             // FT_Open fails, the device list is empty
    bool refuse_open = false;            // listed, but FT_Open fails (no permission, held elsewhere)
    int fail_config_call = 0;            // 1 baud, 2 latency, 3 data characteristics, 4 timeouts
    bool device_list_unreadable = false; // FT_GetDeviceInfoList fails
    int64_t unplug_after_bytes = -1;     // adapter gone after sending this many bytes to the host
    int unplug_after_frames = -1;        // adapter gone after this many accepted frames
    int drop_ack_at_frame = -1;          // the ack (or erase-done byte) of this frame is never sent
    int short_reply_at_frame = -1;       // this frame's data reply is cut in half
    int late_byte_at_frame = -1;         // this frame's reply comes late_delay_us after it is due
    int64_t late_delay_us = 2500000;
    int corrupt_reply_at_frame = -1;     // this frame's reply has its first byte flipped (xor 0xFF)
    // Adapter and cartridge lose power for a moment as this frame arrives (a loose contact):
    // the frame is lost unanswered, the bank registers are back at their power-on 0xFF and
    // a flash chip's command sequence starts over.
    int brownout_at_frame = -1;
    // This byte of save memory (offset into it) reads differently every time it is read, as
    // with a data line left floating; the memory itself keeps its value.
    int64_t unstable_save_offset = -1;
    bool endless_erase = false;          // command 135 never reports completion
    bool endless_sector_erase = false;   // a sector erase started by the command sequence never ends
    bool sector_erase_leaves_data = false; // a sector erase ends at once and leaves the sector as it was (protected)
    bool no_cfi = false;                 // the chip ignores the CFI query: program --erase erases the whole chip
    bool erase_keeps_last_byte = false;  // a worn chip: the erase leaves the array's last byte as it was
    int flip_data_at_frame = -1;         // this ROM or save read gives its first byte xor 0x01, silently
    // Other FT232R devices (serial cables and the like, by serial; "" for one without),
    // listed before the adapter. They are not the adapter: every attempt to open one is
    // counted (other_device_opens) and refused, so nothing can be written into them.
    std::vector<std::string> other_ft232r;
    // Called as each frame is accepted, before it is answered: a test does something at a
    // chosen point of a run (a second program writing a file, a signal, this frame's reply
    // corrupted by setting corrupt_reply_at_frame to `frame_no`). Must not call the adapter.
    std::function<void(int frame_no, uint8_t command, Faults &faults)> on_frame;
};

struct FrameRecord {
    uint8_t command = 0;
    uint32_t address = 0;
    uint32_t length = 0;
    std::array<uint8_t, 128> data{};     // as received (masked blocks still masked)
};

class EmulatedAdapter
{
public:
    // Back to a fresh state: no cartridge, virtual clock at 0, Virtual mode, no faults,
    // logs cleared, serial "QR0A1B2C", firmware 01.23, bank registers 0xFF.
    void reset();

    // --- configuration -----------------------------------------------------
    void set_line_mode(LineMode mode);
    void set_serial(const std::string &serial);
    void set_firmware_version(uint8_t major_bcd, uint8_t minor_bcd); // reply bytes 10 and 11
    void remove_cartridge();                                         // empty slot: reads 0xFF
    // Mask ROM: `rom` size a power-of-two number of 64 KiB banks; save of `sram_size` bytes (0 none).
    void insert_mask_rom(const std::vector<uint8_t> &rom, uint32_t sram_size);
    // Flash cartridge of the given chip, erased (all 0xFF), with `sram_size` bytes of save memory.
    void insert_flash(const FlashChipModel &chip, uint32_t sram_size);
    // Flash cartridge with an arbitrary id (for the "unknown chip" paths).
    void insert_flash_with_id(const uint8_t id[4], uint32_t capacity, uint32_t sram_size);
    // Writes bytes straight into the flash array / save memory (test set-up, no protocol).
    void load_flash(const std::vector<uint8_t> &image);  // placed at the top of the bank space
    void load_sram(const std::vector<uint8_t> &bytes);
    Faults &faults();
    // Back to the state the process starts in: RealTime line, the 32 Mbit flash cartridge
    // (20 20 56 56) holding the demo ROM at the top, 32 KiB of patterned SRAM.
    void load_demo();
    // The adapter comes back after an unplug fault (faults cleared, fresh device).
    void replug();
    // Lets adapter time pass: a jump in Virtual mode, a sleep in RealTime mode.
    void advance_clock_us(int64_t us);
    // Line settings as FT_Set* leave them, for users of host_write/host_read that bypass
    // the D2XX functions. Frames are refused unless the line is 1,000,000 baud 8N1.
    void configure_line(uint32_t baud, uint8_t bits, uint8_t stop, uint8_t parity, uint8_t latency_ms);

    // --- observation -------------------------------------------------------
    std::vector<FrameRecord> frame_log() const;
    void clear_frame_log();
    int refused_frames() const;
    int open_handles() const;
    // Threads sleeping out a RealTime wait right now.
    int sleeping_waiters() const;
    int device_list_reads() const;
    // Attempts to open one of Faults::other_ft232r.
    int other_device_opens() const;
    uint8_t bank_register(int index) const;   // 0..3 for 0xC0 .. 0xC3
    std::vector<uint8_t> rom_contents() const;  // ROM or flash array, file order
    std::vector<uint8_t> sram_contents() const;
    uint8_t read_bus(uint32_t address) const;   // what the console bus shows now
    int64_t now_us() const;                     // the adapter's clock
    bool unplugged() const;
    LineMode line_mode() const;
    // Frames accepted since reset() (the numbering the per-frame faults use; not cleared
    // by clear_frame_log).
    int accepted_frames() const;

    // --- byte-level line beneath the D2XX functions (USB-level fake, fuzzers) ---
    // Bytes from the host into the firmware's frame intake; returns how many were taken
    // (fewer once unplugged).
    std::size_t host_write(const uint8_t *data, std::size_t n);
    // Bytes that have reached the host side by the adapter's clock now; removes them.
    std::size_t host_read(uint8_t *dest, std::size_t max);
    std::size_t host_pending() const;
};

EmulatedAdapter &adapter();

// Seconds of the adapter's clock: install with set_port_clock() in tests.
int64_t virtual_seconds();

} // namespace sim

#endif
