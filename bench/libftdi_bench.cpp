// Benchmark of the libftdi backend over the USB-level fake FT232R (tests/libftdi/fake_libusb.cpp):
// the real libftdi and our D2XX layer on it, driven by the real transfer bodies through the port.
// Every figure with the backend's receive thread on, as shipped, and off beside it.
//
// On the emulated adapter's virtual clock (this file):
//   * Flash program and save write: virtual time per 128-byte block against the line minimum
//     (request, programming, acknowledgement byte, latency timer; worked out from the frame log).
//   * ROM dump in instant mode: wall-clock throughput, and virtual time against the minimum.
//   * CPU per MiB of the backend itself: thread CPU time inside the D2XX calls (wrapped at link
//     time) less the time spent inside the fake's libusb functions (the fake chip and the
//     emulated adapter behind it), plus the receive callbacks wherever they ran, per MiB moved.
// On the wall clock, over a real-time FT232R (libftdi_bench_realtime.cpp): a guarded program
// block and a bank read against their line minimum, the reply latency, CPU per MiB, an idle
// port's CPU and wake-ups, a waiting reader's wake-ups, and an open whose submission fails.
//
// Prints Markdown tables. No arguments.
#include "fake_libusb.h"
#include "libftdi_bench.h"
#include "usb_fixture.h"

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

using libftdibench::thread_cpu_ns;
using libftdibench::wall_ns;

int64_t g_driver_cpu_ns = 0;
bool g_collect_latency = false;
std::vector<double> g_latency_us;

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

using usbtest::random_bytes;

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

Result run(const Run &r, bool threaded)
{
    sim::adapter().reset();
    fakeusb::reset("QF7T2K9A");
    sim::adapter().set_serial("QF7T2K9A");
    reset_device_key_for_tests();
    d2xx_libftdi::restore_ftdi_ops();
    usbtest::use_event_thread(threaded);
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
        sim::adapter().insert_mask_rom(Bytes(0x10000, 0), uint32_t(r.size));
        std::fwrite(data.data(), 1, data.size(), file);
        profile.save_size = int32_t(r.size);
        profile.save_type = kSaveSram;
    } else {
        sim::adapter().insert_flash(sim::kFlashChips[2], 0);
        std::fwrite(data.data(), 1, data.size(), file);
    }
    std::fflush(file);
    std::rewind(file);

    USBPortWin port;
    if (!port.open()) {
        std::fclose(file);
        return out;
    }
    sim::adapter().clear_frame_log();
    std::vector<uint8_t> buffer(kBankSize);
    const int64_t v0 = sim::adapter().now_us();
    const int64_t w0 = wall_ns();
    const int64_t fake0 = fakeusb::own_cpu_ns_this_thread();
    const int64_t callbacks0 = fakeusb::callback_cpu_total_ns();
    g_driver_cpu_ns = 0;
    switch (r.kind) {
    case Kind::Program:
        out.rc = program_flash(&port, file, int32_t(sim::kFlashChips[2].capacity), false, TransferHooks());
        break;
    case Kind::SaveWrite: out.rc = write_save(&port, file, profile, TransferHooks()); break;
    case Kind::Dump: out.rc = dump_rom(&port, file, profile, buffer.data(), TransferHooks()); break;
    }
    out.wall_s = double(wall_ns() - w0) * 1e-9;
    out.virtual_us = sim::adapter().now_us() - v0;
    out.driver_cpu_ms = double(g_driver_cpu_ns) * 1e-6;
    out.fake_cpu_ms = double(fakeusb::own_cpu_ns_this_thread() - fake0) * 1e-6;
    // With the thread on the callbacks run on it, outside the D2XX calls; off, inside them.
    if (threaded)
        out.driver_cpu_ms += double(fakeusb::callback_cpu_total_ns() - callbacks0) * 1e-6;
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
        for (std::size_t i = 0; out.exact && i < data.size(); ++i)
            out.exact = sram[bench::save_offset(i, data.size())] == data[i];
    } else {
        const Bytes flash = sim::adapter().rom_contents();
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
    DriverCall call;
    const int64_t start = libftdibench::wall_ns();
    const FT_STATUS st = __real_FT_Read(h, buf, toRead, read);
    if (g_collect_latency && read && *read > 0) {
        // From the chip's hand-over of the transfer that answered to the read returning; only
        // for reads that had to wait for it.
        const int64_t handed = fakeusb::last_handover_ns();
        if (handed > start)
            g_latency_us.push_back(double(libftdibench::wall_ns() - handed) * 1e-3);
    }
    return st;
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

namespace libftdibench {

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

int64_t driver_cpu_ns()
{
    return g_driver_cpu_ns;
}

void collect_latency(bool on)
{
    g_collect_latency = on;
    if (on)
        g_latency_us.clear();
}

std::vector<double> latencies_us()
{
    return g_latency_us;
}

} // namespace libftdibench

int main()
{
    set_port_clock(&sim::virtual_seconds);
    std::printf("### On the adapter's virtual clock\n\n");
    std::printf("| Transfer | Receive thread | Size | Result | Frames | Virtual s / line minimum s | Per frame: virtual / minimum ms "
                "| Wall s (MiB/s) | Backend CPU ms per MiB (D2XX calls and callbacks / fake inside them) | Target |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    for (const Run &r : kRuns) {
        for (const bool threaded : {true, false}) {
            const Result s = run(r, threaded);
            const double mib = double(r.size) / kMiB;
            const double ratio = s.minimum_us > 0 ? double(s.virtual_us) / double(s.minimum_us) : 0.0;
            const double backend_ms = s.driver_cpu_ms - s.fake_cpu_ms;
            std::string target;
            if (s.rc != kResultSuccess || !s.exact) {
                target = "TRANSFER WRONG";
                ++failures;
            } else if (r.kind == Kind::Dump) {
                target = "-";
            } else {
                target = ratio <= kBlockTarget ? "met (<= 2 %)" : "MISSED (> 2 %)";
                failures += ratio <= kBlockTarget ? 0 : 1;
            }
            std::printf("| %s | %s | %.1f MiB | %s%s | %d | %.3f / %.3f (%+.2f %%) | %.3f / %.3f | %.2f (%.0f) "
                        "| %.1f (%.1f / %.1f) | %s |\n",
                        r.name, threaded ? "on" : "off", mib, s.rc == kResultSuccess ? "success" : "error",
                        s.exact ? ", byte-exact" : "", s.frames, double(s.virtual_us) * 1e-6,
                        double(s.minimum_us) * 1e-6, (ratio - 1.0) * 100.0,
                        s.frames ? double(s.virtual_us) / 1000.0 / s.frames : 0.0,
                        s.frames ? double(s.minimum_us) / 1000.0 / s.frames : 0.0, s.wall_s,
                        s.wall_s > 0 ? mib / s.wall_s : 0.0, backend_ms / mib, s.driver_cpu_ms / mib,
                        s.fake_cpu_ms / mib, target.c_str());
        }
    }
    std::fflush(stdout);
    failures += libftdibench::run_realtime();
    return failures == 0 ? 0 : 1;
}
