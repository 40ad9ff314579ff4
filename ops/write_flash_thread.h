#ifndef QUORIN_WRITE_FLASH_THREAD_H
#define QUORIN_WRITE_FLASH_THREAD_H

#include <QThread>
#include <atomic>
#include <cstdint>
#include <cstdio>

class AbstractPort;

// Programs a ROM image into a flash cartridge (body: program_flash in flash_program.h).
class WriteFlashThread : public QThread
{
    Q_OBJECT
public:
    FILE *file = nullptr;
    int32_t flash_size = 0;
    bool use_alt_program = false;
    std::atomic<bool> cancel_flag{false};
    AbstractPort *port = nullptr;

signals:
    void set_progress(int ile, int max);
    void error(int err);

public slots:
    void canceled();

protected:
    void run() override;
};

#endif
