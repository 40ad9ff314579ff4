#ifndef QUORIN_TRANSFERS_H
#define QUORIN_TRANSFERS_H

// The bodies of the five long operations. Each runs synchronously on the calling
// thread against an opened port, reports through `hooks`, emits the final full
// progress itself on success, and returns the result code. Closing the port and
// the file and emitting the result belong to the caller (the worker's run).

#include "cart_profile.h"
#include "transfer_hooks.h"

#include <cstdint>
#include <cstdio>

class AbstractPort;

constexpr int kBankSize = 65536;

int dump_rom(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
             const TransferHooks &hooks);
int read_save(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
              const TransferHooks &hooks);
int write_save(AbstractPort *port, FILE *file, const CartProfile &profile, const TransferHooks &hooks);
int erase_flash_chip(AbstractPort *port, const TransferHooks &hooks);
int program_flash(AbstractPort *port, FILE *file, int32_t flash_size, bool use_alt_program,
                  const TransferHooks &hooks);

#endif
