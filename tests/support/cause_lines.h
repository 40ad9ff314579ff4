#ifndef QUORIN_TESTS_CAUSE_LINES_H
#define QUORIN_TESTS_CAUSE_LINES_H

// The line the window prints after a failure's message to say why and what to do next,
// and the erase question, written out as a user reads them (English). Each test picks
// the one that fits the situation it sets up.

#include "test_platform.h"

#include <QString>

#include <cstring>

namespace cause {

// The driver's device list is empty (nothing plugged in, or the adapter went away).
inline const QString kNoAdapter = QStringLiteral(
    "No adapter found: the USB device list is empty. Plug the adapter in (with a data cable) and try again.");
// The adapter is listed, but opening it failed (permissions, held by another program).
// What to do about it depends on the system (no udev rule on Windows).
inline const QString kRefused = QString::fromLatin1(testplatform::refused_adapter_line());

// After "Please set ROM SIZE." and "Please set RAM TYPE and RAM SIZE.".
inline const QString kRomSizeHint = QStringLiteral("Cart Info reads the ROM SIZE from the cartridge and fills it in.");
inline const QString kRamHint =
    QStringLiteral("Cart Info reads the RAM TYPE and RAM SIZE from the cartridge and fills them in.");
// After "EEP not support." and ">Not support eep save.".
inline const QString kEeprom = QStringLiteral(
    "EEPROM saves cannot be reached through this adapter: its firmware reads and writes SRAM saves only.");

// A file that could not be opened: its path and the system's words for `error` (an errno value).
inline QString file(const QString &path, int error)
{
    return QStringLiteral("File %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Write RAM with a file of the wrong size.
inline QString bad_save_size(long long file_bytes, long long save_bytes)
{
    return QStringLiteral("The file is %1 bytes; a save of the chosen RAM SIZE is %2 bytes. Choose the matching "
                          "file or set RAM SIZE.")
        .arg(file_bytes)
        .arg(save_bytes);
}

// Write FLASH with an image larger than the chip.
inline QString image_too_large(long long image_bytes, const QString &model, long long capacity)
{
    return QStringLiteral("The image is %1 bytes; the %2 flash chip holds %3 bytes. Choose an image that fits the "
                          "chip.")
        .arg(image_bytes)
        .arg(model)
        .arg(capacity);
}

// The question Erase FLASH asks before it erases (`model` as the flash line names it,
// without "Found" and "!", or "unrecognised").
inline QString erase_question(const QString &model, int seconds)
{
    return QStringLiteral("Erase the whole %1 flash chip? Everything on it is lost.\nAn erase typically takes about "
                          "%2 seconds and cannot be stopped once started.")
        .arg(model)
        .arg(seconds);
}

// The question Write FLASH asks of a chip that is not empty.
inline QString sector_erase_question(const QString &model)
{
    return QStringLiteral("The %1 flash chip is not empty. Erase only the sectors the image needs, then write the "
                          "image and verify it?\nWhat those sectors hold now is lost; the rest of the chip keeps its "
                          "contents.")
        .arg(model);
}

} // namespace cause

#endif
