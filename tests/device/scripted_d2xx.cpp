/*
 * Answers D2XX calls from one global State, so port code can run with no hardware and no real
 * waiting. Bytes queued by deliver() carry an arrival time; FT_Read hands over those that are due
 * and moves the virtual clock forward to reach later ones, while FT_Write collects what the host
 * sends and may queue a reply. The setup calls return whatever status the test put into the state.
 * Since that state outlives a test, reset() has to run before each one.
 */
#include "scripted_d2xx.h"

#include <algorithm>
#include <cstring>

namespace scripted {

namespace {
State g_state;
// The address of this variable is the one handle value given out; its content is not used.
int g_handle_token;
FT_HANDLE token() { return &g_handle_token; }

// A handle counts as valid while at least one open has not been closed. All opens share the token,
// so after two opens and one close it is still accepted.
bool valid(FT_HANDLE h) { return h == token() && g_state.open_handles > 0; }

void log(const char *fn, std::vector<uint32_t> args = {}) { g_state.calls.push_back({fn, std::move(args)}); }

// Counts the bytes already due. It may stop at the first later one because deliver() keeps the
// queue sorted: with arrivals at 0, 0 and 100 ms and the clock at 50, the result is 2.
std::size_t available_now()
{
    std::size_t n = 0;
    for (const Arrival &a : g_state.incoming) {
        if (a.at_ms > g_state.now_ms)
            break;
        ++n;
    }
    return n;
}
} // namespace

State &state() { return g_state; }
// Assigns into the same object, so references obtained from state() stay usable. The clock goes
// back to 0, and queue, written bytes and call log are emptied.
void reset() { g_state = State(); }
// Integer division makes the clock step once per 1000 ms: at 1999 ms it is still one second past
// the base.
int64_t seconds() { return 1700000000 + g_state.now_ms / 1000; }

// at_ms is a point on the virtual clock, not a delay, so callers add now_ms themselves when they
// mean "from now".
void deliver(const std::vector<uint8_t> &bytes, int64_t at_ms)
{
    for (uint8_t b : bytes)
        g_state.incoming.push_back({at_ms, b});
    // The sort must be stable: bytes of one delivery share a time, and a plain sort could shuffle
    // them within a frame.
    std::stable_sort(g_state.incoming.begin(), g_state.incoming.end(),
                     [](const Arrival &a, const Arrival &b) { return a.at_ms < b.at_ms; });
}

int count_calls(const std::string &fn)
{
    return int(std::count_if(g_state.calls.begin(), g_state.calls.end(), [&](const Call &c) { return c.fn == fn; }));
}

std::vector<std::string> call_names()
{
    std::vector<std::string> names;
    for (const Call &c : g_state.calls)
        names.push_back(c.fn);
    return names;
}

} // namespace scripted

using scripted::g_state;

extern "C" {

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    // Logged before the status is looked at, so a failed attempt shows up in count_calls too.
    scripted::log("FT_Open", {uint32_t(deviceNumber)});
    if (g_state.open_status != FT_OK)
        return g_state.open_status;
    ++g_state.open_handles;
    *handle = scripted::token();
    return FT_OK;
}

FT_STATUS FT_OpenEx(void *arg, uint32_t flags, FT_HANDLE *handle)
{
    scripted::log("FT_OpenEx", {flags});
    // The serial is compared before open_status is considered, so a wrong serial gives
    // FT_DEVICE_NOT_FOUND even when another failure is scripted.
    if (flags == FT_OPEN_BY_SERIAL_NUMBER && g_state.serial != static_cast<const char *>(arg))
        return FT_DEVICE_NOT_FOUND;
    if (g_state.open_status != FT_OK)
        return g_state.open_status;
    ++g_state.open_handles;
    *handle = scripted::token();
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE h)
{
    scripted::log("FT_Close");
    if (!scripted::valid(h))
        return FT_INVALID_HANDLE;
    --g_state.open_handles;
    return FT_OK;
}

// Example with a 2000 ms timeout at clock 0, 16 bytes wanted and three due at 500: the clock jumps
// to 500, three bytes are copied, nothing else is queued, so the clock moves to 2000 and the call
// returns FT_OK with *read at 3.
FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read)
{
    scripted::log("FT_Read", {toRead});
    *read = 0;
    if (!scripted::valid(h))
        return FT_INVALID_HANDLE;
    // Fixed once on entry: bytes that arrive during the read do not extend it.
    const int64_t deadline = g_state.now_ms + g_state.read_timeout_ms;
    auto *out = static_cast<uint8_t *>(buf);
    for (;;) {
        while (*read < toRead && !g_state.incoming.empty() && g_state.incoming.front().at_ms <= g_state.now_ms) {
            out[(*read)++] = g_state.incoming.front().byte;
            g_state.incoming.pop_front();
        }
        if (*read == toRead)
            return FT_OK;
        if (!g_state.incoming.empty() && g_state.incoming.front().at_ms <= deadline) {
            g_state.now_ms = g_state.incoming.front().at_ms;
            continue;
        }
        g_state.now_ms = deadline;
        // A timeout is not an error status; the caller has to compare the count with what it asked
        // for.
        return FT_OK;
    }
}

FT_STATUS FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written)
{
    scripted::log("FT_Write", {toWrite});
    *written = 0;
    if (!scripted::valid(h))
        return FT_INVALID_HANDLE;
    // With write_limit 10 and a 140-byte frame, 10 bytes are stored, *written is 10 and the status
    // is FT_IO_ERROR.
    const uint32_t n = std::min(toWrite, g_state.write_limit);
    const auto *in = static_cast<const uint8_t *>(buf);
    g_state.written.insert(g_state.written.end(), in, in + n);
    *written = n;
    // The reply is due at the current time, so the next read gets it without moving the clock. It
    // is queued per call, after a short write as well.
    if (!g_state.reply_per_frame.empty())
        scripted::deliver(g_state.reply_per_frame, g_state.now_ms);
    return n == toWrite ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE, uint32_t baud)
{
    scripted::log("FT_SetBaudRate", {baud});
    return g_state.baud_status;
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    scripted::log("FT_SetDataCharacteristics", {wordLength, stopBits, parity});
    return g_state.data_status;
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE, uint8_t ms)
{
    scripted::log("FT_SetLatencyTimer", {ms});
    return g_state.latency_status;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE, uint32_t readMs, uint32_t writeMs)
{
    scripted::log("FT_SetTimeouts", {readMs, writeMs});
    // A refused call leaves the old read timeout in force, as FT_Read takes its deadline from this
    // field.
    if (g_state.timeouts_status == FT_OK)
        g_state.read_timeout_ms = readMs;
    return g_state.timeouts_status;
}

FT_STATUS FT_GetStatus(FT_HANDLE, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events)
{
    scripted::log("FT_GetStatus");
    *rxQueue = g_state.status_rx;
    *txQueue = g_state.status_tx;
    *events = 0;
    return FT_OK;
}

FT_STATUS FT_Purge(FT_HANDLE, uint32_t mask)
{
    scripted::log("FT_Purge", {mask});
    // Drops all of the queue, including bytes scheduled for later.
    if (mask & FT_PURGE_RX)
        g_state.incoming.clear();
    return FT_OK;
}

// Not written to the call log, so polling does not disturb tests that compare the list of calls.
FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue)
{
    *rxQueue = 0;
    if (!scripted::valid(h))
        return FT_INVALID_HANDLE;
    const std::size_t n = scripted::available_now();
    *rxQueue = uint32_t(n);
    if (n == 0)
        g_state.now_ms += 1; // polling costs virtual time, so wait loops end
    return FT_OK;
}

FT_STATUS FT_CreateDeviceInfoList(uint32_t *count)
{
    scripted::log("FT_CreateDeviceInfoList");
    *count = g_state.device_count;
    return FT_OK;
}

// *count is the capacity of the array on entry and the number of filled entries on return.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count)
{
    scripted::log("FT_GetDeviceInfoList", {*count});
    if (g_state.list_status != FT_OK)
        return g_state.list_status;
    for (uint32_t i = 0; i < *count && i < g_state.device_count; ++i) {
        std::memset(&list[i], 0, sizeof(list[i]));
        list[i].ID = 0x04036001;
        list[i].LocId = 0x0101 + i;
        // Just the first device has a serial; the others keep the empty string left by the memset,
        // which also provides the terminating zero for strncpy.
        if (i == 0)
            std::strncpy(list[i].SerialNumber, g_state.serial.c_str(), sizeof(list[i].SerialNumber) - 1);
    }
    *count = std::min(*count, g_state.device_count);
    return FT_OK;
}

} // extern "C"
