#ifndef QUORIN_SECTOR_PROGRAM_H
#define QUORIN_SECTOR_PROGRAM_H

// Programming a flash chip that is not blank without erasing all of it: the sectors the
// image needs are erased (erase_for_image), then the image is programmed and, with
// `verify`, read back (program_flash), all on one open port. Both front ends run it.

#include "sector_erase.h"
#include "transfers.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

class AbstractPort;

struct SectorProgramRecord {
    SectorEraseRecord erase;
    TransferRecord program;
    bool programming = false; // the erase ended well and program_flash was started

    int retries() const { return erase.retries + program.retries; }
};

// The chip's capacity, id and program command, as the probe found them.
struct SectorProgramTarget {
    uint32_t capacity = 0;
    uint32_t flash_id = 0;
    bool use_alt_program = false;
};

// Progress runs over three phases on one bar (erase, write, verify; two without `verify`),
// each phase named in its reports. `erased`, when set, is called once the sectors are
// erased and read blank, before the first block goes out.
//
// Returns kResultNoSectorTable, nothing erased, when the chip does not describe its
// sectors (record->erase.geometry.problem says why); the code of erase_for_image's failure
// (record->erase tells where it stopped, sector_erase_state says where the chip stands);
// kResultCanceled when a cancel came during the erase's last sector (all erased, nothing
// programmed); otherwise program_flash's result, with record->programming set. `image` is
// open and is read from its start.
int erase_sectors_and_program(AbstractPort *port, FILE *image, const SectorProgramTarget &target, bool verify,
                              const TransferHooks &hooks, SectorProgramRecord *record,
                              const std::function<void(const SectorEraseRecord &)> &erased = nullptr);

// What the erase did, said before the write begins: in English (the command line), or
// `translated` for the window (context "Gui").
QString sectors_erased_line(const SectorEraseRecord &record, bool translated = false);

#endif
