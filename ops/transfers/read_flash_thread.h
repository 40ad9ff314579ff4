#ifndef QUORIN_READ_FLASH_THREAD_H
#define QUORIN_READ_FLASH_THREAD_H

#include "atomic_output.h"
#include "cart_profile.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>

class AbstractPort;

// Dumps the cartridge ROM into `file` (body: dump_rom in transfers.h), or compares it with the
// file already there (body: dump_rom_compared in compared_dump.h).
class ReadFlashThread : public QThread
{
    Q_OBJECT
public:
    ~ReadFlashThread() override;
    CartProfile profile;
    std::atomic<bool> cancel_flag{false};
    FILE *file = nullptr;
    // When set, `file` is its stream: the output lands only when the run succeeded.
    std::unique_ptr<AtomicOutput> output;
    // The output is staged beside an existing file (Mode::Beside) and the dump is compared with
    // that file instead of put over it (compared_dump.h).
    bool compare = false;
    AbstractPort *port = nullptr;
    // errno of a file error (-3/-4) in the last run, read once its result has arrived; 0 otherwise.
    int file_errno = 0;
    // Folders of known-dump lists the report is checked against.
    QStringList dat_dirs;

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
