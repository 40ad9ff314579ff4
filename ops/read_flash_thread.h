#ifndef QUORIN_READ_FLASH_THREAD_H
#define QUORIN_READ_FLASH_THREAD_H

#include "cart_profile.h"

#include <QThread>
#include <atomic>
#include <cstdio>

class AbstractPort;

// Dumps the cartridge ROM into `file` (body: dump_rom in rom_dump.h).
class ReadFlashThread : public QThread
{
    Q_OBJECT
public:
    CartProfile profile;
    std::atomic<bool> cancel_flag{false};
    FILE *file = nullptr;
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
