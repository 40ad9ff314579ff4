#ifndef QUORIN_GUARDED_LINK_H
#define QUORIN_GUARDED_LINK_H

#include <cstdint>

class AbstractPort;

// How often a failed step is recovered and tried again before the run gives up.
constexpr int kTransferRetries = 3;

// The transfers' road to the adapter. Every acknowledgement is checked, no command goes
// out while stray bytes wait in the receive queue (they would be taken for its reply and
// shift everything after them) or while the driver cannot say what waits there, and a step that fails is recovered (purge, let the line
// go quiet, select the bank again) and tried again up to kTransferRetries times.
class GuardedLink
{
public:
    // `give_up_when_silent`: stop at the first failure when the adapter has not sent a
    // single byte, instead of waiting out every retry (the probe runs on the GUI thread).
    explicit GuardedLink(AbstractPort *port, bool give_up_when_silent = false);

    bool init();                                  // command 128 and its ack
    bool select(uint32_t reg, uint8_t bank);      // command 132 and its ack; kept for retries
    // Command 129 or 130 into `dest`; true only when all `length` bytes came.
    bool read(uint8_t command, uint32_t address, uint8_t *dest, int length);
    // Command 131, 136 or 138 with `length` bytes; true once acknowledged.
    bool write(uint8_t command, uint32_t address, const uint8_t *src, int length);

    int retries() const { return retries_; }

private:
    template <class Step>
    bool guarded(Step step);
    bool send_select();
    void recover();

    AbstractPort *port_;
    bool give_up_when_silent_;
    bool heard_ = false;      // any byte has come from the adapter
    int retries_ = 0;
    uint32_t reg_ = 0;
    int bank_ = -1;           // the bank the current steps need, -1 none
    bool bank_valid_ = false; // the register holds bank_ (acknowledged, no recovery since)
};

#endif
