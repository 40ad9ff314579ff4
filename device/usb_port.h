#ifndef QUORIN_USB_PORT_H
#define QUORIN_USB_PORT_H

#include "abstract_port.h"
#include "adapter_choice.h"
#include "d2xx.h"

// The adapter port over the D2XX-shaped driver layer.
class USBPortWin : public AbstractPort
{
    Q_OBJECT
public:
    USBPortWin() = default;
    // An open port holds a receive thread in the libftdi backend: let go of it with the port.
    ~USBPortWin() override { close(); }

    bool open() override;
    bool close() override;
    int read_status() override;
    bool write_byte(uint8_t byte) override;
    int read_response(uint8_t *buffer140) override;
    int read_data(uint8_t *buffer, int count) override;
    int write_frame(Frame &frame) override;
    int pending() override;
    bool purge() override;

    bool is_open() const { return handle != nullptr; }
    // The device this port has open, as the driver listed it ("FT232R USB UART, serial
    // QF7T2K9A, location 0107"), for the console; empty when closed.
    QString opened_device() const;
    QString opened_serial() const override;

private:
    // Waits for one byte under the whole-second rule; false on timeout.
    bool wait_first_byte(uint8_t *out);

    FT_HANDLE handle = nullptr;
    ListedAdapter opened;
};

// open() opens only the adapter select_adapter() picks (adapter_choice.h): the only FT232R
// present, or the one chosen by its serial. With several present and none chosen it opens
// nothing. The device key follows the adapter opened.

// How many adapters the driver lists (FT_CreateDeviceInfoList); 0 when the list cannot be read.
// Tells a missing adapter from one that is present but could not be opened.
uint32_t listed_adapters();
// Whether the driver itself can be used (QUORIN_DriverProblem, d2xx.h): QUORIN_DRIVER_OK, or
// why not, with the missing function's name in *detail.
int driver_problem(const char **detail);
// Whether a listed adapter's location is the bus number above the device address
// (QUORIN_LocationKind, d2xx.h).
bool location_is_bus_and_device();

// Port settings the adapter firmware requires.
constexpr uint32_t kPortBaud = 1000000;
constexpr uint8_t kPortLatencyMs = 2;
constexpr uint32_t kPortReadTimeoutMs = 2000;
constexpr int64_t kReplyTimeoutSeconds = 3;

#endif
