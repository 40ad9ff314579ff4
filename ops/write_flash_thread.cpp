#include "write_flash_thread.h"

#include "transfers.h"
#include "worker_support.h"

void WriteFlashThread::canceled() { cancel_flag.store(true, std::memory_order_relaxed); }

void WriteFlashThread::run()
{
    cancel_flag.store(false, std::memory_order_relaxed);
    if (!file) {
        close_port_and_file(port, file);
        emit error(-2);
        return;
    }
    const int code = program_flash(port, file, flash_size, use_alt_program, worker_hooks(this));
    close_port_and_file(port, file);
    emit error(code);
}
