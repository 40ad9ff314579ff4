// Cart Info and the start-up adapter check: synchronous queries on the GUI thread.
#include "gui.h"

#include "abstract_port.h"
#include "cart_header.h"
#include "cart_info.h"
#include "commands.h"
#include "console.h"
#include "dump_name.h"
#include "flash_probe.h"
#include "rom_footer.h"
#include "result_codes.h"
#include "settings.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>
#include <memory>

namespace {

QString version_digits(const DeviceInfo &info)
{
    return QString::asprintf(" %d%d.%d%d", info.version[0], info.version[1], info.version[2],
                             info.version[3]);
}

} // namespace

void Gui::show_info()
{
    if (!adapter_settled()) {
        print_error(kResultDeviceOpen);
        return;
    }
    const std::unique_ptr<AbstractPort> info_port(create_port());
    const std::unique_ptr<AbstractPort> port(create_port());
    const CartInfo info = read_cart_info(info_port.get(), port.get());
    proposed_rom_name.clear(); // the cartridge may have changed
    slot_game = BackupGame();
    if (info.result == 1)
        known_adapter = info.adapter;
    begin_run(info.adapter);
    if (info.result != 1) {
        print_error(info.result);
        return;
    }
    // A header that did not arrive whole tells nothing about the game.
    if (info.header_complete)
        slot_game = backup_game_of(info.header);
    console->print_line(tr("--Device information--"));
    console->print_line(tr("Device firmware version:") + version_digits(info.device));

    console->print_line(tr("\n--Flash information--"));
    console->print_line(QCoreApplication::translate("Gui", find_flash_model(info.probe.flash_id()).info_line));
    console->print_line(QString());

    const CartHeaderInfo &cart = info.decoded;
    console->print_line(tr("--Cartridge information--"));
    if (info.blank)
        console->print_line(tr("The cartridge is blank: its header reads all 0xFF (an erased flash cartridge, or an "
                               "empty slot). The values below mean nothing."));
    console->print_line(tr("Developer : ") + QString::fromLatin1(cart.developer));
    console->print_line(tr("MinimumSystem : ") + QString::fromLatin1(cart.system));
    console->print_line(tr("ROM SIZE : ") + QString::number(cart.rom_size));
    if (cart.save_type == kSaveEeprom)
        console->print_line(tr("RAM TYPE : EEP."));
    else if (cart.save_type == kSaveSram)
        console->print_line(tr("RAM TYPE : SRAM."));
    else
        console->print_line(tr("RAM TYPE : NONE."));
    console->print_line(tr("RAM SIZE : ") + QString::number(cart.save_size));
    for (const QString &line : footer_id_lines(decode_rom_footer(info.header)))
        console->print_line(line);
    console->print_separator();

    proposed_rom_name = header_dump_name(decode_rom_footer(info.header));

    settings->setSaveSize(cart.save_size);
    settings->setRomSize(cart.rom_size);
    settings->setRamType(cart.save_type);
}

void Gui::startup_info()
{
    DeviceInfo info;
    const std::unique_ptr<AbstractPort> port(create_port());
    AdapterIdentity adapter;
    if (adapter_settled() && read_adapter_identity(port.get(), &adapter, &info) == 1) {
        // Runs on this adapter later name its firmware without asking again.
        known_adapter = adapter;
        console->print_line(tr("Device connected"));
        console->print_line(tr("Device firmware version:") + version_digits(info));
    } else {
        console->print_line(tr("Device not found!"));
    }
    console->print_separator();
}
