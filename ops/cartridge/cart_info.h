#ifndef QUORIN_CART_INFO_H
#define QUORIN_CART_INFO_H

#include "cart_header.h"
#include "commands.h"
#include "flash_probe.h"
#include "provenance.h"
#include "rom_footer.h"

#include <QStringList>

class AbstractPort;

// What Cart Info learns: the adapter, the flash chip and the ROM header.
struct CartInfo {
    int result = 0;          // of the adapter query: 1, or its failure code (0, -5, -8)
    DeviceInfo device;
    AdapterIdentity adapter; // the adapter that answered the query
    FlashProbe probe;
    uint8_t header[16] = {};
    CartHeaderInfo decoded;
    bool blank = false;      // the header reads all 0xFF: an erased flash cartridge or an empty slot
    bool header_complete = false; // all 16 header bytes arrived (else the rest of `header` is zeros)
};

// The adapter query on `info_port`, then the flash probe and the header read on `port`;
// each opens and closes its port. Stops after a failed query.
CartInfo read_cart_info(AbstractPort *info_port, AbstractPort *port);

// Opens `port`, notes the serial of the adapter it opened, asks its device information and
// closes it again: the traffic of cmd_device_info, nothing more. Returns its result (1 when
// the adapter answered; then identity->firmware is set). `info` may be null.
int read_adapter_identity(AbstractPort *port, AdapterIdentity *identity, DeviceInfo *info = nullptr);

// The footer's ids in Cart Info, after the header's lines: publisher id, game id, version
// (translated, context "Gui").
QStringList footer_id_lines(const RomFooter &footer);

#endif
