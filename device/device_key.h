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
// True once the key comes from a serial (false: none yet, or the adapter has none).
bool device_key_derived();
void set_device_key(const DeviceKey &key);
// The key of the adapter an open has just reached, from its serial: the same adapter keeps
// its key, another one gets its own, and one without a serial the all-zero key its firmware
// derives from an empty serial. The flash-programming blocks must reach an adapter masked
// with its own key, or they are programmed as garbage.
void adopt_adapter_key(const char *serial, std::size_t max_len);

// Tests only: forget the key so the next open derives it again.
void reset_device_key_for_tests();

#endif
