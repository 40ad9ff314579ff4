#ifndef QUORIN_STOP_SIGNALS_H
#define QUORIN_STOP_SIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP as a Qt signal on the GUI thread, so the window can end a
// transfer as Cancel does and close normally (which gives the kernel's serial driver back
// to the adapter) instead of dying mid-transfer. The handler only writes the signal's
// number into a socket pair; the event loop reads it. One instance at a time.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    // Puts the handlers that were there before back.
    ~StopSignals() override;

signals:
    void received(int signo);

private:
    void readable();

    QSocketNotifier *notifier = nullptr;
};

#endif
