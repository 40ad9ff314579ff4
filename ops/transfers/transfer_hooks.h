#ifndef QUORIN_TRANSFER_HOOKS_H
#define QUORIN_TRANSFER_HOOKS_H

#include <atomic>

// What a phase of a run of several phases does; the front ends name it.
enum class PhaseName : int { None = 0, Backup, Write, Verify, Erase };

// One report of a phase: `step` (from 1) of the run's `steps`, with the phase's own
// progress (`value` of `max`, in bytes moved).
struct PhaseReport {
    int step = 0;
    int steps = 0;
    PhaseName name = PhaseName::None;
    int value = 0;
    int max = 0;
};

// How a transfer body reports progress and learns of a cancel, without Qt and
// without allocating: the worker's run passes its signal and flag; tests pass their own.
struct TransferHooks {
    void (*progress)(void *ctx, int ile, int max) = nullptr;
    // Runs of several phases (program then read-back; backup, write, read-back) also report
    // each phase's own progress here, just before the same report on `progress` maps it
    // onto the whole run. Optional.
    void (*phase)(void *ctx, const PhaseReport &report) = nullptr;
    void *ctx = nullptr;
    const std::atomic<bool> *cancel = nullptr;

    void report(int ile, int max) const
    {
        if (progress)
            progress(ctx, ile, max);
    }
    void report_phase(const PhaseReport &r) const
    {
        if (phase)
            phase(ctx, r);
    }
    bool canceled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

#endif
