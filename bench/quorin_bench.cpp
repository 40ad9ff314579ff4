// Benchmark of the transfer bodies (dump_rom, program_flash, read_save, write_save),
// driven synchronously through USBPortWin and the emulated adapter exactly as the
// workers drive them, in two line modes:
//   instant   - the adapter's virtual clock: every wait is free, so what is left is the
//               host's own cost (ours plus the emulated adapter's, which are kept apart);
//   real time - 1,000,000 baud 8N1 with the 2 ms latency timer, waited for real, against
//               the least time the line model allows for the same sequence of frames.
// Prints one table (Markdown) on stdout; progress notes go to stderr.

#include "quorin_bench.h"

#include "emulated_adapter.h"
#include "port_clock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace transferbench;

namespace {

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
            // An --only without a value after it fails this test and ends in the usage text with
            // exit status 2.
            instant = false;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    // The wide id must be unknown to the table and the 32 Mbit id known. The second half also
    // makes the unchecked lookups in prepare_adapter and flash_capacity valid.
    if (sim::find_flash_chip(kWideFlashId) != nullptr || sim::find_flash_chip(k32MbitFlashId) == nullptr) {
        std::fprintf(stderr, "bench: the emulated flash table changed; update the chip ids\n");
        return 2;
    }

    // mkdtemp writes the final name over the X characters, so this has to be a writable array, and
    // dir points into it.
    char dir_template[] = "/tmp/quorin-bench-XXXXXX";
    const char *dir = mkdtemp(dir_template);
    if (!dir) {
        std::perror("mkdtemp");
        return 2;
    }
    const Files files{dir};
    // Set before the first workload, because the dump with report reads it from inside
    // call_transfer.
    g_dat_dir = std::string(dir) + "/dat";
    mkdir(g_dat_dir.c_str(), 0700);
    {
        const std::string dat = g_dat_dir + "/bench.dat";
        FILE *f = std::fopen(dat.c_str(), "w");
        // The list has a single entry, under another game's name. Its 524288 bytes are 512 KiB,
        // the size of the real-time dump. If the file cannot be created, the benchmark goes on
        // without it.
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
        // A case-sensitive prefix test: "Save" selects the save read and the save write, "ROM
        // dump" both dumps.
        if (!only.empty() && std::strncmp(w.name, only.c_str(), only.size()) != 0)
            continue;
        Row row;
        // Safe to keep after the loop because w is a reference to the array element, not a copy.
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

    // The files go first, as rmdir removes empty directories only. Some may not exist, depending
    // on the workloads chosen, so the results are ignored.
    std::remove(files.in().c_str());
    std::remove(files.out().c_str());
    std::remove((g_dat_dir + "/bench.dat").c_str());
    rmdir(g_dat_dir.c_str());
    rmdir(dir);

    print_table(rows, load_start, load_end);
    set_port_clock(nullptr);
    // The exit status reflects correctness alone: missed speed targets still give 0, a wrong
    // transfer gives 1, and 2 is kept for usage and set-up errors.
    bool all_ok = true;
    for (const Row &r : rows)
        all_ok = all_ok && r.all_verified;
    return all_ok ? 0 : 1;
}
