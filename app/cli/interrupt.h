#ifndef QUORIN_CLI_INTERRUPT_H
#define QUORIN_CLI_INTERRUPT_H

#include <atomic>

// Ctrl-C (SIGINT), SIGTERM and SIGHUP set the cancel flag the transfers look at after each
// bank or block, so the run ends the way the window's Cancel ends it and the program exits
// normally: the port is closed and the kernel's serial driver given back to the adapter.
// While an erase runs they say that an erase cannot be cancelled; the flag is set all the
// same, so that the run stops once the erase has ended (nothing is programmed after it).
// A closed pipe (SIGPIPE) does not end the program: the failed write is told like any other.
void install_interrupt_handler();
const std::atomic<bool> *interrupt_flag();
bool interrupted();
// Stops the run as a stop signal does (an output the run cannot write to any more).
void request_stop();
// Marks the span of an erase (which the chip cannot stop).
void set_erase_running(bool running);

#endif
