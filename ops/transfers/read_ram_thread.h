#ifndef QUORIN_READ_RAM_THREAD_H
#define QUORIN_READ_RAM_THREAD_H

#include "atomic_output.h"
#include "cart_profile.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>

class AbstractPort;

// Copies save memory into `file` (body: read_save in transfers.h).
class ReadRamThread : public QThread
{
    Q_OBJECT
public:
    ~ReadRamThread() override;
    CartProfile profile;
    std::atomic<bool> cancel_flag{false};
    FILE *file = nullptr;
    // When set, `file` is its stream: the output lands only when the run succeeded.
    std::unique_ptr<AtomicOutput> output;
    AbstractPort *port = nullptr;
    // errno of a file error (-3/-4) in the last run, read once its result has arrived; 0 otherwise.
    int file_errno = 0;

signals:
    void set_progress(int ile, int max);
    void error(int err);
    // What the run found (hashes, verification, retries); emitted just before error().
    void report(const QStringList &lines);

public slots:
    void canceled();

protected:
    void run() override;
};

#endif
