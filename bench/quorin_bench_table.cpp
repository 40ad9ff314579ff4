// The benchmark's table: the machine it ran on, a row a workload against its targets,
// and what the report and the read-back cost on top of the transfers they follow.
#include "quorin_bench.h"

#include "usb_port.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace transferbench {

namespace {

// Targets.
constexpr double kDumpTargetMiBs = 200.0;
constexpr double kRatioTarget = 1.01;
constexpr double kReportTargetPercent = 0.5;
constexpr double kReportDumpTargetMiBs = 100.0; // a dump with hashes, footer, mirroring and list check
constexpr double kCpuShareTarget = 3.0; // percent of one core

std::string format(const char *format_text, double value)
{
    char text[160];
    std::snprintf(text, sizeof text, format_text, value);
    return text;
}

double mib(int32_t bytes) { return double(bytes) / double(kMiB); }

} // namespace

std::string size_text(int32_t bytes)
{
    char buf[32];
    if (bytes >= kMiB)
        std::snprintf(buf, sizeof buf, "%d MiB", bytes / kMiB);
    else
        std::snprintf(buf, sizeof buf, "%d KiB", bytes / kKiB);
    return buf;
}

namespace {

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

} // namespace

std::string load_average()
{
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3)
        return "unknown";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", l[0], l[1], l[2]);
    return buf;
}

namespace {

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

} // namespace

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

} // namespace transferbench
