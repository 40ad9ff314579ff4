#include "read_ram_thread.h"

#include "transfers.h"
#include "worker_support.h"

void ReadRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void ReadRamThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, file);
        emit error(-2);
        return;
    }
    static uint8_t buffer[kBankSize]; // one per worker kind, reused by every run
    const int code = read_save(port, file, profile, buffer, worker_hooks(this));
    close_port_and_file(port, file);
    emit error(code);
}
