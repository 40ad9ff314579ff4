#include "write_ram_thread.h"

#include "transfers.h"
#include "worker_support.h"

void WriteRamThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteRamThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, file);
        emit error(-2);
        return;
    }
    const int code = write_save(port, file, profile, worker_hooks(this));
    close_port_and_file(port, file);
    emit error(code);
}
