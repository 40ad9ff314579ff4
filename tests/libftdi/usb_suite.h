#ifndef QUORIN_TESTS_USB_SUITE_H
#define QUORIN_TESTS_USB_SUITE_H

// What the libftdi_usb_* suites share beyond usb_fixture.h: the checks every test ends
// with, and one transfer body run over the backend with its result compared byte for byte.
#include "usb_fixture.h"

namespace usbtest {

// Puts back what a test changed and checks that the backend let go of everything it took
// from libusb: handles, claims, contexts, lists, device references and transfers.
void end_usb_test();

enum class Op { Dump, SaveWrite, Program };

// Runs one transfer body over the libftdi backend; `exact` is set when the result is what
// the cartridge now holds (or the file now holds) byte for byte.
int run_op(Op op, bool *exact);
// The cartridge each transfer of run_op() runs against.
void load_cartridge(Op op);

} // namespace usbtest

#endif
