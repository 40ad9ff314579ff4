#ifndef QUORIN_WORKER_SUPPORT_H
#define QUORIN_WORKER_SUPPORT_H

#include "abstract_port.h"
#include "atomic_output.h"
#include "run_outcome.h"
#include "transfer_hooks.h"

#include "result_codes.h"

#include <QElapsedTimer>
#include <QStringList>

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

// The same, plus each phase's own progress on the worker's set_phase signal, for the
// workers whose runs have phases.
template <class Worker>
TransferHooks phased_worker_hooks(Worker *worker)
{
    TransferHooks hooks = worker_hooks(worker);
    hooks.phase = [](void *ctx, const PhaseReport &r) {
        emit static_cast<Worker *>(ctx)->set_phase(r.step, r.steps, int(r.name), r.value, r.max);
    };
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
// the port and file are closed); 0 for every other result, and for a file that merely
// ended early (no system call failed, so errno would be a stale one).
inline int file_error_reason(int code, FILE *file)
{
    if (code != kResultFileTransfer && code != kResultFileRead)
        return 0;
    return file && std::ferror(file) ? errno : 0;
}

// An output's end: a finished run's file is put in place (a failure to do so becomes -3
// with its reason in *file_errno); any other run's is dropped, leaving the target as it was.
inline int land_output(AtomicOutput &output, int code, int *file_errno)
{
    if (code != kResultSuccess) {
        output.discard();
        return code;
    }
    if (output.commit())
        return code;
    *file_errno = output.error_number();
    return kResultFileTransfer;
}

// The run that the four file-moving workers share. It clears the cancel flag and refuses a
// null file (-2, no command sent). Otherwise `transfer()` gives the result code; the
// port and the file are closed (an `output`, whose stream `file` is, lands or is dropped);
// `report(code, elapsed_ms, &lines)` gives the report and the final code; the report is
// emitted, then the one result.
template <class Worker, class Transfer, class Report>
void run_file_worker(Worker *w, FILE *&file, Transfer transfer, Report report, AtomicOutput *output = nullptr)
{
    w->cancel_flag.store(false, std::memory_order_relaxed);
    w->file_errno = 0;
    if (!file) {
        close_port_and_file(w->port, file);
        emit w->error(kResultFileOpen);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    int code = transfer();
    w->file_errno = file_error_reason(code, file);
    const qint64 elapsed = clock.elapsed();
    if (output) {
        if (w->port)
            w->port->close();
        file = nullptr; // the output's own stream
        code = land_output(*output, code, &w->file_errno);
    } else {
        close_port_and_file(w->port, file);
    }
    QStringList lines;
    code = report(code, elapsed, &lines);
    // A finished dump whose checksum is off is still in place; every other failure is not.
    // One whose name another program took meanwhile is kept beside that file.
    if (output && !output->kept().isEmpty())
        lines << output_kept_line(output->target(), output->kept());
    else if (output && code != kResultSuccess && code != kResultChecksumBad)
        lines << output_untouched_line(output->target());
    if (!lines.isEmpty())
        emit w->report(lines);
    emit w->error(code);
}

#endif
