#ifndef QUORIN_CLI_SUBCOMMANDS_H
#define QUORIN_CLI_SUBCOMMANDS_H

#include "cli_args.h"

// One handler per subcommand; each returns the exit code (exit_codes.h).
int run_info(CliContext &c);    // cmd_adapter.cpp
int run_list(CliContext &c);    // cmd_adapter.cpp
int run_dump(CliContext &c);    // cmd_rom.cpp
int run_check(CliContext &c);   // cmd_rom.cpp
int run_save_read(CliContext &c);  // cmd_save.cpp
int run_save_write(CliContext &c); // cmd_save.cpp
int run_save_convert(CliContext &c); // cmd_save_files.cpp
int run_save_backups(CliContext &c); // cmd_save_files.cpp
int run_erase(CliContext &c);   // cmd_flash.cpp
int run_program(CliContext &c); // cmd_flash.cpp

#endif
