#include "interrupt.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Both are touched by the console's handler thread, so both must be lock-free.
std::atomic<bool> g_cancel{false};
std::atomic<bool> g_erasing{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the console handler needs a lock-free flag");

// Set when the program is on its way out, so a console being closed waits for the port to be
// closed before Windows ends the process.
HANDLE g_finished = nullptr;

void mark_finished()
{
    if (g_finished)
        SetEvent(g_finished);
}

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The stop is kept either way: a run that erases first stops when the erase ends.
        g_cancel.store(true, std::memory_order_relaxed);
        if (g_erasing.load(std::memory_order_relaxed))
            std::fputs("\nA chip erase cannot be cancelled; waiting for it to end, then the run stops.\n", stderr);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows ends the process when this handler returns (and after about 5 s at the latest):
        // stop the transfer as Cancel does and give the run that time to close the port and
        // remove its temporary file.
        g_cancel.store(true, std::memory_order_relaxed);
        if (g_finished)
            WaitForSingleObject(g_finished, 4500);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void install_interrupt_handler()
{
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atexit(mark_finished);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

const std::atomic<bool> *interrupt_flag() { return &g_cancel; }

bool interrupted() { return g_cancel.load(std::memory_order_relaxed); }

void request_stop() { g_cancel.store(true, std::memory_order_relaxed); }

void set_erase_running(bool running) { g_erasing.store(running, std::memory_order_relaxed); }
