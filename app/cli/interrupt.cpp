#include "interrupt.h"

#include <csignal>
#include <unistd.h>

namespace {

// The signals that end a run like Cancel: Ctrl-C, a service manager or kill stopping the
// program, the terminal going away.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Both are touched by the handler, so both must be lock-free.
std::atomic<bool> g_cancel{false};
std::atomic<bool> g_erasing{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void on_stop_signal(int)
{
    // The stop is kept either way: a run that erases first stops when the erase ends.
    g_cancel.store(true, std::memory_order_relaxed);
    if (g_erasing.load(std::memory_order_relaxed)) {
        static const char text[] =
            "\nA chip erase cannot be cancelled; waiting for it to end, then the run stops.\n";
        // write() is async-signal-safe; nothing can be done about a failed one here.
        const ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
        (void)ignored;
    }
}

} // namespace

void install_interrupt_handler()
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kStopSignals)
        sigaction(signo, &action, nullptr);
    // A reader that went away (`| head`) must not kill the run half-way, with its temporary
    // file left and no log entry: the write then fails with EPIPE and the run ends as a failure.
    signal(SIGPIPE, SIG_IGN);
}

const std::atomic<bool> *interrupt_flag() { return &g_cancel; }

bool interrupted() { return g_cancel.load(std::memory_order_relaxed); }

void request_stop() { g_cancel.store(true, std::memory_order_relaxed); }

void set_erase_running(bool running) { g_erasing.store(running, std::memory_order_relaxed); }
