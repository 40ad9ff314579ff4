#ifndef QUORIN_TESTS_CLI_INPUTS_H
#define QUORIN_TESTS_CLI_INPUTS_H

// The files the tst_cli_* suites hand quorin-demo-cli, put in the harness's folder before
// their first test: good.ws and bad.ws (1 MiB images, the second with a wrong checksum)
// and mine.sav (a 32 KiB save).
#include "cli_fixture.h"

inline bool write_cli_inputs(const CliHarness &cli)
{
    QByteArray save(0x8000, '\0');
    for (int i = 0; i < save.size(); ++i)
        save[i] = char(i * 7 + 3);
    return write_file(cli.at(QStringLiteral("good.ws")), make_image(0x100000, true))
        && write_file(cli.at(QStringLiteral("bad.ws")), make_image(0x100000, false))
        && write_file(cli.at(QStringLiteral("mine.sav")), save);
}

#endif
