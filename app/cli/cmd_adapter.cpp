// info and list: what the adapter and the cartridge say about themselves.
#include "adapter_words.h"
#include "cart_info.h"
#include "cli_output.h"
#include "cli_support.h"
#include "cli_commands.h"
#include "exit_codes.h"
#include "rom_footer.h"
#include "sizes.h"
#include "usb_port.h"

#include <QJsonObject>

#include <vector>

namespace {

QString save_type_line(int type)
{
    if (type == kSaveEeprom)
        return gui_text("RAM TYPE : EEP.");
    if (type == kSaveSram)
        return gui_text("RAM TYPE : SRAM.");
    return gui_text("RAM TYPE : NONE.");
}

// A size of the footer as the window prints it (bytes), then in both units when there is one.
QString footer_size(int32_t bytes)
{
    if (bytes <= 0)
        return QString::number(bytes);
    const QString bits = bit_size_text(bytes);
    return QStringLiteral("%1 (%2)").arg(bytes).arg(bits.isEmpty() ? byte_size_text(bytes)
                                                                   : byte_size_text(bytes) + QStringLiteral(", ") + bits);
}

} // namespace

int run_info(CliContext &c)
{
    CartInfo info;
    int exit = kExitOk;
    if (!query_cartridge(c, &info, &exit))
        return exit;
    const FlashModel &model = find_flash_model(info.probe.flash_id());
    const CartHeaderInfo &cart = info.decoded;
    const RomFooter footer = decode_rom_footer(info.header);

    c.out.say(gui_text("--Device information--"));
    c.out.say(gui_text("Device firmware version:") + QLatin1Char(' ') + firmware_text(info.device));
    c.out.say(gui_text("\n--Flash information--").trimmed());
    c.out.say(gui_text(model.info_line));
    c.out.say(gui_text("--Cartridge information--"));
    if (info.blank)
        c.out.say(gui_text("The cartridge is blank: its header reads all 0xFF (an erased flash cartridge, or an "
                           "empty slot). The values below mean nothing."));
    c.out.say(gui_text("Developer : ") + QString::fromLatin1(cart.developer));
    c.out.say(gui_text("MinimumSystem : ") + QString::fromLatin1(cart.system));
    c.out.say(gui_text("ROM SIZE : ") + footer_size(cart.rom_size));
    c.out.say(save_type_line(cart.save_type));
    c.out.say(gui_text("RAM SIZE : ") + footer_size(cart.save_size));
    if (const char *mapper = mapper_name(footer.mapper))
        c.out.say(gui_text(QT_TRANSLATE_NOOP("Gui", "Mapper : %1")).arg(QLatin1String(mapper)));
    c.out.say(gui_text(QT_TRANSLATE_NOOP("Gui", "Game : 0x%1, version %2, %3"))
                  .arg(footer.game_id, 2, 16, QLatin1Char('0'))
                  .arg(footer.version)
                  .arg(footer.colour ? gui_text(QT_TRANSLATE_NOOP("Gui", "colour")) : gui_text(QT_TRANSLATE_NOOP("Gui", "mono"))));

    c.out.set(QStringLiteral("firmware"), firmware_text(info.device));
    QJsonObject flash;
    flash.insert(QStringLiteral("id"), QString::number(info.probe.flash_id(), 16).rightJustified(8, QLatin1Char('0')));
    flash.insert(QStringLiteral("model"), model.name ? QString::fromLatin1(model.name) : QString());
    flash.insert(QStringLiteral("capacity"), int(model.capacity));
    flash.insert(QStringLiteral("blank"), info.probe.blank());
    c.out.set(QStringLiteral("flash"), flash);
    QJsonObject header;
    header.insert(QStringLiteral("developer"), QString::fromLatin1(cart.developer));
    header.insert(QStringLiteral("system"), QString::fromLatin1(cart.system));
    header.insert(QStringLiteral("rom_size"), int(cart.rom_size));
    header.insert(QStringLiteral("save_type"), QLatin1String(save_type_name(cart.save_type)));
    header.insert(QStringLiteral("save_size"), int(cart.save_size));
    header.insert(QStringLiteral("game_id"), footer.game_id);
    header.insert(QStringLiteral("version"), footer.version);
    header.insert(QStringLiteral("checksum"), int(footer.checksum));
    header.insert(QStringLiteral("blank"), info.blank);
    c.out.set(QStringLiteral("cartridge"), header);
    return kExitOk;
}

int run_list(CliContext &c)
{
    std::vector<ListedAdapter> present;
    if (!list_adapters(&present))
        return c.out.fail(kExitAdapter, QStringLiteral("the list of adapters cannot be read"),
                          QStringLiteral("unplug the adapter, plug it in again and retry"));
    const QByteArray chosen = chosen_adapter();
    for (const ListedAdapter &a : present) {
        const QString description =
            !a.readable ? QStringLiteral("(strings unreadable: no permission)") : a.description;
        const QString serial =
            a.serial.isEmpty() ? QStringLiteral("no serial") : QStringLiteral("serial %1").arg(QString::fromUtf8(a.serial));
        const bool is_chosen = !chosen.isEmpty() && a.readable && a.serial == chosen;
        int bus = 0, device = 0;
        const QString place = bus_and_device(a.location, &bus, &device)
                                  ? QStringLiteral("bus %1 device %2 (location %3)")
                                        .arg(bus)
                                        .arg(device)
                                        .arg(location_text(a.location))
                                  : QStringLiteral("location %1").arg(location_text(a.location));
        c.out.say(QStringLiteral("%1  %2  %3%4")
                      .arg(description, serial, place, is_chosen ? QStringLiteral("  (chosen)") : QString()));
    }
    c.out.set(QStringLiteral("adapters"), adapters_json(present, chosen));
    if (present.empty())
        return c.out.fail(kExitAdapter, QStringLiteral("no adapter found"),
                          QStringLiteral("plug the adapter in and check its cable"));
    return kExitOk;
}
