#ifndef QUORIN_CLI_INTERRUPT_H
#define QUORIN_CLI_INTERRUPT_H

#include <atomic>

// Ctrl-C (SIGINT) sets the cancel flag the transfers look at after each bank or block.
// While an erase runs it only says that an erase cannot be cancelled.
void install_interrupt_handler();
const std::atomic<bool> *interrupt_flag();
bool interrupted();
// Marks the span of an erase (which the chip cannot stop).
void set_erase_running(bool running);

#endif
