#include "read_flash_thread.h"

#include "transfers.h"
#include "worker_support.h"

void ReadFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void ReadFlashThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, file);
        emit error(-2);
        return;
    }
    static uint8_t buffer[kBankSize]; // one per worker kind, reused by every run
    const int code = dump_rom(port, file, profile, buffer, worker_hooks(this));
    close_port_and_file(port, file);
    emit error(code);
}
