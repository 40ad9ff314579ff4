#include "erase_flash_thread.h"

#include "transfers.h"
#include "worker_support.h"

void EraseFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void EraseFlashThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    FILE *no_file = nullptr;
    const int code = erase_flash_chip(port, worker_hooks(this));
    close_port_and_file(port, no_file);
    emit error(code);
}
