// One run of a transfer body through the port and the emulated adapter, timed, its
// allocations counted and its result checked; the best of several instant runs, and a
// real-time one.
#include "quorin_bench.h"

#include "atomic_output.h"
#include "bench_probe.h"
#include "line_minimum.h"

#include "abstract_port.h"
#include "cart_profile.h"
#include "commands.h"
#include "device_key.h"
#include "dump_digest.h"
#include "emulated_adapter.h"
#include "port_clock.h"
#include "run_report.h"
#include "transfer_hooks.h"
#include "transfers.h"
#include "usb_port.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <QString>
#include <QStringList>

namespace transferbench {

namespace {

bool is_program(Kind k)
{
    return k == Kind::ProgramRandom || k == Kind::ProgramHalfErased || k == Kind::ProgramVerify;
}
bool reads_file(Kind k) { return is_program(k) || k == Kind::SaveWrite; }

int64_t now_ns(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double process_cpu_s()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

uint8_t g_buffer[kBankSize]; // the reading workers' static 64 KiB buffer

void prepare_adapter(Kind kind, int32_t size, const Bytes &data)
{
    sim::EmulatedAdapter &a = sim::adapter();
    a.reset();
    reset_device_key_for_tests();
    set_port_clock(&sim::virtual_seconds);
    switch (kind) {
    case Kind::Dump:
    case Kind::DumpReport: a.insert_mask_rom(data, 0); break;
    case Kind::ProgramRandom: a.insert_flash_with_id(kWideFlashId, kWideFlashCapacity, 0); break;
    case Kind::ProgramHalfErased:
    case Kind::ProgramVerify: a.insert_flash(*sim::find_flash_chip(k32MbitFlashId), 0); break;
    case Kind::SaveRead:
        a.insert_mask_rom(Bytes(kBankSize, 0x00), uint32_t(size));
        a.load_sram(data);
        break;
    case Kind::SaveWrite: a.insert_mask_rom(Bytes(kBankSize, 0x00), uint32_t(size)); break;
    }
}

int flash_capacity(Kind kind)
{
    return kind == Kind::ProgramRandom ? int(kWideFlashCapacity) : int(sim::find_flash_chip(k32MbitFlashId)->capacity);
}

int call_transfer(Kind kind, AbstractPort *port, FILE *file, int32_t size, const TransferHooks &hooks)
{
    CartProfile profile;
    profile.rom_size = size;
    profile.save_size = size;
    profile.save_type = kSaveSram;
    switch (kind) {
    case Kind::Dump: return dump_rom(port, file, profile, g_buffer, hooks);
    case Kind::DumpReport: {
        // The whole of what the window's dump does after the transfer: hashes, footer,
        // mirroring, the known-dump lists and the report lines.
        DumpDigest digest;
        TransferRecord record;
        record.digest = &digest;
        const int code = dump_rom(port, file, profile, g_buffer, hooks, &record);
        QStringList lines;
        return finish_read_report(code, true, digest, record, 1, QStringList{QString::fromStdString(g_dat_dir)},
                                  &lines);
    }
    case Kind::ProgramRandom:
    case Kind::ProgramHalfErased: return program_flash(port, file, flash_capacity(kind), false, hooks);
    case Kind::ProgramVerify: return program_flash(port, file, flash_capacity(kind), false, hooks, nullptr, true);
    case Kind::SaveRead: return read_save(port, file, profile, g_buffer, hooks);
    case Kind::SaveWrite: return write_save(port, file, profile, hooks);
    }
    return kResultFailure;
}

bool verify(Kind kind, int32_t size, const Bytes &data, const std::string &out_path)
{
    const std::size_t n = std::size_t(size);
    switch (kind) {
    case Kind::Dump:
    case Kind::DumpReport: return read_file(out_path) == data;
    case Kind::ProgramRandom:
    case Kind::ProgramHalfErased:
    case Kind::ProgramVerify: {
        const Bytes rom = sim::adapter().rom_contents();
        return rom.size() >= n && std::equal(data.begin(), data.end(), rom.end() - long(n));
    }
    case Kind::SaveRead: {
        const Bytes file = read_file(out_path);
        if (file.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (file[i] != data[bench::save_offset(i, n)])
                return false;
        }
        return true;
    }
    case Kind::SaveWrite: {
        const Bytes sram = sim::adapter().sram_contents();
        if (sram.size() != n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (sram[bench::save_offset(i, n)] != data[i])
                return false;
        }
        return true;
    }
    }
    return false;
}

Sample run_once(Kind kind, int32_t size, sim::LineMode mode, const Bytes &data, const Files &files)
{
    Sample s;
    prepare_adapter(kind, size, data);
    sim::adapter().set_line_mode(mode);
    USBPortWin port;
    if (!port.open())
        return s;
    // Outputs go where the programs put them: a temporary file beside the target, flushed,
    // synced and renamed into place once complete; that last step is timed with the run.
    // As a dump to a new name: the last step takes the name only if it is still free.
    std::remove(files.out().c_str());
    AtomicOutput output(QString::fromStdString(files.out()));
    FILE *file = reads_file(kind) ? std::fopen(files.in().c_str(), "rb") : (output.open() ? output.stream() : nullptr);
    if (!file) {
        port.close();
        return s;
    }
    sim::adapter().clear_frame_log();

    int reports = 0;
    TransferHooks hooks;
    hooks.ctx = &reports;
    hooks.progress = [](void *ctx, int, int) { ++*static_cast<int *>(ctx); };

    g_driver_meter = DriverMeter{};
    g_driver_meter.measure_cpu = mode == sim::LineMode::RealTime;
    bench_allocs_ours = 0;
    bench_allocs_driver = 0;
    const int64_t clock0 = sim::adapter().now_us();
    const double cpu0 = process_cpu_s();
    const int64_t thread0 = now_ns(CLOCK_THREAD_CPUTIME_ID);
    const int64_t wall0 = now_ns(CLOCK_MONOTONIC);
    bench_alloc_armed = 1;

    s.result = call_transfer(kind, &port, file, size, hooks);
    // The allocation count is per block; putting the output in place is once per run (a
    // handful of allocations in QSaveFile) and is timed but not counted.
    bench_alloc_armed = 0;
    if (!reads_file(kind) && s.result == 1 && !output.commit())
        s.result = -3;

    const int64_t wall1 = now_ns(CLOCK_MONOTONIC);
    const int64_t thread1 = now_ns(CLOCK_THREAD_CPUTIME_ID);
    const double cpu1 = process_cpu_s();
    const int64_t clock1 = sim::adapter().now_us();

    port.close();
    if (reads_file(kind))
        std::fclose(file);
    else
        output.discard(); // after a failed run only; a committed one has nothing left to drop

    s.wall_s = double(wall1 - wall0) * 1e-9;
    s.cpu_s = cpu1 - cpu0;
    s.thread_cpu_s = double(thread1 - thread0) * 1e-9;
    s.driver_wall_s = double(g_driver_meter.wall_ns) * 1e-9;
    s.driver_cpu_s = double(g_driver_meter.cpu_ns) * 1e-9;
    s.allocs_ours = bench_allocs_ours;
    s.allocs_driver = bench_allocs_driver;
    s.blocks = reports - 1; // one report per loop iteration, then the final one
    s.clock_us = clock1 - clock0;
    const std::vector<sim::FrameRecord> log = sim::adapter().frame_log();
    s.model_us = bench::line_minimum_us(log);
    s.frames = int64_t(log.size());
    s.verified = s.result == kResultSuccess && verify(kind, size, data, files.out());
    return s;
}

} // namespace

void run_instant(Row &row, const Files &files)
{
    const Workload &w = *row.w;
    const Bytes data = workload_data(w.kind, w.instant_bytes);
    if (reads_file(w.kind))
        write_file(files.in(), data);
    // Best of at least three runs, more for the short ones (up to about a second).
    double spent = 0;
    for (int i = 0; i < 40 && (i < 3 || spent < 1.0); ++i) {
        const Sample s = run_once(w.kind, w.instant_bytes, sim::LineMode::Virtual, data, files);
        spent += s.wall_s;
        ++row.instant_runs;
        row.all_verified = row.all_verified && s.verified;
        row.model_matches_clock = row.model_matches_clock && s.model_us == s.clock_us;
        // The first run pays for one-time set-up in the libraries (libcrypto loads its
        // providers on first use); allocations are counted from the second run on.
        if (i > 0) {
            row.max_allocs_ours = std::max(row.max_allocs_ours, s.allocs_ours);
            row.max_allocs_driver = std::max(row.max_allocs_driver, s.allocs_driver);
        }
        if (i == 0 || s.wall_s < row.instant.wall_s)
            row.instant = s;
    }
    row.instant_done = true;
}

void run_realtime(Row &row, const Files &files)
{
    const Workload &w = *row.w;
    const Bytes data = workload_data(w.kind, w.realtime_bytes);
    if (reads_file(w.kind))
        write_file(files.in(), data);
    row.realtime = run_once(w.kind, w.realtime_bytes, sim::LineMode::RealTime, data, files);
    row.all_verified = row.all_verified && row.realtime.verified;
    row.realtime_done = true;
}

} // namespace transferbench
