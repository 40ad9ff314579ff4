// A USB-level stand-in for FT232R chips, one of them in front of the emulated adapter.
//
// fake_libusb.cpp defines the libusb-1.0 functions that libftdi 1.5 and our backend
// import; fake_usb_chip.cpp models the chips. Linked into a test executable (which exports
// them), they take the place of the shared libusb, so the real libftdi runs its real USB
// traffic against these chips.
//
// The chip model: the adapter's bytes arrive on the UART at line speed (10 us a byte) into
// a 256-byte receive buffer whether or not the host is reading; a byte that finds the
// buffer full is lost and the overrun bit is set in the next packet's line-status byte.
// Bulk IN transfers (synchronous or queued with libusb_submit_transfer) take 64-byte
// packets of two status bytes and up to 62 data bytes: a full packet as soon as 62 bytes
// wait, a short one (ending the transfer) when the latency timer fires or, while the event
// character is enabled, right after that byte. Time is the adapter's virtual clock, and only
// moves while the host waits. With the backend's event thread off, that is inside a libusb
// call, and queued transfers are called back as they complete, as a thread handling libusb's
// events would on a real bus. With it on (set_event_thread, fake_usb_threads.cpp), the
// backend's thread calls them back from libusb_handle_events_timeout_completed.
#ifndef QUORIN_TESTS_FAKE_LIBUSB_H
#define QUORIN_TESTS_FAKE_LIBUSB_H

#include <cstdint>
#include <string>
#include <vector>

namespace fakeusb {

struct ControlRequest {
    uint8_t request_type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

// One device on the bus.
struct DeviceSetup {
    uint16_t vendor = 0x0403;
    uint16_t product = 0x6001;
    uint16_t bcd_device = 0x0600;
    uint8_t bus = 1;
    uint8_t address = 7;
    std::string serial;          // empty: the device has no serial string at all
    bool adapter = false;        // the emulated adapter hangs on this chip's UART
    bool permitted = true;       // false: libusb_open fails with LIBUSB_ERROR_ACCESS
    bool kernel_driver = false;  // ftdi_sio bound to its interface
};

// Faults of the adapter's chip, armed by a test. IN transfers are counted from 1 over
// the synchronous and the queued ones alike.
struct Faults {
    // This IN transfer ends after carrying `in_fault_bytes` data bytes (whole packets)
    // with LIBUSB_ERROR_TIMEOUT (the bytes are good), or with LIBUSB_ERROR_IO (the next
    // packet is lost on the bus), or with LIBUSB_ERROR_PIPE (endpoint halted until cleared).
    int in_timeout_at = -1;
    int in_io_error_at = -1;
    int in_pipe_at = -1;
    int in_fault_bytes = 0;
    // The host is held off for `stall_us` right after this bulk OUT transfer (counted from 1),
    // as a busy desktop would: what is queued keeps running, nothing else does.
    int stall_after_out = -1;
    int64_t stall_us = 0;
    // The UART drops this byte of the adapter's stream (counted from 1) with an overrun.
    int64_t overrun_at_byte = -1;
    // libusb_set_configuration fails (libftdi's -3 at open).
    bool set_configuration_fails = false;
    // This queued IN submission (counted from 1 from when it is armed) fails with LIBUSB_ERROR_IO.
    int submit_fails_at = -1;
    // Cancels are taken but not called back (a host controller that never answers) until
    // the next transfer is submitted on the same handle.
    bool stuck_cancels = false;
    // The chip's next this many packets of status bytes alone report break and framing
    // errors (the adapter's microcontroller resetting glitches the line).
    int idle_line_errors = 0;
};

struct State {
    std::vector<ControlRequest> controls;  // to the adapter's chip
    // What the vendor requests configured on the adapter's chip, decoded as the chip would.
    // A test may set them before the chip is opened, as another program would have left them.
    uint32_t baud = 9600;
    uint8_t bits = 8, stop = 0, parity = 0;
    bool line_break = false;
    uint8_t latency_ms = 16;
    uint16_t flow_control = 0;  // SetFlowCtrl's protocol bits (0: none)
    uint8_t bitmode = 0;        // SetBitMode's mode (0: plain UART)
    uint8_t event_char = 0, error_char = 0;
    bool event_char_on = false, error_char_on = false;
    Faults faults;
    // Bookkeeping to check that libftdi and the backend give back what they take.
    int inits = 0, exits = 0;
    int opens = 0, closes = 0;
    int claims = 0, releases = 0;
    int config_gets = 0, config_frees = 0;
    int device_refs = 0;               // references held outside device lists
    int lists = 0, list_frees = 0;
    int transfers_live = 0;            // allocated and not yet freed
    int abandoned_transfers = 0;       // still queued or undelivered when their handle closed
    int stuck_cancels = 0;             // cancels held back by Faults::stuck_cancels
    int late_cancels = 0;              // of them, called back late
    int detaches = 0, reattaches = 0;  // ftdi_sio unbound / bound again, all devices
    int bulk_in = 0, bulk_out = 0;     // transfers to the adapter's chip
    int idle_in = 0;                   // IN transfers that carried status bytes only
    int io_errors = 0, no_device_errors = 0;
    int overruns = 0;                  // bytes the chip's receive buffer dropped
    int rx_flushes = 0, tx_flushes = 0, resets = 0;
    int64_t in_bytes = 0;              // data bytes delivered by IN transfers
    int event_flushes = 0;             // packets the event character sent early
    int event_interrupts = 0;          // libusb_interrupt_event_handler calls
};

State &state();
// One chip (serial as given, on the adapter) at power-on settings; the adapter's line is
// set to match.
void reset(const std::string &serial);
// Several devices, in bus order; at most one with `adapter` set.
void reset(const std::vector<DeviceSetup> &devices);
// The adapter is unplugged and another one plugged in at `address` with the same cartridge:
// its chip at power-on settings, the emulated adapter answering with the new serial. Only
// while no handle holds the old one.
void swap_adapter(const std::string &serial, uint8_t address);
const std::vector<DeviceSetup> &devices();
// The ftdi_sio binding of device i as the kernel sees it now.
bool kernel_driver_bound(int i);
// Control requests that reached device i (any device).
const std::vector<ControlRequest> &controls_of(int i);
// Bytes the host wrote to device i.
int64_t bytes_written_to(int i);
// The backend's receive thread on (as shipped) or off. On, the fake is safe across threads:
// only a thread handling events calls transfers back, and time passes while the host waits
// for the receive pipe (usbtest::rx_next_waiting), or is held off by the stall fault. Off,
// time passes inside libusb calls and the fake calls back itself. Survives reset().
void set_event_thread(bool on);
// The host waits up to wait_ms: returns once a completed transfer that carries data or a
// failure has been taken by the event thread (true), or once that time has passed (false).
// Time stays where it is then until host_wait_end() and the next wait.
bool host_wait(int wait_ms);
void host_wait_end();
// The benchmark's real-time FT232R: the adapter's clock is the wall clock (its RealTime line
// mode, set by the caller) and the chip is served as that time passes, by whoever handles
// events (the backend's thread, or the reader with the thread off). Implies the thread-safe
// behaviour of set_event_thread(true).
void set_real_time(bool on);
// Wall-clock time (steady clock, ns) the last transfer carrying data or a failure was taken
// off the chip for calling back.
int64_t last_handover_ns();
// Transfers called back so far by threads handling events, with the event thread on or in
// real-time mode (each one wakes that thread on a real bus).
int64_t called_back_total();
// CPU time spent inside the fake's own functions (for the benchmark), ns: by all threads,
// and by the calling thread. The backend's callbacks, which run inside the fake's event
// handling, are left out of both and summed apart (all threads).
int64_t own_cpu_ns();
int64_t own_cpu_ns_this_thread();
int64_t callback_cpu_total_ns();
// The baud rate an FT232R/BM makes of a divisor request (3 MHz base clock).
uint32_t decode_baud(uint16_t value, uint16_t index);

} // namespace fakeusb

#endif
