#ifndef QUORIN_CLI_ADAPTER_SESSION_H
#define QUORIN_CLI_ADAPTER_SESSION_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program's D2XX backend needs around a run. Real adapters need nothing; the
// demo program's emulated adapter starts with its demo cartridge and keeps it between
// runs through QUORIN_DEMO_STATE (adapter_demo.cpp).
const char *cli_program_name();
// False with *error when the adapter cannot be set up (exit 4: a damaged demo state file).
bool prepare_adapter(QString *error);
// At exit: false with *error when the cartridge could not be saved.
bool release_adapter(QString *error);
// The serial of the adapter the window chose among several FT232R devices (QSettings),
// used when --adapter is not given; empty when there is none (always, for the demo).
QByteArray remembered_adapter();
// The files the adapter session itself reads and writes (the demo's state and its lock):
// never a run's output.
QStringList session_files();

#endif
