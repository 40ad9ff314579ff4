#ifndef QUORIN_BENCH_QUORIN_BENCH_H
#define QUORIN_BENCH_QUORIN_BENCH_H

// What the parts of the transfer benchmark share: the workloads and their data, a run's
// sample, a row of the table, and the files the runs read and write.
#include "result_codes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace transferbench {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kKiB = 1024;
constexpr int32_t kMiB = 1024 * 1024;

// A flash chip no model row knows, with the full 16 MiB of bank space (the largest
// emulated model holds 8 MiB).
inline constexpr uint8_t kWideFlashId[4] = {0xB7, 0xB7, 0x31, 0x31};
constexpr uint32_t kWideFlashCapacity = 16 * kMiB;
// The 32 Mbit chip of the model table, for the half-erased image.
inline constexpr uint8_t k32MbitFlashId[4] = {0x20, 0x20, 0x56, 0x56};

enum class Kind { Dump, DumpReport, ProgramRandom, ProgramHalfErased, ProgramVerify, SaveRead, SaveWrite };

struct Workload {
    Kind kind;
    const char *name;
    int32_t instant_bytes;
    int32_t realtime_bytes; // long enough for several seconds of line time
};

inline constexpr Workload kWorkloads[] = {
    {Kind::Dump, "ROM dump", 16 * kMiB, 512 * kKiB},
    {Kind::DumpReport, "ROM dump with report", 16 * kMiB, 512 * kKiB},
    {Kind::ProgramRandom, "Flash program, random data", 16 * kMiB, 256 * kKiB},
    {Kind::ProgramHalfErased, "Flash program, half 0xFF", 4 * kMiB, 512 * kKiB},
    {Kind::ProgramVerify, "Flash program + verify, half 0xFF", 4 * kMiB, 512 * kKiB},
    {Kind::SaveRead, "Save read", 512 * kKiB, 512 * kKiB},
    {Kind::SaveWrite, "Save write", 512 * kKiB, 512 * kKiB},
};

extern std::string g_dat_dir; // a known-dump list the report is checked against

// The bytes a workload moves: what the cartridge holds for a read, the file for a write.
Bytes workload_data(Kind kind, int32_t size);
bool write_file(const std::string &path, const Bytes &bytes);
Bytes read_file(const std::string &path);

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

struct Files {
    std::string dir;
    std::string in() const { return dir + "/in.bin"; }
    std::string out() const { return dir + "/out.bin"; }
};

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

// Best of several runs on the adapter's virtual clock; one run on the real-time line.
void run_instant(Row &row, const Files &files);
void run_realtime(Row &row, const Files &files);

std::string size_text(int32_t bytes);
std::string load_average();
void print_table(const std::vector<Row> &rows, const std::string &load_start, const std::string &load_end);

} // namespace transferbench

#endif
