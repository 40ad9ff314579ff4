#ifndef QUORIN_TRANSFER_HOOKS_H
#define QUORIN_TRANSFER_HOOKS_H

#include <atomic>

// How a transfer body reports progress and learns of a cancel, without Qt and
// without allocating: the worker's run passes its signal and flag; tests pass their own.
struct TransferHooks {
    void (*progress)(void *ctx, int ile, int max) = nullptr;
    void *ctx = nullptr;
    const std::atomic<bool> *cancel = nullptr;

    void report(int ile, int max) const
    {
        if (progress)
            progress(ctx, ile, max);
    }
    bool canceled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

#endif
