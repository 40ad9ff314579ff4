#include "console_setup.h"

// The terminal takes the bytes as they are.
void prepare_console(bool) {}
