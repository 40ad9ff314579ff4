#include "operation_checks.h"

#include "result_codes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

namespace {

constexpr qint64 kBank = 65536;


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

QString with_dump_suffix(const QString &path, bool colour, bool *added)
{
    // ".wsc" holds ".ws": the test for a suffix already there is the same for both.
    const QString named = with_suffix(path, ".ws", added);
    return named.size() > path.size() && colour ? named + QLatin1Char('c') : named;
}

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

InputFile open_flash_image(const QString &path, const FlashModel &model)
{
    InputFile in = open_input(path, kLargestInput);
    if (in.code == kResultBadFileSize || (in.ok() && in.size > model.capacity)) {
        const qint64 size = in.ok() ? in.size : QFileInfo(path).size();
        in.close();
        in.code = kResultFileOpen;
        in.problem = QCoreApplication::translate("Gui", "The image is %1 bytes; the %2 flash chip holds %3 bytes. Choose an image that fits the "
                            "chip.")
                         .arg(size)
                         .arg(QString::fromLatin1(model.name))
                         .arg(model.capacity);
    } else if (in.ok() && (in.size == 0 || in.size % kBank != 0)) {
        in.close();
        in.code = kResultBadFileSize;
        in.problem = in.size == 0 ? QCoreApplication::translate("Gui", "The image %1 is empty: there is nothing to program.").arg(path)
                                  : QCoreApplication::translate("Gui", "The image is %1 bytes; it must be a whole number of 64 KiB banks.").arg(in.size);
    }
    return in;
}

InputFile open_save_file(const QString &path, const CartProfile &profile)
{
    InputFile in = open_input(path, kLargestInput);
    if (in.code == kResultBadFileSize || (in.ok() && in.size != profile.save_size)) {
        const qint64 size = in.ok() ? in.size : QFileInfo(path).size();
        in.close();
        in.code = kResultBadFileSize;
        in.problem = QCoreApplication::translate("Gui", "The file is %1 bytes; a save of the chosen RAM SIZE is %2 bytes. Choose the matching file "
                            "or set RAM SIZE.")
                         .arg(size)
                         .arg(profile.save_size);
    }
    return in;
}

Refusal check_program_after_erase(const FlashProbe &probe)
{
    Refusal r;
    if (find_flash_model(probe.flash_id()).capacity == 0)
        r.message = QT_TRANSLATE_NOOP("Gui", "Can not fount a support flash cart!");
    return r;
}
