#include "operation_checks.h"

#include <QtGlobal>

namespace {

QString with_suffix(const QString &path, const char *suffix, bool *added)
{
    const QLatin1String s(suffix);
    const bool add = !path.contains(s, Qt::CaseInsensitive);
    if (added)
        *added = add;
    return add ? path + s : path;
}

} // namespace

Refusal check_rom_profile(const CartProfile &profile)
{
    Refusal r;
    if (profile.rom_size == 0) {
        r.message = QT_TRANSLATE_NOOP("Gui", "Please set ROM SIZE.");
        r.hint = QT_TRANSLATE_NOOP("Gui", "Cart Info reads the ROM SIZE from the cartridge and fills it in.");
    }
    return r;
}

Refusal check_save_profile(const CartProfile &profile)
{
    Refusal r;
    if (profile.save_type == kSaveNone || profile.save_size == 0) {
        r.message = QT_TRANSLATE_NOOP("Gui", "Please set RAM TYPE and RAM SIZE.");
        r.hint = QT_TRANSLATE_NOOP("Gui", "Cart Info reads the RAM TYPE and RAM SIZE from the cartridge and fills them in.");
    } else if (profile.save_type == kSaveEeprom) {
        r.message = QT_TRANSLATE_NOOP("Gui", "EEP not support.");
        r.hint = QT_TRANSLATE_NOOP("Gui", "EEPROM saves cannot be reached through this adapter: its firmware reads and "
                                          "writes SRAM saves only.");
    }
    return r;
}

QString with_dump_suffix(const QString &path, bool *added) { return with_suffix(path, ".ws", added); }

QString with_save_suffix(const QString &path, bool *added) { return with_suffix(path, ".sav", added); }

FlashWritePlan plan_flash_write(const FlashProbe &probe)
{
    FlashWritePlan plan;
    const FlashModel &model = find_flash_model(probe.flash_id());
    if (model.capacity == 0)
        plan.refusal.message = QT_TRANSLATE_NOOP("Gui", "Can not fount a support flash cart!");
    else if (!probe.blank())
        plan.refusal.message = QT_TRANSLATE_NOOP("Gui", "Flash cartridge is not empty,Please erase first!");
    else
        plan.model = &model;
    return plan;
}

long file_length(FILE *file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}
