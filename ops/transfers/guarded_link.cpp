#include "guarded_link.h"

#include "abstract_port.h"
#include "commands.h"

namespace {

// A recovery reads whatever is still on its way in pieces of this size until a whole read
// timeout passes without a byte; past this many bytes the adapter is taken to be babbling.
constexpr int kDrainPiece = 512;
constexpr int kDrainLimit = 4 * 65536;

} // namespace

GuardedLink::GuardedLink(AbstractPort *port, bool give_up_when_silent)
    : port_(port), give_up_when_silent_(give_up_when_silent)
{
}

template <class Step>
bool GuardedLink::guarded(Step step)
{
    for (int attempt = 0;; ++attempt) {
        // The driver failing to say what waits is an error like a stray byte: recover
        // first, or the command would run now and again on the retry its lost reply causes.
        bool ok = port_->pending() == 0;
        if (ok && bank_ >= 0 && !bank_valid_)
            ok = send_select();
        if (ok)
            ok = step();
        if (ok) {
            heard_ = true;
            return true;
        }
        if (attempt == kTransferRetries)
            return false;
        recover();
        if (give_up_when_silent_ && !heard_)
            return false;
        ++retries_;
    }
}

bool GuardedLink::send_select()
{
    bank_valid_ = cmd_write_register(port_, reg_, static_cast<uint8_t>(bank_)) > 0;
    return bank_valid_;
}

void GuardedLink::recover()
{
    port_->purge();
    uint8_t scratch[kDrainPiece];
    int drained = 0;
    for (int got; drained < kDrainLimit && (got = port_->read_data(scratch, kDrainPiece)) > 0;)
        drained += got;
    if (drained > 0)
        heard_ = true;
    port_->purge();
    // Whatever the register held, a lost or late frame may have changed it.
    bank_valid_ = false;
}

bool GuardedLink::init()
{
    return guarded([this] { return cmd_cart_init(port_) > 0; });
}

bool GuardedLink::select(uint32_t reg, uint8_t bank)
{
    reg_ = reg;
    bank_ = bank;
    bank_valid_ = false;
    // The selection itself is the step: guarded() sends it because the bank is not valid.
    return guarded([] { return true; });
}

bool GuardedLink::read(uint8_t command, uint32_t address, uint8_t *dest, int length)
{
    return guarded([&] {
        const int got = command == kCmdReadRom ? cmd_read_rom(port_, address, dest, length)
                                               : cmd_read_ram(port_, address, dest, length);
        return got == length;
    });
}

bool GuardedLink::write(uint8_t command, uint32_t address, const uint8_t *src, int length)
{
    return guarded([&] {
        switch (command) {
        case kCmdProgramBlock:
            return cmd_program_block(port_, address, src, length) > 0;
        case kCmdProgramBlockAlt:
            return cmd_program_block_alt(port_, address, src, length) > 0;
        default:
            return cmd_write_ram(port_, address, src, length) > 0;
        }
    });
}
