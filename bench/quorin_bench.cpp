// Benchmark of the transfer bodies (dump_rom, program_flash, read_save, write_save),
// driven synchronously through USBPortWin and the emulated adapter exactly as the
// workers drive them, in two line modes:
//   instant   - the adapter's virtual clock: every wait is free, so what is left is the
//               host's own cost (ours plus the emulated adapter's, which are kept apart);
//   real time - 1,000,000 baud 8N1 with the 2 ms latency timer, waited for real, against
//               the least time the line model allows for the same sequence of frames.
// Prints one table (Markdown) on stdout; progress notes go to stderr.

#include "atomic_output.h"
#include "bench_probe.h"
#include "line_minimum.h"

#include "abstract_port.h"
#include "cart_profile.h"
#include "commands.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "frame.h"
#include "port_clock.h"
#include "dump_digest.h"
#include "result_codes.h"
#include "run_report.h"
#include "transfer_hooks.h"
#include "transfers.h"
#include "usb_port.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kKiB = 1024;
constexpr int32_t kMiB = 1024 * 1024;


// Targets.
constexpr double kDumpTargetMiBs = 200.0;
constexpr double kRatioTarget = 1.01;
constexpr double kReportTargetPercent = 0.5;
constexpr double kReportDumpTargetMiBs = 100.0; // a dump with hashes, footer, mirroring and list check
constexpr double kCpuShareTarget = 3.0; // percent of one core

// A flash chip no model row knows, with the full 16 MiB of bank space (the largest
// emulated model holds 8 MiB).
const uint8_t kWideFlashId[4] = {0xB7, 0xB7, 0x31, 0x31};
constexpr uint32_t kWideFlashCapacity = 16 * kMiB;
// The 32 Mbit chip of the model table, for the half-erased image.
const uint8_t k32MbitFlashId[4] = {0x20, 0x20, 0x56, 0x56};

enum class Kind { Dump, DumpReport, ProgramRandom, ProgramHalfErased, ProgramVerify, SaveRead, SaveWrite };

struct Workload {
    Kind kind;
    const char *name;
    int32_t instant_bytes;
    int32_t realtime_bytes; // long enough for several seconds of line time
};

const Workload kWorkloads[] = {
    {Kind::Dump, "ROM dump", 16 * kMiB, 512 * kKiB},
    {Kind::DumpReport, "ROM dump with report", 16 * kMiB, 512 * kKiB},
    {Kind::ProgramRandom, "Flash program, random data", 16 * kMiB, 256 * kKiB},
    {Kind::ProgramHalfErased, "Flash program, half 0xFF", 4 * kMiB, 512 * kKiB},
    {Kind::ProgramVerify, "Flash program + verify, half 0xFF", 4 * kMiB, 512 * kKiB},
    {Kind::SaveRead, "Save read", 512 * kKiB, 512 * kKiB},
    {Kind::SaveWrite, "Save write", 512 * kKiB, 512 * kKiB},
};

bool is_program(Kind k)
{
    return k == Kind::ProgramRandom || k == Kind::ProgramHalfErased || k == Kind::ProgramVerify;
}
bool reads_file(Kind k) { return is_program(k) || k == Kind::SaveWrite; }

// ---- data -----------------------------------------------------------------------

std::string g_dat_dir; // a known-dump list the report is checked against

// The footer checksum right, so the report's verdict is "OK".
Bytes with_checksum(Bytes rom)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < rom.size(); ++i)
        sum += rom[i];
    rom[rom.size() - 2] = static_cast<uint8_t>(sum);
    rom[rom.size() - 1] = static_cast<uint8_t>(sum >> 8);
    return rom;
}

Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
        const uint32_t v = static_cast<uint32_t>(gen());
        std::memcpy(&out[i], &v, 4);
    }
    return out;
}

// Random, with no 128-byte block all 0xFF (every block costs a frame).
Bytes random_image(std::size_t n, uint32_t seed)
{
    Bytes img = random_bytes(n, seed);
    for (std::size_t at = 0; at < n; at += kBlockSize) {
        if (img[at] == 0xFF)
            img[at] = 0x00;
    }
    return img;
}

// A game padded to twice its size: data in the first half, 0xFF after it, and the
// header block at the very end.
Bytes half_erased_image(std::size_t n, uint32_t seed)
{
    Bytes img = random_image(n, seed);
    std::fill(img.begin() + long(n / 2), img.end() - kBlockSize, uint8_t(0xFF));
    return img;
}

Bytes workload_data(Kind kind, int32_t size)
{
    const std::size_t n = std::size_t(size);
    switch (kind) {
    case Kind::Dump: return random_bytes(n, 1);
    case Kind::DumpReport: return with_checksum(random_bytes(n, 1));
    case Kind::ProgramRandom: return random_image(n, 2);
    case Kind::ProgramHalfErased:
    case Kind::ProgramVerify: return half_erased_image(n, 3);
    case Kind::SaveRead: return random_bytes(n, 4);
    case Kind::SaveWrite: return random_bytes(n, 5);
    }
    return {};
}


bool write_file(const std::string &path, const Bytes &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Bytes read_file(const std::string &path)
{
    Bytes out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    out.resize(size > 0 ? std::size_t(size) : 0);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    std::fclose(f);
    return out;
}

// ---- one run ----------------------------------------------------------------------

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

struct Sample {
    int result = kResultFailure;
    bool verified = false;
    int blocks = 0;             // transfer-loop iterations
    double wall_s = 0;
    double cpu_s = 0;           // process, getrusage
    double thread_cpu_s = 0;    // this thread
    double driver_wall_s = 0;   // inside the D2XX calls
    double driver_cpu_s = 0;    // real-time runs only
    uint64_t allocs_ours = 0;
    uint64_t allocs_driver = 0;
    int64_t model_us = 0;       // line-model minimum for the frames sent
    int64_t clock_us = 0;       // the adapter's clock over the run
    int64_t frames = 0;         // frames the adapter accepted
};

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

struct Files {
    std::string dir;
    std::string in() const { return dir + "/in.bin"; }
    std::string out() const { return dir + "/out.bin"; }
};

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

// ---- results ----------------------------------------------------------------------

struct Row {
    const Workload *w = nullptr;
    bool instant_done = false, realtime_done = false;
    Sample instant;          // the fastest run
    int instant_runs = 0;
    uint64_t max_allocs_ours = 0, max_allocs_driver = 0;
    bool all_verified = true;
    bool model_matches_clock = true;
    Sample realtime;
};

std::string format(const char *format_text, double value)
{
    char text[160];
    std::snprintf(text, sizeof text, format_text, value);
    return text;
}

double mib(int32_t bytes) { return double(bytes) / double(kMiB); }

std::string size_text(int32_t bytes)
{
    char buf[32];
    if (bytes >= kMiB)
        std::snprintf(buf, sizeof buf, "%d MiB", bytes / kMiB);
    else
        std::snprintf(buf, sizeof buf, "%d KiB", bytes / kKiB);
    return buf;
}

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

std::string cpu_model()
{
    FILE *f = std::fopen("/proc/cpuinfo", "r");
    std::string model = "unknown";
    if (!f)
        return model;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "model name", 10) == 0) {
            const char *colon = std::strchr(line, ':');
            if (colon) {
                model = colon + 1;
                model.erase(0, model.find_first_not_of(" \t"));
                model.erase(model.find_last_not_of(" \t\n") + 1);
            }
            break;
        }
    }
    std::fclose(f);
    return model;
}

std::string load_average()
{
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3)
        return "unknown";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", l[0], l[1], l[2]);
    return buf;
}

const Row *row_of(const std::vector<Row> &rows, Kind kind)
{
    for (const Row &r : rows) {
        if (r.w->kind == kind)
            return &r;
    }
    return nullptr;
}

// What the report and the read-back cost on top of the transfers they follow.
void print_comparisons(const std::vector<Row> &rows)
{
    const Row *dump = row_of(rows, Kind::Dump), *reported = row_of(rows, Kind::DumpReport);
    if (dump && reported && dump->realtime_done && reported->realtime_done) {
        // Both runs have the same line minimum, so their ratios to it compare the wall times.
        const double plain = dump->realtime.wall_s / (double(dump->realtime.model_us) * 1e-6);
        const double with = reported->realtime.wall_s / (double(reported->realtime.model_us) * 1e-6);
        const double extra = (with / plain - 1.0) * 100.0;
        std::printf("\nReport on a real-time dump: %+.3f %% wall time (target <= %.1f %%)%s\n", extra,
                    kReportTargetPercent, extra <= kReportTargetPercent ? "" : " MISSED");
    }
    const Row *program = row_of(rows, Kind::ProgramHalfErased), *verified = row_of(rows, Kind::ProgramVerify);
    if (dump && program && verified && dump->instant_done && program->instant_done && verified->instant_done) {
        // Line time of the same 4 MiB on the adapter's clock: programming plus a dump of that size
        // (the dump's time scales with its banks).
        const double dump_part = double(dump->instant.clock_us) * double(verified->w->instant_bytes) /
                                 double(dump->w->instant_bytes);
        const double budget = double(program->instant.clock_us) + dump_part;
        const double ratio = double(verified->instant.clock_us) / budget;
        std::printf("Program + verify of %s on the line model: %.3f s against program %.3f s + dump %.3f s = "
                    "%.4f (target <= %.2f)%s\n",
                    size_text(verified->w->instant_bytes).c_str(), double(verified->instant.clock_us) * 1e-6,
                    double(program->instant.clock_us) * 1e-6, dump_part * 1e-6, ratio, kRatioTarget,
                    ratio <= kRatioTarget ? "" : " MISSED");
    }
}

void print_table(const std::vector<Row> &rows, const std::string &load_start, const std::string &load_end)
{
    std::printf("Machine: %ld cores online, %s; load average (1/5/15 min) %s at start, %s at end.\n",
                sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str(), load_start.c_str(), load_end.c_str());
    std::printf("Instant: adapter on its virtual clock, best of N runs; \"whole\" includes the emulated adapter,"
                " \"Quorin\" is the time outside the D2XX calls. Real time: %u baud 8N1, %u ms latency timer.\n\n",
                unsigned(kPortBaud), unsigned(kPortLatencyMs));
    std::printf("| Transfer | Instant size | MiB/s whole / Quorin | CPU ms per MiB process / Quorin | "
                "Allocations: Quorin per run / emulated driver | Real-time size | Wall s | Minimum s | "
                "Wall / minimum (excess per frame) | CPU %% of a core process / Quorin | Targets missed |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row &r : rows) {
        std::string misses;
        auto miss = [&misses](const std::string &text) {
            if (!misses.empty())
                misses += "; ";
            misses += text;
        };
        char instant[5][96] = {"-", "-", "-", "-", "-"};
        if (r.instant_done) {
            const Sample &s = r.instant;
            const double m = mib(r.w->instant_bytes);
            const double ours_s = s.wall_s - s.driver_wall_s;
            const double whole_rate = m / s.wall_s;
            const double ours_rate = m / ours_s;
            const int blocks = std::max(1, s.blocks);
            std::snprintf(instant[0], sizeof instant[0], "%s", size_text(r.w->instant_bytes).c_str());
            std::snprintf(instant[1], sizeof instant[1], "%.0f / %.0f (N=%d)", whole_rate, ours_rate, r.instant_runs);
            std::snprintf(instant[2], sizeof instant[2], "%.2f / %.2f", s.cpu_s * 1e3 / m, ours_s * 1e3 / m);
            std::snprintf(instant[3], sizeof instant[3], "%llu in %d blocks / %.0f per block",
                          static_cast<unsigned long long>(r.max_allocs_ours), s.blocks,
                          double(r.max_allocs_driver) / blocks);
            if (r.w->kind == Kind::DumpReport && whole_rate < kReportDumpTargetMiBs)
                miss(format("dump with its report %.0f MiB/s for the whole process", whole_rate));
            if (r.w->kind == Kind::Dump && ours_rate < kDumpTargetMiBs)
                miss(format("Quorin-side dump rate %.0f MiB/s", ours_rate));
            if (r.w->kind == Kind::Dump && whole_rate < kDumpTargetMiBs)
                miss(format("dump incl. emulated adapter %.0f MiB/s (the adapter model's own cost)", whole_rate));
            if (r.max_allocs_ours >= uint64_t(blocks))
                miss(format("%.2f Quorin allocations per block", double(r.max_allocs_ours) / blocks));
            if (!r.model_matches_clock)
                miss("line model off the adapter clock");
        }
        char realtime[5][96] = {"-", "-", "-", "-", "-"};
        if (r.realtime_done) {
            const Sample &s = r.realtime;
            const double minimum_s = double(s.model_us) * 1e-6;
            const double ratio = s.wall_s / minimum_s;
            const double cpu_share = 100.0 * s.cpu_s / s.wall_s;
            const double ours_share = 100.0 * (s.thread_cpu_s - s.driver_cpu_s) / s.wall_s;
            std::snprintf(realtime[0], sizeof realtime[0], "%s", size_text(r.w->realtime_bytes).c_str());
            std::snprintf(realtime[1], sizeof realtime[1], "%.3f", s.wall_s);
            std::snprintf(realtime[2], sizeof realtime[2], "%.3f", minimum_s);
            const int64_t frames = std::max<int64_t>(1, s.frames);
            std::snprintf(realtime[3], sizeof realtime[3], "%.4f (+%.0f us per frame; Quorin side %.1f us)", ratio,
                          (s.wall_s - minimum_s) * 1e6 / double(frames),
                          (s.wall_s - s.driver_wall_s) * 1e6 / double(frames));
            std::snprintf(realtime[4], sizeof realtime[4], "%.2f / %.3f", cpu_share, ours_share);
            if (ratio > kRatioTarget)
                miss(format("wall %.2f %% over the minimum", (ratio - 1.0) * 100.0));
            if (cpu_share > kCpuShareTarget)
                miss(format("process CPU %.2f %% of a core", cpu_share));
        }
        if (!r.all_verified)
            miss("TRANSFER RESULT WRONG");
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.w->name, instant[0], instant[1],
                    instant[2], instant[3], realtime[0], realtime[1], realtime[2], realtime[3], realtime[4],
                    misses.empty() ? "none" : misses.c_str());
    }
    print_comparisons(rows);
    std::fflush(stdout);
}

void usage(const char *argv0)
{
    std::fprintf(stderr,
                 "usage: %s [--instant-only | --realtime-only] [--only NAME-PREFIX]\n"
                 "Runs the transfer benchmark and prints one Markdown table.\n",
                 argv0);
}

} // namespace

int main(int argc, char **argv)
{
    bool instant = true, realtime = true;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--instant-only") {
            realtime = false;
        } else if (a == "--realtime-only") {
            instant = false;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    if (sim::find_flash_chip(kWideFlashId) != nullptr || sim::find_flash_chip(k32MbitFlashId) == nullptr) {
        std::fprintf(stderr, "bench: the emulated flash table changed; update the chip ids\n");
        return 2;
    }

    char dir_template[] = "/tmp/quorin-bench-XXXXXX";
    const char *dir = mkdtemp(dir_template);
    if (!dir) {
        std::perror("mkdtemp");
        return 2;
    }
    const Files files{dir};
    g_dat_dir = std::string(dir) + "/dat";
    mkdir(g_dat_dir.c_str(), 0700);
    {
        const std::string dat = g_dat_dir + "/bench.dat";
        FILE *f = std::fopen(dat.c_str(), "w");
        if (f) {
            std::fputs("<?xml version=\"1.0\"?>\n<datafile><header><name>bench</name></header>\n"
                       "<game name=\"Other\"><rom name=\"o.ws\" size=\"524288\" crc=\"12345678\"/></game>\n"
                       "</datafile>\n",
                       f);
            std::fclose(f);
        }
    }

    const std::string load_start = load_average();
    std::vector<Row> rows;
    for (const Workload &w : kWorkloads) {
        if (!only.empty() && std::strncmp(w.name, only.c_str(), only.size()) != 0)
            continue;
        Row row;
        row.w = &w;
        if (instant) {
            std::fprintf(stderr, "instant:   %s, %s ...\n", w.name, size_text(w.instant_bytes).c_str());
            run_instant(row, files);
        }
        if (realtime) {
            std::fprintf(stderr, "real time: %s, %s ...\n", w.name, size_text(w.realtime_bytes).c_str());
            run_realtime(row, files);
        }
        rows.push_back(row);
    }
    const std::string load_end = load_average();

    std::remove(files.in().c_str());
    std::remove(files.out().c_str());
    std::remove((g_dat_dir + "/bench.dat").c_str());
    rmdir(g_dat_dir.c_str());
    rmdir(dir);

    print_table(rows, load_start, load_end);
    set_port_clock(nullptr);
    bool all_ok = true;
    for (const Row &r : rows)
        all_ok = all_ok && r.all_verified;
    return all_ok ? 0 : 1;
}
