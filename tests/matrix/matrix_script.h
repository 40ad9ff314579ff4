#ifndef QUORIN_TESTS_MATRIX_SCRIPT_H
#define QUORIN_TESTS_MATRIX_SCRIPT_H

// The operations of the fault matrix, the small cartridge they run on, and the frames a
// fault-free run of each sends, by role: what the matrix derives every cell from.
#include "e2e_fixture.h"

#include <vector>

namespace matrix {

using namespace e2e;

// ---- the operations and their cartridge -------------------------------------------

enum class Op { CartInfo, ReadRom, ReadRam, WriteRam, EraseFlash, WriteFlash };

struct OpInfo {
    Op op;
    const char *name;
};

const OpInfo kOps[] = {
    {Op::CartInfo, "Cart Info"},   {Op::ReadRom, "Read ROM"},       {Op::ReadRam, "Read RAM"},
    {Op::WriteRam, "Write RAM"},   {Op::EraseFlash, "Erase FLASH"}, {Op::WriteFlash, "Write FLASH"},
};
constexpr int kOpCount = int(sizeof(kOps) / sizeof(kOps[0]));

// A small cartridge: the 4 Mbit flash chip (04 04 0C 0C) holding a 4 Mbit game whose
// header says 4 Mbit ROM and 8 KiB SRAM, and 8 KiB of save memory.
constexpr int kRomSize = 0x80000;
constexpr int kSaveSize = 0x2000;
constexpr int kSavePiece = 512;  // a save smaller than a bank is read in pieces of this size
constexpr int kChipCindra = 0;   // row of sim::kFlashChips

const Bytes &game();
const Bytes &old_save();
const Bytes &new_save();
// A 4 Mbit homebrew image that is mostly 0xFF, so that programming it takes few frames.
const Bytes &homebrew();

// ---- the protocol script: the frames of a fault-free run, by role ------------------

enum class Role {
    DeviceInfo,  // 4: the adapter query of Cart Info
    ProbeInit,   // 128 inside the flash probe (guarded; the first byte the probe hears)
    ProbeReg,    // 132 inside the flash probe (guarded)
    ProbeWrite,  // 131 inside the flash probe (guarded)
    ProbeId,     // 130: the 8 autoselect bytes (guarded)
    ProbeTail,   // 129: the last 16 bytes of the cartridge, read by the probe (guarded)
    InfoInit,    // 128 before Cart Info's own header read: not checked
    Header,      // 129: Cart Info's own read of the header, not checked
    Init,        // 128 of a transfer: its ack checked
    Register,    // 132 of a transfer: its ack checked
    ReadBlock,   // 129/130: one block of a transfer into the output file
    BackupBlock, // 130: one block of Write RAM's backup, which reads the save memory twice
    WriteBlock,  // 131/136: one block of a transfer, ack checked
    VerifyBlock, // 129/130: one block of a read-back, compared with the file
    Erase        // 135: the chip erase, whose ack is the erase-done byte
};

struct Step {
    uint8_t command;
    Role role;
    int offset; // block roles: where the block lies in the file
};

using Script = std::vector<Step>;

constexpr int kProbeFrames = 8; // without the leading reset (Erase FLASH, Write FLASH)

bool all_ff(const Bytes &b, int at, int n);
// The frames each operation sends on the small cartridge, in order.
Script script_of(Op op);
bool is_probe(Role r);

} // namespace matrix

#endif
