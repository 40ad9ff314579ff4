#ifndef QUORIN_DEVICE_KEY_H
#define QUORIN_DEVICE_KEY_H

#include <array>
#include <cstdint>

using DeviceKey = std::array<uint8_t, 8>;

// The binding key the adapter firmware expects: the first 8 bytes of the
// adapter's serial number, zero-padded (the serial ends at its first NUL or
// after `max_len` bytes). Shared with the emulated adapter so both sides agree.
DeviceKey derive_device_key(const char *serial, std::size_t max_len);

// Process-wide key store, written only by the port's open on the GUI thread
// before any worker that reads it starts.
const DeviceKey &device_key();
bool device_key_derived();
void set_device_key(const DeviceKey &key);

// Tests only: forget the key so the next open derives it again.
void reset_device_key_for_tests();

#endif
