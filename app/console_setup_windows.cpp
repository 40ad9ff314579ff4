#include "console_setup.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

void prepare_console(bool window_program)
{
    // A window program started from a command prompt has no standard output; it writes into
    // the prompt's console instead. Started from Explorer there is none, and nothing is shown.
    if (window_program && GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    // Japanese and Chinese text is written as UTF-8; the console shows it as such.
    SetConsoleOutputCP(CP_UTF8);
    // No '\r' added before '\n': --json and the reports are the same bytes as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
