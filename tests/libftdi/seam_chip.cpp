#include "seam_chip.h"

#include <algorithm>
#include <cstring>

namespace seamchip {

using namespace d2xx_libftdi;

FakeChip chip;

namespace {

ftdi_context *fake_context()
{
    return reinterpret_cast<ftdi_context *>(&chip);
}

ftdi_context *f_context_new()
{
    ++chip.contexts_live;
    return fake_context();
}
void f_context_free(ftdi_context *)
{
    --chip.contexts_live;
}
int f_enumerate(ftdi_context *, std::vector<ListedDevice> *out)
{
    if (chip.enumerate_rc < 0)
        return chip.enumerate_rc;
    *out = chip.devices;
    return int(out->size());
}
int f_open_at(ftdi_context *, const ListedDevice &which, ListedDevice *opened)
{
    if (chip.open_rc != 0)
        return chip.open_rc;
    for (const ListedDevice &d : chip.devices) {
        if (d.bus == which.bus && d.address == which.address) {
            *opened = d;
            if (chip.serial_at_open)
                std::strncpy(opened->serial, chip.serial_at_open, sizeof opened->serial - 1);
            return 0;
        }
    }
    return kOpenGone;
}
int f_usb_close(ftdi_context *)
{
    ++chip.usb_closes;
    return 0;
}
int f_reset_modes(ftdi_context *)
{
    ++chip.calls;
    ++chip.mode_resets;
    return chip.reset_modes_rc;
}
RxPipe *fake_pipe()
{
    return reinterpret_cast<RxPipe *>(&chip.pipes_live);
}
int f_rx_start(ftdi_context *, RxPipe **pipe)
{
    ++chip.calls;
    *pipe = nullptr;
    if (chip.rx_start_rc != 0)
        return chip.rx_start_rc;
    ++chip.pipes_live;
    ++chip.pipe_starts;
    *pipe = fake_pipe();
    return 0;
}
void f_rx_stop(RxPipe *pipe)
{
    if (pipe)
        --chip.pipes_live;
}
int f_set_baudrate(ftdi_context *, int baud)
{
    ++chip.calls;
    if (chip.baud_rc != 0)
        return chip.baud_rc;
    chip.baud = baud;
    return 0;
}
int f_set_line_property(ftdi_context *, int bits, int stop, int parity)
{
    ++chip.calls;
    chip.bits = bits;
    chip.stop = stop;
    chip.parity = parity;
    return 0;
}
int f_set_latency_timer(ftdi_context *, unsigned char ms)
{
    ++chip.calls;
    chip.latency = ms;
    return 0;
}
int f_tciflush(ftdi_context *)
{
    ++chip.calls;
    ++chip.tciflushes;
    return 0;
}
int f_tcoflush(ftdi_context *)
{
    ++chip.calls;
    ++chip.tcoflushes;
    return 0;
}
// Packets as the chip sends them: two status bytes, then up to 62 data bytes; as many as
// one transfer holds. Returns the data bytes used.
std::size_t packets(const std::vector<uint8_t> &bytes, uint8_t line_status, unsigned char *buf, int *len)
{
    *len = 0;
    std::size_t at = 0;
    do {
        const std::size_t k = std::min<std::size_t>(62, bytes.size() - at);
        buf[*len] = 0x01;
        buf[*len + 1] = at == 0 ? line_status : 0x60;
        if (k > 0)
            std::memcpy(buf + *len + 2, bytes.data() + at, k);
        *len += int(2 + k);
        at += k;
    } while (at < bytes.size() && *len + 64 <= kRxTransferSize);
    return at;
}
int f_rx_next(RxPipe *, unsigned char *buf, int *len, int *status, int wait_ms)
{
    ++chip.calls;
    *len = 0;
    *status = 0;
    if (!chip.arrivals.empty() && chip.arrivals.front().at_ms <= chip.now) {
        Arrival &a = chip.arrivals.front();
        chip.now += 1;  // one transfer's worth of line time
        ++chip.pumps;
        *status = a.rc;
        if (a.bytes.empty() && a.rc != 0) {
            chip.arrivals.pop_front();  // a failed transfer with nothing in it
            return 1;
        }
        const std::size_t used = packets(a.bytes, a.line_status, buf, len);
        a.bytes.erase(a.bytes.begin(), a.bytes.begin() + std::ptrdiff_t(used));
        if (a.bytes.empty())
            chip.arrivals.pop_front();
        else
            *status = 0;  // the rest comes in the next transfer, which ends as scripted
        return 1;
    }
    // Idle: the chip answers with its status bytes only when the latency timer fires.
    if (wait_ms < chip.latency) {
        chip.now += wait_ms;
        return 0;
    }
    chip.now += chip.latency;
    ++chip.pumps;
    packets({}, 0x60, buf, len);
    return 1;
}
int f_bulk_write(ftdi_context *, const unsigned char *buf, int size, int *transferred, unsigned int timeout_ms)
{
    ++chip.calls;
    chip.write_sizes.push_back(size);
    chip.write_timeouts.push_back(timeout_ms);
    WriteStep step{size, 0};
    if (!chip.write_steps.empty()) {
        step = chip.write_steps.front();
        chip.write_steps.pop_front();
    }
    const int n = std::min(step.accept, size);
    chip.written.insert(chip.written.end(), buf, buf + n);
    *transferred = n;
    chip.now += step.rc == kUsbErrorTimeout ? int64_t(timeout_ms) : 1;
    return step.rc;
}
int64_t f_now_ms()
{
    return chip.now;
}

} // namespace

ListedDevice listed(uint16_t product, uint16_t bcd, uint8_t address, const char *serial, const char *desc)
{
    ListedDevice d;
    d.vendor = 0x0403;
    d.product = product;
    d.bcd_device = bcd;
    d.bus = 1;
    d.address = address;
    d.strings_read = true;
    std::strncpy(d.serial, serial, sizeof d.serial - 1);
    std::strncpy(d.description, desc, sizeof d.description - 1);
    return d;
}

std::vector<uint8_t> pattern(std::size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
}

void install()
{
    chip = FakeChip();
    chip.devices.push_back(listed(0x6001, 0x0600, 5, "QR0A1B2C", "FT232R USB UART"));
    Ops &ops = ftdi_ops();
    ops.context_new = f_context_new;
    ops.context_free = f_context_free;
    ops.enumerate = f_enumerate;
    ops.open_at = f_open_at;
    ops.usb_close = f_usb_close;
    ops.reset_modes = f_reset_modes;
    ops.rx_start = f_rx_start;
    ops.rx_next = f_rx_next;
    ops.rx_stop = f_rx_stop;
    ops.set_baudrate = f_set_baudrate;
    ops.set_line_property = f_set_line_property;
    ops.set_latency_timer = f_set_latency_timer;
    ops.tciflush = f_tciflush;
    ops.tcoflush = f_tcoflush;
    ops.bulk_write = f_bulk_write;
    ops.now_ms = f_now_ms;
}

FT_HANDLE open_handle(uint32_t read_timeout_ms, uint8_t latency)
{
    FT_HANDLE h = nullptr;
    if (FT_Open(0, &h) != FT_OK || FT_SetLatencyTimer(h, latency) != FT_OK
        || FT_SetTimeouts(h, read_timeout_ms, 0) != FT_OK)
        return nullptr;
    return h;
}

} // namespace seamchip
