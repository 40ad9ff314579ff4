// libusb-1.0 as libftdi 1.5 and our backend use it, over emulated FT232R chips (see
// fake_libusb.h; the chips themselves are in fake_usb_chip.cpp). The list of functions is
// what `nm -D --undefined-only libftdi1.so` names plus the few the backend calls itself;
// every one is defined here so no call reaches the real library.
#include "fake_usb_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

using namespace fakeusb::detail;

struct ProductName {
    uint16_t product;
    const char *text;
};
const ProductName kProductNames[] = {
    {0x6001, "FT232R USB UART"},
    {0x6010, "Dual RS232-HS"},
    {0x6014, "Single RS232-HS"},
};

const libusb_endpoint_descriptor kEndpoints[2] = {
    {7, LIBUSB_DT_ENDPOINT, kInEp, LIBUSB_TRANSFER_TYPE_BULK, kPacketSize, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, kOutEp, LIBUSB_TRANSFER_TYPE_BULK, kPacketSize, 0, 0, 0, nullptr, 0},
};
const libusb_interface_descriptor kAltSetting = {
    9, LIBUSB_DT_INTERFACE, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2, kEndpoints, nullptr, 0};
const libusb_interface kInterface = {&kAltSetting, 1};
libusb_config_descriptor g_config = {9, LIBUSB_DT_CONFIG, 32, 1, 1, 0, 0x80, 45, &kInterface, nullptr, 0};

} // namespace

using namespace fakeusb;
using namespace fakeusb::detail;

int libusb_init(libusb_context **ctx)
{
    FakeLock lock;
    ++g_state.inits;
    g_ctxs.push_back(std::make_unique<Ctx>(Ctx{int(g_ctxs.size())}));
    if (ctx)
        *ctx = reinterpret_cast<libusb_context *>(g_ctxs.back().get());
    return 0;
}

void libusb_exit(libusb_context *)
{
    FakeLock lock;
    ++g_state.exits;
}

ssize_t libusb_get_device_list(libusb_context *ctx, libusb_device ***list)
{
    FakeLock lock;
    ++g_state.lists;
    auto **out = static_cast<libusb_device **>(std::calloc(g_devs.size() + 1, sizeof(libusb_device *)));
    if (!out)
        return LIBUSB_ERROR_NO_MEM;
    Ctx *c = reinterpret_cast<Ctx *>(ctx);
    ssize_t n = 0;
    for (std::size_t i = 0; i < g_devs.size(); ++i) {
        if (!present(g_devs[i]))
            continue;
        DevRef *ref = nullptr;
        for (const auto &r : g_refs) {
            if (r->ctx == c && r->index == int(i))
                ref = r.get();
        }
        if (!ref) {
            g_refs.push_back(std::make_unique<DevRef>(DevRef{c, int(i)}));
            ref = g_refs.back().get();
        }
        out[n++] = reinterpret_cast<libusb_device *>(ref);
    }
    *list = out;
    return n;
}

void libusb_free_device_list(libusb_device **list, int)
{
    FakeLock lock;
    ++g_state.list_frees;
    std::free(list);
}

libusb_device *libusb_ref_device(libusb_device *dev)
{
    FakeLock lock;
    ++g_state.device_refs;
    return dev;
}

void libusb_unref_device(libusb_device *)
{
    FakeLock lock;
    --g_state.device_refs;
}

int libusb_get_device_descriptor(libusb_device *dev, libusb_device_descriptor *desc)
{
    FakeLock lock;
    const DeviceSetup &s = g_devs[std::size_t(reinterpret_cast<DevRef *>(dev)->index)].setup;
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = s.vendor;
    desc->idProduct = s.product;
    desc->bcdDevice = s.bcd_device;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    desc->iSerialNumber = s.serial.empty() ? 0 : 3;
    desc->bNumConfigurations = 1;
    return 0;
}

int libusb_get_config_descriptor(libusb_device *, uint8_t config_index, libusb_config_descriptor **config)
{
    FakeLock lock;
    if (config_index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    ++g_state.config_gets;
    *config = &g_config;
    return 0;
}

void libusb_free_config_descriptor(libusb_config_descriptor *config)
{
    FakeLock lock;
    if (config)
        ++g_state.config_frees;
}

uint8_t libusb_get_bus_number(libusb_device *dev)
{
    FakeLock lock;
    return g_devs[std::size_t(reinterpret_cast<DevRef *>(dev)->index)].setup.bus;
}

uint8_t libusb_get_device_address(libusb_device *dev)
{
    FakeLock lock;
    return g_devs[std::size_t(reinterpret_cast<DevRef *>(dev)->index)].setup.address;
}

int libusb_open(libusb_device *dev, libusb_device_handle **handle)
{
    FakeLock lock;
    auto *ref = reinterpret_cast<DevRef *>(dev);
    Dev &d = g_devs[std::size_t(ref->index)];
    if (!present(d))
        return gone(d);
    if (!d.setup.permitted)
        return LIBUSB_ERROR_ACCESS;
    ++g_state.opens;
    *handle = reinterpret_cast<libusb_device_handle *>(new Handle{ref});
    return 0;
}

void libusb_close(libusb_device_handle *h)
{
    FakeLock lock;
    ++g_state.closes;
    Dev &d = dev_of(h);
    auto *handle = reinterpret_cast<Handle *>(h);
    // Transfers the caller left queued or undelivered die with the handle (libusb would warn).
    for (auto it = d.queue.begin(); it != d.queue.end();) {
        Pending *p = *it;
        if (p->handle != handle) {
            ++it;
            continue;
        }
        ++g_state.abandoned_transfers;
        forget(p);
        it = d.queue.erase(it);
        if (p->xfer)
            delete p;
    }
    for (std::deque<libusb_transfer *> *list : {&g_completed, &g_stuck}) {
        for (auto it = list->begin(); it != list->end();) {
            if (reinterpret_cast<Handle *>((*it)->dev_handle) == handle) {
                ++g_state.abandoned_transfers;
                it = list->erase(it);
            } else {
                ++it;
            }
        }
    }
    delete handle;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle *h, uint8_t desc_index, unsigned char *data, int length)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    const char *text = nullptr;
    if (desc_index == 1) {
        text = "FTDI";
    } else if (desc_index == 2) {
        text = "FT232R USB UART";
        for (const ProductName &p : kProductNames) {
            if (p.product == d.setup.product)
                text = p.text;
        }
    } else if (desc_index == 3 && !d.setup.serial.empty()) {
        text = d.setup.serial.c_str();
    }
    if (!text || length <= 0)
        return desc_index == 0 ? LIBUSB_ERROR_INVALID_PARAM : LIBUSB_ERROR_PIPE;
    const int n = std::min(int(std::strlen(text)), length - 1);
    std::memcpy(data, text, std::size_t(n));
    data[n] = 0;
    return n;
}

int libusb_kernel_driver_active(libusb_device_handle *h, int)
{
    FakeLock lock;
    return dev_of(h).driver_bound ? 1 : 0;
}

int libusb_detach_kernel_driver(libusb_device_handle *h, int)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (!d.driver_bound)
        return LIBUSB_ERROR_NOT_FOUND;
    d.driver_bound = false;
    ++g_state.detaches;
    return 0;
}

int libusb_attach_kernel_driver(libusb_device_handle *h, int)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (d.driver_bound)
        return LIBUSB_ERROR_BUSY;
    d.driver_bound = true;
    ++g_state.reattaches;
    return 0;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle *h, int enable)
{
    FakeLock lock;
    reinterpret_cast<Handle *>(h)->auto_detach = enable != 0;
    return 0;
}

int libusb_get_configuration(libusb_device_handle *h, int *config)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    *config = g_state.faults.set_configuration_fails ? 0 : 1;
    return 0;
}

int libusb_set_configuration(libusb_device_handle *h, int)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    return g_state.faults.set_configuration_fails ? LIBUSB_ERROR_BUSY : 0;
}

int libusb_claim_interface(libusb_device_handle *h, int)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    auto *handle = reinterpret_cast<Handle *>(h);
    if (d.driver_bound) {
        if (!handle->auto_detach)
            return LIBUSB_ERROR_BUSY;
        d.driver_bound = false;
        ++g_state.detaches;
        handle->auto_detached = true;
    }
    ++g_state.claims;
    return 0;
}

int libusb_release_interface(libusb_device_handle *h, int)
{
    FakeLock lock;
    ++g_state.releases;
    Dev &d = dev_of(h);
    auto *handle = reinterpret_cast<Handle *>(h);
    if (handle->auto_detached) {
        handle->auto_detached = false;
        d.driver_bound = true;
        ++g_state.reattaches;
    }
    return present(d) ? 0 : LIBUSB_ERROR_NO_DEVICE;
}

int libusb_clear_halt(libusb_device_handle *h, unsigned char endpoint)
{
    FakeLock lock;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    if (endpoint == kInEp)
        d.halted = false;
    return 0;
}

int libusb_control_transfer(libusb_device_handle *h, uint8_t request_type, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char *, uint16_t, unsigned int)
{
    FakeLock lock;
    CpuMeter meter;
    Dev &d = dev_of(h);
    if (!present(d))
        return gone(d);
    d.controls.push_back({request_type, request, value, index});
    if (d.setup.adapter)
        g_state.controls.push_back({request_type, request, value, index});
    const uint8_t vendor_out = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_OUT;
    if (request_type != vendor_out)
        return LIBUSB_ERROR_PIPE;
    return fakeusb::detail::vendor_out(d, request, value, index);
}

int libusb_bulk_transfer(libusb_device_handle *h, unsigned char endpoint, unsigned char *data, int length,
                         int *actual, unsigned int timeout)
{
    FakeLock lock;
    CpuMeter meter;
    *actual = 0;
    if (endpoint == kInEp)
        return bulk_in(h, data, length, actual, timeout);
    if (endpoint == kOutEp)
        return bulk_out(h, data, length, actual);
    return LIBUSB_ERROR_PIPE;
}

libusb_transfer *libusb_alloc_transfer(int iso_packets)
{
    FakeLock lock;
    const std::size_t size = sizeof(libusb_transfer)
                             + sizeof(libusb_iso_packet_descriptor) * std::size_t(std::max(iso_packets, 0));
    auto *x = static_cast<libusb_transfer *>(std::calloc(1, size));
    if (x)
        ++g_state.transfers_live;
    return x;
}

void libusb_free_transfer(libusb_transfer *x)
{
    FakeLock lock;
    if (!x)
        return;
    --g_state.transfers_live;
    // Freed while libusb still owns it: a fault of the caller, counted and taken out of
    // the fake's hands so it is not touched again.
    for (std::deque<libusb_transfer *> *list : {&g_completed, &g_stuck}) {
        const auto done = std::find(list->begin(), list->end(), x);
        if (done != list->end()) {
            ++g_state.abandoned_transfers;
            list->erase(done);
        }
    }
    for (Dev &d : g_devs) {
        for (auto it = d.queue.begin(); it != d.queue.end(); ++it) {
            if ((*it)->xfer == x) {
                ++g_state.abandoned_transfers;
                forget(*it);
                delete *it;
                d.queue.erase(it);
                break;
            }
        }
    }
    if (x->flags & LIBUSB_TRANSFER_FREE_BUFFER)
        std::free(x->buffer);
    std::free(x);
}

int libusb_submit_transfer(libusb_transfer *x)
{
    FakeLock lock;
    CpuMeter meter;
    if (x->endpoint != kInEp || x->type != LIBUSB_TRANSFER_TYPE_BULK)
        return LIBUSB_ERROR_NOT_SUPPORTED;
    Dev &d = dev_of(x->dev_handle);
    if (!present(d))
        return gone(d);
    int &fail_at = g_state.faults.submit_fails_at;
    if (fail_at > 0 && --fail_at == 0)
        return LIBUSB_ERROR_IO;
    // Cancels held back on this handle come now, late.
    for (auto it = g_stuck.begin(); it != g_stuck.end();) {
        if ((*it)->dev_handle == x->dev_handle) {
            ++g_state.late_cancels;
            g_completed.push_back(*it);
            it = g_stuck.erase(it);
        } else {
            ++it;
        }
    }
    auto *p = new Pending;
    p->buf = x->buffer;
    p->length = x->length;
    p->xfer = x;
    p->handle = reinterpret_cast<Handle *>(x->dev_handle);
    p->deadline = x->timeout ? now() + int64_t(x->timeout) * 1000 : 0;
    g_ordinals.push_back({p, next_in_ordinal(d)});
    d.queue.push_back(p);
    service(d);
    return 0;
}

int libusb_cancel_transfer(libusb_transfer *x)
{
    FakeLock lock;
    for (Dev &d : g_devs) {
        for (Pending *p : d.queue) {
            if (p->xfer == x && !p->cancel) {
                p->cancel = true;
                service(d);
                return 0;
            }
        }
    }
    return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_handle_events_timeout_completed(libusb_context *ctx, struct timeval *tv, int *completed)
{
    FakeLock lock;
    CpuMeter meter;
    if (g_threaded)
        return threaded_handle_events(reinterpret_cast<Ctx *>(ctx), tv, completed);
    if (completed && *completed)
        return 0;
    const Ctx *c = reinterpret_cast<Ctx *>(ctx);
    if (!tv && !has_pending(c) && !has_completed(c))
        return 0;  // would block for good
    // Completions are called back as they happen (run_until); like libusb, this returns once
    // one of this context has been, or *completed is set, or the time is up.
    const int64_t wait_us = tv ? int64_t(tv->tv_sec) * 1000000 + tv->tv_usec : kForeverUs;
    const int64_t before = delivered(c);
    run_until(now() + wait_us, [c, before, completed] { return delivered(c) > before || (completed && *completed); });
    return 0;
}

int libusb_handle_events_timeout(libusb_context *ctx, struct timeval *tv)
{
    FakeLock lock;
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

void libusb_interrupt_event_handler(libusb_context *ctx)
{
    FakeLock lock;
    // Without the backend's thread nothing waits inside this fake: its time only passes
    // within a call. With it, the thread waiting in handle_events returns.
    ++g_state.event_interrupts;
    if (g_threaded)
        interrupt_events(reinterpret_cast<Ctx *>(ctx));
}
