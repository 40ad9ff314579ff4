// The wall-clock part of bench/libftdi_bench: the backend over a real-time FT232R (the USB-level
// fake in its real-time mode, the emulated adapter's line in RealTime mode: bytes at their wire
// time, an idle status packet every latency period), with the receive thread on and off.
//
//   * Guarded program block: median wall time of GuardedLink::write (the look at the queue, the
//     140-byte request, the acknowledgement read) against its line minimum.
//   * Bank read: wall time of a guarded 64 KiB read against its line minimum.
//   * Reply latency: from the fake chip handing over the transfer that carries the reply to
//     FT_Read returning it, over the acknowledgements of the program blocks.
//   * Backend CPU per MiB over the bank reads: D2XX calls less the fake inside them, plus the
//     receive callbacks.
//   * Open idle port: the backend's CPU (its callbacks) as a share of one core, and the event
//     thread's wake-ups per second (one per completed transfer, as on a real bus), over 2 s.
//   * Reader waiting on an idle chip: its voluntary context switches per second over a read
//     that times out after 2 s.
//   * FT_OpenEx while a receive submission fails: how long it takes, and what it leaves.
#include "fake_libusb.h"
#include "libftdi_bench.h"
#include "usb_fixture.h"

#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "guarded_link.h"
#include "line_minimum.h"
#include "port_clock.h"
#include "usb_port.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace libftdibench {

namespace {

constexpr char kSerial[] = "QF7T2K9A";
constexpr int kBlocks = 300;
constexpr int kBanks = 4;
constexpr int kIdleMs = 2000;
constexpr double kMiB = 1024.0 * 1024.0;

struct RealTimeResult {
    bool ok = false;
    double block_median_us = 0, block_minimum_us = 0;
    double bank_ms = 0, bank_minimum_ms = 0;
    double latency_median_us = 0, latency_p90_us = 0;
    std::size_t latency_samples = 0;
    double cpu_ms_per_mib = 0;
    double idle_core_percent = 0, idle_wakeups_per_s = 0;
    double reader_wakeups_per_s = 0;
    double failed_open_ms = 0;
    int failed_open_status = 0;
    int failed_open_leaks = 0;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile90(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

long thread_blocks()
{
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_nvcsw;
}

// The backend's CPU so far: inside the D2XX calls less the fake there, plus callbacks that
// ran on the receive thread.
int64_t backend_cpu_ns(bool threaded)
{
    return driver_cpu_ns() - fakeusb::own_cpu_ns_this_thread() + (threaded ? fakeusb::callback_cpu_total_ns() : 0);
}

void fresh_chip(bool threaded)
{
    sim::adapter().reset();
    sim::adapter().set_serial(kSerial);
    fakeusb::reset(kSerial);
    reset_device_key_for_tests();
    d2xx_libftdi::restore_ftdi_ops();
    fakeusb::set_real_time(true);
    fakeusb::set_event_thread(threaded);
    d2xx_libftdi::ftdi_ops().rx_event_thread = threaded;
    d2xx_libftdi::ftdi_ops().now_ms = usbtest::adapter_ms;
    sim::adapter().set_line_mode(sim::LineMode::RealTime);
}

RealTimeResult measure(bool threaded)
{
    RealTimeResult r;
    fresh_chip(threaded);
    sim::adapter().insert_flash(sim::kFlashChips[2], 0);
    sim::adapter().load_flash(usbtest::random_bytes(0x10000, 41));
    USBPortWin port;
    if (!port.open())
        return r;
    GuardedLink link(&port);
    bool ok = link.init();

    // Guarded program blocks, their acknowledgements timed from hand-over to FT_Read.
    const std::vector<uint8_t> data = usbtest::random_bytes(std::size_t(kBlocks) * 128, 42);
    std::vector<double> block_us;
    sim::adapter().clear_frame_log();
    collect_latency(true);
    for (int i = 0; ok && i < kBlocks; ++i) {
        const int64_t t0 = wall_ns();
        ok = link.write(kCmdProgramBlock, uint32_t(i * 128), data.data() + i * 128, 128);
        block_us.push_back(double(wall_ns() - t0) * 1e-3);
    }
    collect_latency(false);
    const std::vector<double> latency = latencies_us();
    r.block_median_us = median(block_us);
    r.block_minimum_us = double(bench::line_minimum_us(sim::adapter().frame_log())) / kBlocks;
    r.latency_median_us = median(latency);
    r.latency_p90_us = percentile90(latency);
    r.latency_samples = latency.size();

    // Bank reads.
    std::vector<uint8_t> bank(0x10000);
    sim::adapter().clear_frame_log();
    const int64_t cpu0 = backend_cpu_ns(threaded);
    const int64_t t0 = wall_ns();
    for (int i = 0; ok && i < kBanks; ++i)
        ok = link.read(kCmdReadRom, kRomWindow0, bank.data(), int(bank.size()));
    r.bank_ms = double(wall_ns() - t0) * 1e-6 / kBanks;
    r.cpu_ms_per_mib = double(backend_cpu_ns(threaded) - cpu0) * 1e-6 / (kBanks * double(bank.size()) / kMiB);
    r.bank_minimum_ms = double(bench::line_minimum_us(sim::adapter().frame_log())) * 1e-3 / kBanks;
    ok = ok && link.retries() == 0;

    // The port open and idle: what the receive thread costs while nobody reads.
    const int64_t idle_cpu0 = fakeusb::callback_cpu_total_ns();
    const int64_t idle_calls0 = fakeusb::called_back_total();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    r.idle_core_percent = double(fakeusb::callback_cpu_total_ns() - idle_cpu0) * 1e-6 / kIdleMs * 100.0;
    r.idle_wakeups_per_s = double(fakeusb::called_back_total() - idle_calls0) * 1000.0 / kIdleMs;

    // A reader waiting for a byte that does not come (the port's 2 s read timeout).
    uint8_t byte = 0;
    const long blocks0 = thread_blocks();
    const int64_t w0 = wall_ns();
    const int got = port.read_data(&byte, 1);
    const double waited_s = double(wall_ns() - w0) * 1e-9;
    r.reader_wakeups_per_s = waited_s > 0 ? double(thread_blocks() - blocks0) / waited_s : 0;
    ok = ok && got == 0;
    port.close();

    // An open whose third receive submission fails.
    fakeusb::state().faults.submit_fails_at = 3;
    FT_HANDLE h = nullptr;
    char serial[] = "QF7T2K9A";
    const int64_t o0 = wall_ns();
    r.failed_open_status = int(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &h));
    r.failed_open_ms = double(wall_ns() - o0) * 1e-6;
    if (h)
        FT_Close(h);
    const fakeusb::State &s = fakeusb::state();
    r.failed_open_leaks = s.transfers_live + s.abandoned_transfers + (s.opens - s.closes);
    r.ok = ok;
    fakeusb::set_real_time(false);
    return r;
}

} // namespace

int run_realtime()
{
    const RealTimeResult on = measure(true);
    const RealTimeResult off = measure(false);
    sim::adapter().reset();
    int failures = (on.ok ? 0 : 1) + (off.ok ? 0 : 1);
    const double ratio = off.block_median_us > 0 ? on.block_median_us / off.block_median_us : 0;
    const bool block_met = ratio > 0 && ratio <= 1.01;
    const bool latency_met = on.latency_samples > 0 && on.latency_median_us <= 50.0;
    const bool idle_met = on.idle_core_percent <= 1.0;
    const bool reader_met = on.reader_wakeups_per_s <= 20.0;
    const bool open_met = on.failed_open_ms <= 100.0 && on.failed_open_leaks == 0 && off.failed_open_leaks == 0
                          && on.failed_open_status == FT_DEVICE_NOT_OPENED;
    failures += (block_met ? 0 : 1) + (latency_met ? 0 : 1) + (idle_met ? 0 : 1) + (reader_met ? 0 : 1)
                + (open_met ? 0 : 1);
    const char *met[2] = {"MISSED", "met"};

    std::printf("\n### On the wall clock, over a real-time FT232R\n\n");
    std::printf("| Figure | Receive thread on | Receive thread off | Target |\n|---|---|---|---|\n");
    std::printf("| Transfers | %s | %s | |\n", on.ok ? "byte-exact, no retry" : "FAILED",
                off.ok ? "byte-exact, no retry" : "FAILED");
    std::printf("| Guarded program block, median µs (line minimum %.0f) | %.0f (%+.1f %%) | %.0f (%+.1f %%) "
                "| on ≤ 1.01 × off: %.3f, %s |\n",
                on.block_minimum_us, on.block_median_us, (on.block_median_us / on.block_minimum_us - 1) * 100,
                off.block_median_us, (off.block_median_us / off.block_minimum_us - 1) * 100, ratio, met[block_met]);
    std::printf("| Guarded 64 KiB bank read, ms (line minimum %.1f) | %.1f (%+.2f %%) | %.1f (%+.2f %%) | |\n",
                on.bank_minimum_ms, on.bank_ms, (on.bank_ms / on.bank_minimum_ms - 1) * 100, off.bank_ms,
                (off.bank_ms / off.bank_minimum_ms - 1) * 100);
    std::printf("| Reply latency, hand-over to FT_Read returning, µs: median / 90th (%zu / %zu replies) "
                "| %.1f / %.1f | %.1f / %.1f | median ≤ 50 µs: %s |\n",
                on.latency_samples, off.latency_samples, on.latency_median_us, on.latency_p90_us,
                off.latency_median_us, off.latency_p90_us, met[latency_met]);
    std::printf("| Backend CPU per MiB read, ms | %.1f | %.1f | |\n", on.cpu_ms_per_mib, off.cpu_ms_per_mib);
    std::printf("| Open idle port: backend CPU, %% of a core | %.3f | %.3f (nobody drains the chip) "
                "| ≤ 1 %%: %s |\n", on.idle_core_percent, off.idle_core_percent, met[idle_met]);
    std::printf("| Open idle port: event-thread wake-ups per s | %.0f | %.0f | |\n", on.idle_wakeups_per_s,
                off.idle_wakeups_per_s);
    std::printf("| Reader waiting 2 s on an idle chip: its wake-ups per s | %.1f | %.1f (it polls the fake itself) "
                "| ≤ 20: %s |\n", on.reader_wakeups_per_s, off.reader_wakeups_per_s, met[reader_met]);
    std::printf("| FT_OpenEx with a failing receive submission: ms, status, left behind | %.2f, %d, %d | %.2f, %d, %d "
                "| ≤ 100 ms, nothing left: %s |\n",
                on.failed_open_ms, on.failed_open_status, on.failed_open_leaks, off.failed_open_ms,
                off.failed_open_status, off.failed_open_leaks, met[open_met]);
    return failures;
}

} // namespace libftdibench
