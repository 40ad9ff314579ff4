#ifndef QUORIN_ERASE_FLASH_THREAD_H
#define QUORIN_ERASE_FLASH_THREAD_H

#include <QThread>
#include <atomic>

class AbstractPort;

// Erases the whole flash cartridge (body: erase_flash_chip in transfers.h).
class EraseFlashThread : public QThread
{
    Q_OBJECT
public:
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
