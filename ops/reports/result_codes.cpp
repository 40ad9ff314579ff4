#include "result_codes.h"

#include <QtGlobal>

// QT_TRANSLATE_NOOP marks the texts for the "Gui" context; print_error translates them.
const ResultMessage kResultMessages[] = {
    {kResultSuccess, QT_TRANSLATE_NOOP("Gui", ">Success!")},
    {kResultFailure, QT_TRANSLATE_NOOP("Gui", ">Operation failure.")},
    {kResultCanceled, QT_TRANSLATE_NOOP("Gui", ">Canceled.")},
    {kResultTimeout, QT_TRANSLATE_NOOP("Gui", ">Timeout!")},
    {kResultFileOpen, QT_TRANSLATE_NOOP("Gui", ">Error opening file.")},
    {kResultFileTransfer, QT_TRANSLATE_NOOP("Gui", ">File write error.")},
    {kResultFileRead, QT_TRANSLATE_NOOP("Gui", ">File read error.")},
    {kResultDeviceTransfer, QT_TRANSLATE_NOOP("Gui", ">Error sending data to device.")},
    {kResultDeviceOpen, QT_TRANSLATE_NOOP("Gui", ">Error opening device.")},
    {kResultBadFileSize, QT_TRANSLATE_NOOP("Gui", ">Bad file size.")},
    {kResultEepromUnsupported, QT_TRANSLATE_NOOP("Gui", ">Not support eep save.")},
    {kResultEraseStarted, QT_TRANSLATE_NOOP("Gui", ">Erase flash, please wait.")},
    {kResultEraseFinished, QT_TRANSLATE_NOOP("Gui", ">Erase flash OK.")},
    {kResultProgramStarted, QT_TRANSLATE_NOOP("Gui", ">Start flash ROM, please wait.")},
    {kResultChecksumBad,
     QT_TRANSLATE_NOOP("Gui", ">Dump finished, but it does not check out: its checksum does not match. Clean the "
                              "cartridge contacts and dump again.")},
    {kResultVerifyFailed,
     QT_TRANSLATE_NOOP("Gui", ">Verification failed: the cartridge does not hold what was written.")},
    {kResultBackupFailed,
     QT_TRANSLATE_NOOP("Gui", ">Could not back up the save memory: nothing was written to the cartridge.")},
    {kResultNoSectorTable,
     QT_TRANSLATE_NOOP("Gui", ">Nothing was erased: this flash chip does not describe its sectors, so only the whole "
                              "chip can be erased.")},
    {kResultDumpDiffers,
     QT_TRANSLATE_NOOP("Gui", ">Dump finished, but it differs from the existing file, which was left as it is.")},
};
const int kResultMessageCount = int(sizeof(kResultMessages) / sizeof(kResultMessages[0]));

const char *result_message(int code)
{
    for (const ResultMessage &m : kResultMessages) {
        if (m.code == code)
            return m.text;
    }
    return nullptr;
}
