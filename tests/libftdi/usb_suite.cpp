/*
 * Carries one dump, save write or flash program through to a byte comparison, and checks after a
 * test that what was taken has been given back. load_cartridge() must come before run_op(), which
 * inserts no cartridge itself. Once a transfer has run, the comparison is made whatever its result
 * code, so a caller can catch success reported over wrong data.
 */
#include "usb_suite.h"

#include "cart_profile.h"
#include "result_codes.h"
#include "transfers.h"

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace usbtest {

void end_usb_test()
{
    // Restoring comes before the checks: a failed QCOMPARE returns from this function at once and
    // would leave the globals changed.
    set_chosen_adapter(QByteArray());
    d2xx_libftdi::restore_ftdi_ops();
    set_port_clock(nullptr);
    const fakeusb::State &s = fakeusb::state();
    QCOMPARE(d2xx_libftdi::open_handle_count(), 0);
    QCOMPARE(s.opens, s.closes);
    QCOMPARE(s.claims, s.releases);
    QCOMPARE(s.inits, s.exits);
    QCOMPARE(s.config_gets, s.config_frees);
    QCOMPARE(s.lists, s.list_frees);
    QCOMPARE(s.device_refs, 0);
    QCOMPARE(s.transfers_live, 0);
    QCOMPARE(s.abandoned_transfers, 0);
}

// Runs one transfer body over the libftdi backend; true when the result is what the
// cartridge now holds (or the file now holds) byte for byte.
int run_op(Op op, bool *exact)
{
    *exact = false;
    Port port;
    if (!port.open())
        return kResultDeviceOpen;
    FILE *file = std::tmpfile();
    if (!file)
        return kResultFileOpen;
    int rc = kResultFailure;
    std::vector<uint8_t> buffer(kBankSize);
    CartProfile profile;
    Bytes expected;
    switch (op) {
    case Op::Dump:
        profile.rom_size = 0x20000;
        rc = dump_rom(&port, file, profile, buffer.data(), TransferHooks());
        *exact = file_contents(file) == sim::adapter().rom_contents();
        break;
    case Op::SaveWrite:
        expected = random_bytes(0x8000, 21);
        std::fwrite(expected.data(), 1, expected.size(), file);
        std::fflush(file);
        std::rewind(file);
        profile.save_size = int32_t(expected.size());
        profile.save_type = kSaveSram;
        rc = write_save(&port, file, profile, TransferHooks());
        *exact = sim::adapter().sram_contents() == expected;
        break;
    case Op::Program: {
        expected = random_bytes(0x10000, 22);
        std::fwrite(expected.data(), 1, expected.size(), file);
        std::fflush(file);
        std::rewind(file);
        rc = program_flash(&port, file, int32_t(sim::kFlashChips[0].capacity), false, TransferHooks());
        // Only the end of the chip is compared: the 0x10000-byte image must match the last 65536
        // bytes, and whatever lies below them is ignored.
        const Bytes flash = sim::adapter().rom_contents();
        *exact = std::equal(expected.begin(), expected.end(), flash.end() - std::ptrdiff_t(expected.size()));
        break;
    }
    }
    // The comparisons have to be done by now, as closing a tmpfile() deletes it.
    std::fclose(file);
    port.close();
    return rc;
}

void load_cartridge(Op op)
{
    switch (op) {
    case Op::Dump: sim::adapter().insert_mask_rom(rom_with_header(0x20000, 0x01, 20), 0); break;
    // The 0x8000 bytes of SRAM must equal the length run_op() writes, because its vector
    // comparison also fails on a different size.
    case Op::SaveWrite: sim::adapter().insert_mask_rom(Bytes(0x10000, 0x00), 0x8000); break;
    case Op::Program: sim::adapter().insert_flash(sim::kFlashChips[0], 0); break;
    }
}

} // namespace usbtest
