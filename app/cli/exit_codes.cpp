/*
 * Holds the tables that turn an operation's result code into the program's exit code and a hint
 * for the user. result_exit searches kResultExits from the top and returns the matching row, or a
 * fallback row for a code not listed. kExitCodes separately pairs each exit code with its meaning
 * in words, so a new exit code needs a row there as well.
 */
#include "exit_codes.h"

#include "result_codes.h"

const ExitCodeRow kExitCodes[] = {
    {kExitOk, "success"},
    {kExitUsage, "usage error: bad option or argument, or the operation cannot go ahead as asked"},
    {kExitAdapter, "adapter not found or not opened"},
    {kExitTransfer, "transfer error after retries"},
    {kExitFile, "file error"},
    {kExitVerify, "verification failed or checksum mismatch"},
    {kExitInterrupted, "interrupted (Ctrl-C, SIGTERM or SIGHUP)"},
};
// Counted here because the header declares the array without a length, so sizeof cannot be used on
// it in other files.
const int kExitCodeCount = int(sizeof kExitCodes / sizeof kExitCodes[0]);

// Several results may share an exit code while their hints differ, as the three that end in
// kExitTransfer do. Keep one row per result, since the first match wins.
const ResultExitRow kResultExits[] = {
    {kResultSuccess, kExitOk, nullptr},
    {kResultCanceled, kExitInterrupted, "the operation stopped after the current bank or block; run it again to finish"},
    {kResultDeviceOpen, kExitAdapter, "plug the adapter in (quorin-cli list shows it) or close the program that holds it"},
    {kResultDeviceTransfer, kExitTransfer, "check the cable and the cartridge contacts, then run the command again"},
    {kResultTimeout, kExitTransfer, "the adapter stopped answering; unplug it, plug it in again and retry"},
    {kResultFailure, kExitTransfer, "check the cable and the cartridge contacts, then run the command again"},
    {kResultFileOpen, kExitFile, "check the path, the file's size and the folder's permissions"},
    {kResultFileTransfer, kExitFile, "check the free space and the folder's permissions"},
    {kResultFileRead, kExitFile, "check that the file is readable and not truncated"},
    {kResultBadFileSize, kExitFile, "the image must be a whole number of 64 KiB banks that fits the chip"},
    {kResultBackupFailed, kExitFile, "check the backup folder, or pass --no-backup to write without a backup"},
    {kResultEepromUnsupported, kExitUsage, "this adapter reaches SRAM saves only"},
    {kResultChecksumBad, kExitVerify, "a known-dump list (--dat) can vouch for an image whose checksum is off; --twice compares two reads"},
    {kResultVerifyFailed, kExitVerify, "erase the cartridge and program it again (quorin-cli program FILE --erase)"},
};
const int kResultExitCount = int(sizeof kResultExits / sizeof kResultExits[0]);

const ResultExitRow &result_exit(int result)
{
    // Static because the function returns a reference, which must outlive the call. Its result
    // field is a filler and not the code that was asked for; only the exit code and the hint carry
    // meaning.
    static const ResultExitRow unknown{0, kExitTransfer, "run the command again"};
    for (const ResultExitRow &row : kResultExits) {
        if (row.result == result)
            return row;
    }
    return unknown;
}
