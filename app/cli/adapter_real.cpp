// quorin-cli: libftdi finds the adapters itself.
#include "adapter_session.h"

const char *cli_program_name() { return "quorin-cli"; }

bool prepare_adapter(QString *) { return true; }

bool release_adapter(QString *) { return true; }
