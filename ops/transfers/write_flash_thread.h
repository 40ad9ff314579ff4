#ifndef QUORIN_WRITE_FLASH_THREAD_H
#define QUORIN_WRITE_FLASH_THREAD_H

#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <cstdio>

class AbstractPort;

// Programs a ROM image into a flash cartridge (body: program_flash in transfers.h), or,
// with erase_sectors, first erases the sectors the image needs (erase_sectors_and_program
// in sector_program.h).
class WriteFlashThread : public QThread
{
    Q_OBJECT
public:
    FILE *file = nullptr;
    int32_t flash_size = 0;
    bool use_alt_program = false;
    std::atomic<bool> cancel_flag{false};
    AbstractPort *port = nullptr;
    // errno of a file error (-3/-4) in the last run, read once its result has arrived; 0 otherwise.
    int file_errno = 0;
    // Read every programmed bank back and compare it with the file.
    bool verify = true;
    // Erase the sectors the image needs before programming (the chip is not blank); the
    // chip's id is then needed for its sector table.
    bool erase_sectors = false;
    uint32_t flash_id = 0;

signals:
    void set_progress(int ile, int max);
    // The phase under way (step of steps, a PhaseName) with its own progress; emitted just
    // before the set_progress of the same report.
    void set_phase(int step, int steps, int name, int value, int max);
    void error(int err);
    // What the run found (hashes, verification, retries); emitted just before error().
    void report(const QStringList &lines);
    // What a phase did, said when it ends and the next begins (the sector erase).
    void stage(const QStringList &lines);

public slots:
    void canceled();

protected:
    void run() override;
};

#endif
