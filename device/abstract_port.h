#ifndef QUORIN_ABSTRACT_PORT_H
#define QUORIN_ABSTRACT_PORT_H

#include <QObject>
#include <QString>
#include <cstdint>

struct Frame;

// The channel to the cartridge adapter. Everything above the port sees only this.
class AbstractPort : public QObject
{
    Q_OBJECT
public:
    virtual bool open() = 0;
    virtual bool close() = 0;
    virtual int read_status() = 0;
    virtual bool write_byte(uint8_t byte) = 0;
    virtual int read_response(uint8_t *buffer140) = 0;
    virtual int read_data(uint8_t *buffer, int count) = 0;
    virtual int write_frame(Frame &frame) = 0;
    // Bytes already waiting in the receive queue (stray bytes before a read); -1 when the
    // driver fails to answer, which callers treat as a failed link step, never as "none
    // waiting". A port without a queue of its own has nothing waiting.
    virtual int pending() { return 0; }
    // Drops what waits in the receive and transmit queues.
    virtual bool purge() { return true; }
    // The serial number of the adapter this port has open, for the reports; empty when
    // closed, unknown or when the adapter has none.
    virtual QString opened_serial() const { return QString(); }
};

#endif
