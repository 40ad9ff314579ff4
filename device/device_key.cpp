/*
 * Turns an adapter's serial into the eight-byte key and keeps the current one in plain globals
 * without a lock, beside a flag telling whether a serial supplied it.
 */
#include "device_key.h"

namespace {
DeviceKey g_key{};
bool g_derived = false;
}

DeviceKey derive_device_key(const char *serial, std::size_t max_len)
{
    DeviceKey key{};
    if (!serial)
        return key;
    // Stops at whichever end comes first; "AB" gives 0x41, 0x42 and six zeros left from the
    // initialisation.
    for (std::size_t i = 0; i < key.size() && i < max_len && serial[i] != '\0'; ++i)
        key[i] = static_cast<uint8_t>(serial[i]);
    return key;
}

const DeviceKey &device_key() { return g_key; }
bool device_key_derived() { return g_derived; }

void set_device_key(const DeviceKey &key)
{
    g_key = key;
    g_derived = true;
}

void adopt_adapter_key(const char *serial, std::size_t max_len)
{
    const DeviceKey key = derive_device_key(serial, max_len);
    const bool from_serial = serial && max_len > 0 && serial[0] != '\0';
    // Written only when it changes: ports open again and again for the same adapter.
    if (key != g_key || from_serial != g_derived) {
        g_key = key;
        g_derived = from_serial;
    }
}

void reset_device_key_for_tests()
{
    g_key = DeviceKey{};
    g_derived = false;
}
