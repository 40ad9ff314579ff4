#ifndef QUORIN_WRITE_RAM_THREAD_H
#define QUORIN_WRITE_RAM_THREAD_H

#include "cart_profile.h"

#include <QThread>
#include <atomic>
#include <cstdio>

class AbstractPort;

// Copies `file` into save memory (body: write_save in save_transfer.h).
class WriteRamThread : public QThread
{
    Q_OBJECT
public:
    CartProfile profile;
    FILE *file = nullptr;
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
