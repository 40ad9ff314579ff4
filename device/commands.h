#ifndef QUORIN_COMMANDS_H
#define QUORIN_COMMANDS_H

#include <cstdint>

class AbstractPort;

// Adapter command numbers.
enum AdapterCommand : uint8_t {
    kCmdDeviceInfo = 0x04,
    kCmdCartInit = 0x80,
    kCmdReadRom = 0x81,
    kCmdReadRam = 0x82,
    kCmdWriteRam = 0x83,
    kCmdWriteRegister = 0x84,
    kCmdEraseFlash = 0x87,
    kCmdProgramBlock = 0x88,
    kCmdProgramBlockAlt = 0x8A
};

// Bank registers written with cmd_write_register.
constexpr uint32_t kRegSaveBank = 0xC0001;   // save memory shown at 0x10000
constexpr uint32_t kRegRomBank0 = 0xC0002;   // ROM bank shown at 0x20000
constexpr uint32_t kRegRomBank1 = 0xC0003;   // ROM bank shown at 0x30000

constexpr uint32_t kSaveWindow = 0x10000;
constexpr uint32_t kRomWindow0 = 0x20000;
constexpr uint32_t kRomWindow1 = 0x30000;
constexpr uint32_t kHeaderAddress = 0xFFFF0;
constexpr int kBlockSize = 128;

// How many read-timeout periods (2 s each) a block write waits for its
// acknowledgement before giving up. Kept small: the flash probe sends five such
// writes on the GUI thread, and a silent adapter must not freeze the window long.
constexpr int kAckWaitAttempts = 2;

struct DeviceInfo {
    uint8_t raw[32] = {};
    uint8_t version[4] = {};
};

// Opens the port, asks the device information and closes it: 1, or -8 (not opened), -5 (not
// sent), 0 (no whole reply).
int cmd_device_info(AbstractPort *port, DeviceInfo *info);
// The same exchange on a port that is already open, left open.
int query_device_info(AbstractPort *port, DeviceInfo *info);
int cmd_cart_init(AbstractPort *port);
int cmd_read_rom(AbstractPort *port, uint32_t address, uint8_t *dest, int length);
int cmd_read_ram(AbstractPort *port, uint32_t address, uint8_t *dest, int length);
int cmd_write_ram(AbstractPort *port, uint32_t address, const uint8_t *src, int length);
int cmd_write_register(AbstractPort *port, uint32_t reg, uint8_t value);
int cmd_erase_flash(AbstractPort *port);
int read_ack(AbstractPort *port);
int cmd_program_block(AbstractPort *port, uint32_t address, const uint8_t *block, int length);
int cmd_program_block_alt(AbstractPort *port, uint32_t address, const uint8_t *block, int length);

// The device-binding mask of the programming commands, applied in place to a
// 128-byte block: byte (first & 7) + 1 is XORed with that key byte. Applying it
// twice restores the block, which is how the adapter unmasks.
void apply_block_mask(uint8_t *block, const uint8_t key[8]);

#endif
