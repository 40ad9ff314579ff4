// Placeholder bodies until the cartridge operations land.
#include "transfers.h"

int dump_rom(AbstractPort *, FILE *, const CartProfile &, uint8_t *, const TransferHooks &) { return 1; }
int read_save(AbstractPort *, FILE *, const CartProfile &, uint8_t *, const TransferHooks &) { return 1; }
int write_save(AbstractPort *, FILE *, const CartProfile &, const TransferHooks &) { return 1; }
int erase_flash_chip(AbstractPort *, const TransferHooks &) { return 1; }
int program_flash(AbstractPort *, FILE *, int32_t, bool, const TransferHooks &) { return 1; }
