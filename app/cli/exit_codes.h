#ifndef QUORIN_CLI_EXIT_CODES_H
#define QUORIN_CLI_EXIT_CODES_H

// The exit codes of quorin-cli (also in the man page and the README).
enum CliExit : int {
    kExitOk = 0,
    kExitUsage = 1,        // bad option or argument; an operation refused as asked
    kExitAdapter = 2,      // adapter not found or not opened
    kExitTransfer = 3,     // transfer error after retries
    kExitFile = 4,         // file error
    kExitVerify = 5,       // verification failed or checksum mismatch
    kExitInterrupted = 130 // Ctrl-C, SIGTERM, SIGHUP
};

struct ExitCodeRow {
    int exit;
    const char *meaning;
};
extern const ExitCodeRow kExitCodes[];
extern const int kExitCodeCount;

// What an operation's result code (result_codes.h) ends the program with, and the next step.
struct ResultExitRow {
    int result;
    int exit;
    const char *todo; // what to do next; nullptr when there is nothing to say
};
extern const ResultExitRow kResultExits[];
extern const int kResultExitCount;

// The row of `result`; unknown codes count as transfer errors.
const ResultExitRow &result_exit(int result);

#endif
