#ifndef QUORIN_WRITE_RAM_THREAD_H
#define QUORIN_WRITE_RAM_THREAD_H

#include "atomic_output.h"
#include "cart_profile.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>

class AbstractPort;

// Copies `file` into save memory (body: write_save_checked in transfers.h).
class WriteRamThread : public QThread
{
    Q_OBJECT
public:
    ~WriteRamThread() override;
    CartProfile profile;
    FILE *file = nullptr;
    std::atomic<bool> cancel_flag{false};
    AbstractPort *port = nullptr;
    // errno of a file error (-3/-4) in the last run, read once its result has arrived; 0 otherwise.
    int file_errno = 0;
    // The current save memory goes here before anything is overwritten; it is put in place
    // once complete and before the first block is written. Null: no backup. Owned by the run.
    std::unique_ptr<AtomicOutput> backup_output;
    QString backup_path; // what the console names; nothing lands there unless complete

signals:
    void set_progress(int ile, int max);
    // The phase under way (step of steps, a PhaseName) with its own progress; emitted just
    // before the set_progress of the same report.
    void set_phase(int step, int steps, int name, int value, int max);
    void error(int err);
    // What the run found (hashes, verification, retries); emitted just before error().
    void report(const QStringList &lines);

public slots:
    void canceled();

protected:
    void run() override;
};

#endif
