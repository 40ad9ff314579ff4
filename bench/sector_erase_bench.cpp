// program --erase, erasing only the image's sectors against erasing the whole chip, on the
// two emulated 32 Mbit chips (the demo cartridge's, top boot, and the bottom-boot one): the same transfer bodies the
// command line runs (erase, program, read-back), timed end to end. Real time by default;
// --virtual runs the same schedule on the adapter's virtual clock (its seconds are printed,
// not waited for). Usage: quorin_sector_erase_bench [--virtual]
#include "device_key.h"
#include "emulated_adapter.h"
#include "flash_cfi.h"
#include "port_clock.h"
#include "result_codes.h"
#include "sector_erase.h"
#include "sector_program.h"
#include "transfers.h"
#include "usb_port.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kTopBoot[4] = {0x20, 0x20, 0x56, 0x56};
const uint8_t kBottomBoot[4] = {0xC2, 0xC2, 0xA8, 0xA8};

Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = uint8_t(gen() >> 24);
    return out;
}

// A homebrew build: `code` bytes of program at the start, padding, the footer at the end.
Bytes homebrew(std::size_t size, std::size_t code, uint32_t seed)
{
    Bytes img(size, 0xFF);
    const Bytes body = random_bytes(code, seed);
    std::copy(body.begin(), body.end(), img.begin());
    for (std::size_t i = 0; i < 16; ++i)
        img[size - 16 + i] = uint8_t(seed + i);
    return img;
}

struct Case {
    const char *name;
    Bytes previous; // what the chip holds from the last build
    Bytes image;
};

// Seconds of one run: the adapter's clock (virtual) or the wall clock (real time).
double run(const uint8_t *kChipId, const Case &c, bool by_sector, bool virtual_clock, int *erased)
{
    sim::EmulatedAdapter &a = sim::adapter();
    a.reset();
    reset_device_key_for_tests();
    a.set_line_mode(virtual_clock ? sim::LineMode::Virtual : sim::LineMode::RealTime);
    set_port_clock(virtual_clock ? &sim::virtual_seconds : nullptr);
    const sim::FlashChipModel *chip = sim::find_flash_chip(kChipId);
    a.insert_flash(*chip, 0);
    a.load_flash(c.previous);
    forget_flash_geometry(); // each run is a new process of the command line

    const std::string path = "/tmp/quorin_sector_bench.ws";
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(c.image.data(), 1, c.image.size(), out);
    std::fclose(out);
    FILE *file = std::fopen(path.c_str(), "rb");

    USBPortWin port;
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t v0 = a.now_us();
    if (!port.open()) {
        std::fprintf(stderr, "port did not open\n");
        std::exit(1);
    }
    TransferHooks hooks;
    int code = kResultSuccess;
    const uint32_t flash_id = uint32_t(kChipId[0]) | uint32_t(kChipId[1]) << 8 | uint32_t(kChipId[2]) << 16
                              | uint32_t(kChipId[3]) << 24;
    if (by_sector) {
        // What both front ends run for program --erase and the window's sector erase.
        SectorProgramRecord record;
        code = erase_sectors_and_program(&port, file, SectorProgramTarget{chip->capacity, flash_id, false}, true,
                                         hooks, &record);
        *erased = record.erase.erased;
    } else {
        code = erase_flash_chip(&port, hooks);
        *erased = 0;
        if (code == kResultSuccess)
            code = program_flash(&port, file, int32_t(chip->capacity), false, hooks, nullptr, true);
    }
    port.close();
    std::fclose(file);
    std::remove(path.c_str());
    if (code != kResultSuccess) {
        std::fprintf(stderr, "%s: run failed with %d\n", c.name, code);
        std::exit(1);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return virtual_clock ? double(a.now_us() - v0) / 1e6 : wall;
}

} // namespace

int main(int argc, char **argv)
{
    const bool virtual_clock = argc > 1 && std::strcmp(argv[1], "--virtual") == 0;
    const std::size_t k64 = 0x10000, m1 = 0x100000, chip = 0x400000;
    std::vector<Case> cases;
    // The homebrew loop: the chip holds the last build of the same program.
    for (std::size_t code : {std::size_t(4 * 1024), std::size_t(12 * 1024)}) {
        Case c{code == 4096 ? "64 KiB, 4 KiB of code (homebrew loop)" : "64 KiB, 12 KiB of code (homebrew loop)",
               Bytes(chip, 0xFF), homebrew(k64, code, 2)};
        const Bytes last = homebrew(k64, code, 1);
        std::copy(last.begin(), last.end(), c.previous.end() - long(k64));
        cases.push_back(c);
    }
    // Every block of the image holds data, over a chip full of old data.
    cases.push_back({"64 KiB, no padding", random_bytes(chip, 3), random_bytes(k64, 4)});
    cases.push_back({"1 MiB, no padding", random_bytes(chip, 5), random_bytes(m1, 6)});

    std::printf("| Chip (%s) | Image | Whole-chip erase run | Sector erase run | Sectors | Ratio |\n",
                virtual_clock ? "virtual clock" : "real time");
    std::printf("|---|---|---|---|---|---|\n");
    for (const uint8_t *id : {kTopBoot, kBottomBoot}) {
        for (const Case &c : cases) {
            int erased = 0, none = 0;
            const double whole = run(id, c, false, virtual_clock, &none);
            const double sectors = run(id, c, true, virtual_clock, &erased);
            std::printf("| %s | %s | %.1f s | %.1f s | %d | %.1f %% |\n", sim::find_flash_chip(id)->name, c.name, whole,
                        sectors, erased, 100.0 * sectors / whole);
            std::fflush(stdout);
        }
    }
    set_port_clock(nullptr);
    return 0;
}
