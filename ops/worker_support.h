#ifndef QUORIN_WORKER_SUPPORT_H
#define QUORIN_WORKER_SUPPORT_H

#include "abstract_port.h"
#include "transfer_hooks.h"

#include "result_codes.h"

#include <cerrno>
#include <cstdio>

// Hooks that turn a transfer's progress into the worker's set_progress signal.
template <class Worker>
TransferHooks worker_hooks(Worker *worker)
{
    TransferHooks hooks;
    hooks.ctx = worker;
    hooks.progress = [](void *ctx, int ile, int max) { emit static_cast<Worker *>(ctx)->set_progress(ile, max); };
    hooks.cancel = &worker->cancel_flag;
    return hooks;
}

// Steps 2 and 3 of every run's end: the port, then the file. Emitting the result follows.
inline void close_port_and_file(AbstractPort *port, FILE *&file)
{
    if (port)
        port->close();
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

// The system's reason for a file error, taken right after the transfer returned (before
// the port and file are closed); 0 for every other result.
inline int file_error_reason(int code)
{
    return code == kResultFileTransfer || code == kResultFileRead ? errno : 0;
}

#endif
