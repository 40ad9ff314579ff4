// The adapter's one instance and the states it starts in: after reset(), at process
// start (the demo cartridge), and after a replug.

#include "adapter_core.h"

#include "demo_rom.h"
#include "flash_chip.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace detail {

namespace {
constexpr const char *kDefaultSerial = "QR0A1B2C";
}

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
    other_opens = 0;
    intake_len = 0;
    in_line_free = 0;
    out_line_free = 0;
    fw_free = 0;
    fw_stuck = false;
    packets.clear();
    bytes_scheduled = 0;
    frame_cap = -1;
    is_gone = false;
    unstable_reads = 0;
}

void Core::load_demo_locked()
{
    const uint8_t id[4] = {0x20, 0x20, 0x56, 0x56};
    const FlashChipModel *chip = find_flash_chip(id);
    cart = make_flash_cartridge(chip->id, chip->capacity, chip->alt_program_only, chip->erase_time_us, 0, chip->layout);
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

} // namespace detail
} // namespace sim
