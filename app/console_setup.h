#ifndef QUORIN_CONSOLE_SETUP_H
#define QUORIN_CONSOLE_SETUP_H

// Standard output and error as the programs write them: UTF-8 text with '\n' line ends,
// the same bytes on every system (console_setup_posix.cpp, console_setup_windows.cpp).
// `window_program`: the window program, which on Windows has no console of its own and
// borrows the one it was started from for --help and --version.
void prepare_console(bool window_program);

#endif
