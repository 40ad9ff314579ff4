// The public face of the emulated adapter (emulated_adapter.h): each call takes the lock
// and hands over to the Core (adapter_core.h), whose members live by concern in
// firmware.cpp, line_model.cpp, cart_bus.cpp, flash_chip.cpp and faults.cpp.

#include "emulated_adapter.h"

#include "adapter_core.h"
#include "flash_chip.h"

#include <algorithm>

namespace sim {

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

void EmulatedAdapter::insert_flash(const FlashChipModel &chip, uint32_t sram_size)
{
    Lock lock(core().mu);
    core().cart = detail::make_flash_cartridge(chip.id, chip.capacity, chip.alt_program_only, chip.erase_time_us,
                                               sram_size, chip.layout);
}

void EmulatedAdapter::insert_flash_with_id(const uint8_t id[4], uint32_t capacity, uint32_t sram_size)
{
    Lock lock(core().mu);
    // A known id keeps its chip's behaviour at any capacity; its sector layout only at its own.
    if (const FlashChipModel *known = find_flash_chip(id)) {
        core().cart = detail::make_flash_cartridge(id, capacity, known->alt_program_only, known->erase_time_us, sram_size,
                                                   capacity == known->capacity ? known->layout : nullptr);
        return;
    }
    core().cart = detail::make_flash_cartridge(id, capacity, false, detail::unknown_chip_erase_time_us(capacity), sram_size);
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

int EmulatedAdapter::other_device_opens() const
{
    Lock lock(core().mu);
    return core().other_opens;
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
