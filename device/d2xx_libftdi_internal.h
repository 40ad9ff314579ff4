// What the files of the libftdi backend share; nothing else includes this.
//
//   d2xx_libftdi_devices.cpp  libftdi's side: listing, describing and opening FT232R devices,
//                             their settings, the D2XX device list, ftdi_sio given back at exit
//   d2xx_libftdi_pipe.cpp     the receive pipe and a handle's byte stream
//   d2xx_libftdi.cpp          handles and the D2XX entry points
#ifndef QUORIN_D2XX_LIBFTDI_INTERNAL_H
#define QUORIN_D2XX_LIBFTDI_INTERNAL_H

#include "d2xx.h"
#include "d2xx_libftdi_seam.h"

#include <cstdint>
#include <vector>

namespace d2xx_libftdi {

// The table every library call goes through (d2xx_libftdi_devices.cpp).
extern Ops g_ops;

// The chip's latency timer as an open leaves it (its power-on value).
constexpr uint8_t kOpenLatencyMs = 16;

// The FT232R devices, in bus order: the only ones listed or opened, so a cable of another
// FTDI kind is never written to. A negative libftdi code when the bus cannot be read.
int adapter_chips(ftdi_context *ctx, std::vector<ListedDevice> *out);

// Which of `chips` FT_OpenEx means by `arg` and `flags`; -1 when none. Of several devices
// with one serial the first is taken (the caller decides whether that is acceptable).
int open_target(const std::vector<ListedDevice> &chips, const void *arg, uint32_t flags);

// How an open_at result reads as a D2XX status.
FT_STATUS open_status(int code);

// A handle that is open now and the device it holds (d2xx_libftdi.cpp).
struct OpenDevice {
    FT_HANDLE handle;
    ListedDevice device;
};
std::vector<OpenDevice> open_devices();

} // namespace d2xx_libftdi

#endif
