#ifndef QUORIN_TESTS_SCRIPTED_D2XX_H
#define QUORIN_TESTS_SCRIPTED_D2XX_H

// A third implementation of the D2XX functions, linked into the device-link
// tests in place of a real backend: it records every call, returns scripted
// statuses and delivers scripted bytes on a virtual millisecond clock.

#include "d2xx.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace scripted {

struct Call {
    std::string fn;
    std::vector<uint32_t> args;
};

struct Arrival {
    int64_t at_ms;
    uint8_t byte;
};

struct State {
    // scripted statuses (FT_OK unless set)
    FT_STATUS open_status = FT_OK;
    FT_STATUS baud_status = FT_OK;
    FT_STATUS latency_status = FT_OK;
    FT_STATUS data_status = FT_OK;
    FT_STATUS timeouts_status = FT_OK;
    FT_STATUS list_status = FT_OK;
    uint32_t device_count = 1;
    std::string serial = "AB12CD34EF";
    uint32_t status_rx = 0, status_tx = 0;
    uint32_t write_limit = UINT32_MAX; // bytes FT_Write accepts per call

    // line
    int64_t now_ms = 0;
    uint32_t read_timeout_ms = 0;
    std::deque<Arrival> incoming;
    std::vector<uint8_t> written;
    std::vector<Call> calls;
    int open_handles = 0;
    // a reply queued whenever a complete frame or byte is written (e.g. an ack per frame)
    std::vector<uint8_t> reply_per_frame;
};

State &state();
void reset();
int64_t seconds(); // whole seconds of the virtual clock, for set_port_clock
void deliver(const std::vector<uint8_t> &bytes, int64_t at_ms);
int count_calls(const std::string &fn);
std::vector<std::string> call_names();

} // namespace scripted

#endif
