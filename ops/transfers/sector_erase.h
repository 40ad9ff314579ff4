#ifndef QUORIN_SECTOR_ERASE_H
#define QUORIN_SECTOR_ERASE_H

// Erasing only what an image needs: the sectors of a flash chip that hold a block of the
// image that is not erased (0xFF), by the standard sector-erase sequence, each polled to
// its end within the chip's own maximum time and then read back blank.

#include "flash_cfi.h"
#include "transfer_hooks.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

class AbstractPort;

// A sector by its offset in the flash array.
struct SectorSpan {
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Why a sector erase stopped.
enum class SectorFailure { None, Link, Timeout, ChipError, NotBlank, Canceled, File };

struct SectorEraseRecord {
    FlashGeometry geometry;      // as the chip described itself (known false: nothing was erased)
    int planned = 0;             // sectors to erase
    int erased = 0;              // sectors erased and read back blank
    int already_blank = 0;       // sectors of the image's area that only hold 0xFF and read blank
    SectorFailure failure = SectorFailure::None;
    SectorSpan at;               // the sector where it stopped
    bool cartridge_changed = false; // an erase command went out
    int retries = 0;
};

// The sectors holding image bytes other than 0xFF, in address order, for an image of `size`
// bytes placed at the top of the chip (as the banks below bank 255 show it).
std::vector<SectorSpan> sectors_holding_data(const FlashGeometry &geometry, const uint8_t *image, uint32_t size);

// Asks the chip for its geometry (once per run, flash_cfi.h); when it has none that holds
// together, returns kResultSuccess with record->geometry.known false and changes nothing,
// and the caller erases the whole chip. Otherwise erases the sectors holding data, and
// also any other sector of the image's area that does not read blank (its stale bytes
// would fail the read-back), checks each erased sector blank, and returns kResultSuccess;
// or the code of the first failure with record->failure and record->at. A cancel is
// looked at before each sector (a started sector erase runs to its end). `port` is open;
// `image` is read from its start and left at its start.
int erase_for_image(AbstractPort *port, FILE *image, uint32_t capacity, uint32_t flash_id,
                    const TransferHooks &hooks, SectorEraseRecord *record);

// Where the chip stands after a failed or stopped sector erase, for the user: in English
// (the command line's errors), or `translated` for the window (context "Gui").
QString sector_erase_state(int code, const SectorEraseRecord &record, bool translated = false);

#endif
