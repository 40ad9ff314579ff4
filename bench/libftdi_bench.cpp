// Benchmark of the libftdi backend over the USB-level fake FT232R (tests/libftdi/fake_libusb.cpp):
// the real libftdi and our D2XX layer on it, driven by the real transfer bodies through the port,
// everything on the emulated adapter's virtual clock.
//
//   * Flash program and save write: virtual time per 128-byte block against the line minimum
//     (request, programming, acknowledgement byte, latency timer; worked out from the frame log).
//   * ROM dump in instant mode: wall-clock throughput, and virtual time against the minimum.
//   * CPU per MiB of the backend itself: thread CPU time inside the D2XX calls (wrapped at link
//     time) less the time spent inside the fake's libusb functions (the fake chip and the
//     emulated adapter behind it), per MiB moved.
//
// Prints one Markdown table. No arguments.
#include "fake_libusb.h"

#include "cart_profile.h"
#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "line_minimum.h"
#include "frame.h"
#include "port_clock.h"
#include "result_codes.h"
#include "transfers.h"
#include "usb_port.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Applied to the flash and save writes; the dump row shows "-" instead. With a minimum of 2.000 s,
// a run of up to 2.040 s meets it.
constexpr double kBlockTarget = 1.02;  // per-block time within 2 % of the line minimum
constexpr double kMiB = 1024.0 * 1024.0;

// Sum over the wrapped D2XX calls since run() last set it to zero. It is a plain integer without a
// lock, so those calls have to come from one thread at a time.
int64_t g_driver_cpu_ns = 0;

int64_t thread_cpu_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t wall_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Adds the calling thread's CPU time between construction and destruction to g_driver_cpu_ns. Two
// guards alive at once would count the shared time twice.
class DriverCall
{
public:
    DriverCall() : start_(thread_cpu_ns()) {}
    ~DriverCall() { g_driver_cpu_ns += thread_cpu_ns() - start_; }

private:
    int64_t start_;
};

// Millisecond view of the adapter's clock, in the form the now_ms hook takes. The division drops
// the fraction, so 2999 us reads as 2 ms.
int64_t adapter_ms()
{
    return sim::adapter().now_us() / 1000;
}

// Keeps the top byte of each 32-bit draw. A fixed seed gives the same bytes on each run, since the
// standard defines the mt19937 sequence.
Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = uint8_t(gen() >> 24);
    return out;
}



enum class Kind { Program, SaveWrite, Dump };

struct Run {
    const char *name;
    Kind kind;
    std::size_t size;
};
const Run kRuns[] = {
    {"Flash program, random data", Kind::Program, 512 * 1024},
    {"Save write", Kind::SaveWrite, 512 * 1024},
    {"ROM dump (instant)", Kind::Dump, 16 * 1024 * 1024},
};

// The defaults describe a failed transfer, so run() can return early with an untouched Result and
// main() still counts it as wrong.
struct Result {
    int rc = kResultFailure;
    bool exact = false;
    int64_t virtual_us = 0;
    int64_t minimum_us = 0;
    int frames = 0;
    double wall_s = 0;
    double driver_cpu_ms = 0;
    double fake_cpu_ms = 0;
};

Result run(const Run &r)
{
    // Start from reset state, so that a run does not depend on the one before it. The fake USB
    // device and the adapter get the same serial.
    sim::adapter().reset();
    fakeusb::reset("QF7T2K9A");
    sim::adapter().set_serial("QF7T2K9A");
    reset_device_key_for_tests();
    const Bytes data = random_bytes(r.size, 31);
    FILE *file = std::tmpfile();
    Result out;
    if (!file)
        return out;
    CartProfile profile;
    if (r.kind == Kind::Dump) {
        sim::adapter().insert_mask_rom(data, 0);
        profile.rom_size = int32_t(r.size);
    } else if (r.kind == Kind::SaveWrite) {
        // The ROM is a 64 KiB filler of zeros; what the run needs from this cartridge is save
        // memory of exactly the size of the data.
        sim::adapter().insert_mask_rom(Bytes(0x10000, 0), uint32_t(r.size));
        std::fwrite(data.data(), 1, data.size(), file);
        profile.save_size = int32_t(r.size);
        profile.save_type = kSaveSram;
    } else {
        // The capacity handed to program_flash below is read from this same table entry, so the
        // two indices have to change together.
        sim::adapter().insert_flash(sim::kFlashChips[2], 0);
        std::fwrite(data.data(), 1, data.size(), file);
    }
    // C requires a flush or a reposition between writing a stream and reading it. The transfer
    // then starts at byte 0.
    std::fflush(file);
    std::rewind(file);

    USBPortWin port;
    if (!port.open()) {
        std::fclose(file);
        return out;
    }
    // Cleared after open(), so that the log, and the minimum worked out from it, covers the
    // transfer alone. The starting clock values are read after this for the same reason.
    sim::adapter().clear_frame_log();
    std::vector<uint8_t> buffer(kBankSize);
    const int64_t v0 = sim::adapter().now_us();
    const int64_t w0 = wall_ns();
    const int64_t fake0 = fakeusb::own_cpu_ns();
    g_driver_cpu_ns = 0;
    switch (r.kind) {
    case Kind::Program:
        out.rc = program_flash(&port, file, int32_t(sim::kFlashChips[2].capacity), false, TransferHooks());
        break;
    case Kind::SaveWrite: out.rc = write_save(&port, file, profile, TransferHooks()); break;
    case Kind::Dump: out.rc = dump_rom(&port, file, profile, buffer.data(), TransferHooks()); break;
    }
    // The clocks are read before the frame log is copied and the data compared, which keeps that
    // work out of the figures.
    out.wall_s = double(wall_ns() - w0) * 1e-9;
    out.virtual_us = sim::adapter().now_us() - v0;
    out.driver_cpu_ms = double(g_driver_cpu_ns) * 1e-6;
    out.fake_cpu_ms = double(fakeusb::own_cpu_ns() - fake0) * 1e-6;
    const std::vector<sim::FrameRecord> log = sim::adapter().frame_log();
    out.frames = int(log.size());
    out.minimum_us = bench::line_minimum_us(log);
    port.close();

    if (r.kind == Kind::Dump) {
        Bytes got(r.size);
        std::rewind(file);
        out.exact = std::fread(got.data(), 1, got.size(), file) == got.size()
                    && got == sim::adapter().rom_contents();
    } else if (r.kind == Kind::SaveWrite) {
        const Bytes sram = sim::adapter().sram_contents();
        out.exact = sram.size() == data.size();
        // Compares through the bank mapping. For 512 KiB (8 banks) file byte 0 belongs to bank 63
        // - 8 = 55, which wraps to 55 mod 8 = 7, so it is expected at offset 458752.
        for (std::size_t i = 0; out.exact && i < data.size(); ++i)
            out.exact = sram[bench::save_offset(i, data.size())] == data[i];
    } else {
        const Bytes flash = sim::adapter().rom_contents();
        // The image is expected at the very end of the flash, whatever the chip's capacity, so the
        // chip must hold at least data.size() bytes.
        out.exact = std::equal(data.begin(), data.end(), flash.end() - std::ptrdiff_t(data.size()));
    }
    std::fclose(file);
    return out;
}

} // namespace

extern "C" {
// With the linker's --wrap option a call to FT_Read lands in __wrap_FT_Read, and __real_FT_Read
// names the original function. The option matches exact symbol names, hence the C linkage.
FT_STATUS __real_FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read);
FT_STATUS __real_FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written);
FT_STATUS __real_FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue);
FT_STATUS __real_FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events);
FT_STATUS __wrap_FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read);
FT_STATUS __wrap_FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written);
FT_STATUS __wrap_FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue);
FT_STATUS __wrap_FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events);

FT_STATUS __wrap_FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    // The guard is destroyed after the return value has been computed, so the whole real call
    // falls inside the measured span.
    DriverCall call;
    return __real_FT_Read(h, buf, toRead, read);
}

FT_STATUS __wrap_FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    DriverCall call;
    return __real_FT_Write(h, buf, toWrite, written);
}

FT_STATUS __wrap_FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    DriverCall call;
    return __real_FT_GetQueueStatus(h, rxQueue);
}

FT_STATUS __wrap_FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events)
{
    DriverCall call;
    return __real_FT_GetStatus(h, rxQueue, txQueue, events);
}
} // extern "C"

int main()
{
    // Both clocks are set before the first run opens a port, so that the port's and the backend's
    // time come from the adapter.
    set_port_clock(&sim::virtual_seconds);
    d2xx_libftdi::ftdi_ops().now_ms = adapter_ms;
    d2xx_libftdi::ftdi_ops().rx_event_thread = false;  // the fake calls the transfers back on its clock
    std::printf("| Transfer | Size | Result | Frames | Virtual s / line minimum s | Per frame: virtual / minimum ms "
                "| Wall s (MiB/s) | Backend CPU ms per MiB (D2XX calls / fake inside them) | Target |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const Run &r : kRuns) {
        const Result s = run(r);
        const double mib = double(r.size) / kMiB;
        // A run that ended before its transfer has a minimum of 0; the ratio then stays 0 instead
        // of dividing by it.
        const double ratio = s.minimum_us > 0 ? double(s.virtual_us) / double(s.minimum_us) : 0.0;
        // The fake runs inside the D2XX calls, so its share is taken out. 50 ms in the calls with
        // 20 ms in the fake leaves 30 ms, or 60 ms per MiB for a 0.5 MiB transfer.
        const double backend_ms = s.driver_cpu_ms - s.fake_cpu_ms;
        std::string target;
        // Checked before the ratio, so that a failed or inexact transfer cannot count as having
        // met its time target.
        if (s.rc != kResultSuccess || !s.exact) {
            target = "TRANSFER WRONG";
            ++failures;
        } else if (r.kind == Kind::Dump) {
            target = "-";
        } else {
            target = ratio <= kBlockTarget ? "met (<= 2 %)" : "MISSED (> 2 %)";
            failures += ratio <= kBlockTarget ? 0 : 1;
        }
        std::printf("| %s | %.1f MiB | %s%s | %d | %.3f / %.3f (%+.2f %%) | %.3f / %.3f | %.2f (%.0f) "
                    "| %.1f (%.1f / %.1f) | %s |\n",
                    r.name, mib, s.rc == kResultSuccess ? "success" : "error", s.exact ? ", byte-exact" : "",
                    s.frames, double(s.virtual_us) * 1e-6, double(s.minimum_us) * 1e-6, (ratio - 1.0) * 100.0,
                    s.frames ? double(s.virtual_us) / 1000.0 / s.frames : 0.0,
                    s.frames ? double(s.minimum_us) / 1000.0 / s.frames : 0.0, s.wall_s,
                    s.wall_s > 0 ? mib / s.wall_s : 0.0, backend_ms / mib, s.driver_cpu_ms / mib,
                    s.fake_cpu_ms / mib, target.c_str());
    }
    // A wrong transfer or a missed block target makes the exit status 1.
    return failures == 0 ? 0 : 1;
}
