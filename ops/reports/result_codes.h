#ifndef QUORIN_RESULT_CODES_H
#define QUORIN_RESULT_CODES_H

// Result codes with which every operation ends.
enum ResultCode : int {
    kResultSuccess = 1,
    kResultFailure = 0,
    kResultCanceled = 15,
    kResultTimeout = -1,
    kResultFileOpen = -2,
    kResultFileTransfer = -3,
    kResultFileRead = -4,
    kResultDeviceTransfer = -5,
    kResultDeviceOpen = -8,
    kResultBadFileSize = -9,
    kResultEepromUnsupported = -10,
    kResultEraseStarted = -11,
    kResultEraseFinished = -12,
    kResultProgramStarted = -13,
    kResultChecksumBad = -20,   // a complete dump whose footer checksum does not check out
    kResultVerifyFailed = -21,  // the read-back differs from what was written
    kResultBackupFailed = -22,  // the save backup could not be made; nothing was written
    kResultNoSectorTable = -23, // the flash chip does not describe its sectors; nothing was erased
    kResultDumpDiffers = -24    // a complete dump that differs from the file already under its name
};

struct ResultMessage {
    int code;
    const char *text; // English key, translated in context "Gui"
};

extern const ResultMessage kResultMessages[];
extern const int kResultMessageCount;

// The console message of a code, or nullptr for a code without one.
const char *result_message(int code);

#endif
