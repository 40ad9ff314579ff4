#ifndef QUORIN_TRANSFERS_H
#define QUORIN_TRANSFERS_H

// The bodies of the five long operations. Each runs synchronously on the calling
// thread against an opened port, reports through `hooks`, emits the final full
// progress itself on success, and returns the result code. Closing the port and
// the file and emitting the result belong to the caller (the worker's run).

#include "cart_profile.h"
#include "save_layout.h"
#include "transfer_hooks.h"

#include <cstdint>
#include <cstdio>

class AbstractPort;
class DumpDigest;
class AtomicOutput;

constexpr int kBankSize = 65536;

// Where a read-back first differed from what was written.
struct Mismatch {
    bool found = false;
    int64_t offset = 0;   // in the file
    uint8_t expected = 0; // the file's byte
    uint8_t actual = 0;   // the cartridge's byte
};

// What a run found besides its result code, for the report. Optional everywhere.
struct TransferRecord {
    int retries = 0;              // failed steps recovered and tried again
    DumpDigest *digest = nullptr; // when set, fed every byte that goes into the output file
    bool verified = false;        // a read-back matched the file byte for byte
    Mismatch mismatch;            // a read-back that did not
    bool backup_complete = false; // the save backup holds the whole save memory
    int backup_rereads = 0;       // reads of the backup beyond two, until two in a row agreed
    bool backup_unsettled = false; // the backup was given up: its reads kept disagreeing
    bool cartridge_changed = false; // a command that writes to the cartridge went out
    bool all_written = false;       // every block went out and was taken (the read-back may not have ended)
};

// Progress of one phase of a run that has several (backup, write, read-back): phase
// `index` of `count` parts maps its own (ile, max) onto one bar. `step` of `steps` and
// `name` tell the front ends which phase it is (a phase may span more than one part).
struct PhaseHooks {
    const TransferHooks *outer;
    int index;
    int count;
    PhaseName name = PhaseName::None;
    int step = 0;
    int steps = 0;
};

int dump_rom(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
             const TransferHooks &hooks, TransferRecord *record = nullptr);
// The file gets the save in the bank order `layout` (save_layout.h); the adapter's own order
// streams bank by bank, another is put together in memory and written once all is read.
int read_save(AbstractPort *port, FILE *file, const CartProfile &profile, uint8_t *buffer64k,
              const TransferHooks &hooks, TransferRecord *record = nullptr,
              SaveLayout layout = SaveLayout::Adapter);
int write_save(AbstractPort *port, FILE *file, const CartProfile &profile, const TransferHooks &hooks,
               TransferRecord *record = nullptr);
int erase_flash_chip(AbstractPort *port, const TransferHooks &hooks);
// With `verify`, every bank the image covers is read back and compared after the last
// block (kResultVerifyFailed and record->mismatch on a difference); progress then runs
// over both phases.
int program_flash(AbstractPort *port, FILE *file, int32_t flash_size, bool use_alt_program,
                  const TransferHooks &hooks, TransferRecord *record = nullptr, bool verify = false);

// Save write with its safety net: the current save memory into `backup` first, then the
// write, then a read-back compared with the file. The backup reads each part of the save
// memory until two reads in a row agree (a few extra reads at most) and writes only agreed
// bytes; a backup whose reads keep disagreeing or that cannot be written ends the run with
// kResultBackupFailed before anything is overwritten. Progress runs over the phases, the
// backup counting twice. `backup` may be null to skip it.
int write_save_checked(AbstractPort *port, FILE *file, FILE *backup, const CartProfile &profile,
                       uint8_t *buffer64k, const TransferHooks &hooks, TransferRecord *record = nullptr);

// The same with the backup as an AtomicOutput: it is put in place (flushed, synced, renamed)
// once complete and before the first block is written, so that a run cut short by a crash
// or an unplug still leaves the backup behind. A backup that cannot be put in place ends
// the run with kResultBackupFailed, nothing written.
int write_save_with_backup(AbstractPort *port, FILE *file, AtomicOutput &backup, const CartProfile &profile,
                           uint8_t *buffer64k, const TransferHooks &hooks, TransferRecord *record = nullptr);

// Hooks that report into phase `index` (0-based) of `count` through `outer`.
TransferHooks phase_hooks(const PhaseHooks &phase);

#endif
