#include "commands.h"

#include "abstract_port.h"
#include "device_key.h"
#include "frame.h"

#include <cstring>

namespace {

Frame request(uint8_t command)
{
    Frame f;
    f.set_command(command);
    return f;
}

int read_one_ack(AbstractPort *port, Frame &f)
{
    return port->read_data(f.bytes, 1);
}

int send_block(AbstractPort *port, uint8_t command, uint32_t address, const uint8_t *src, int length,
               bool masked)
{
    Frame f = request(command);
    f.set_address(address);
    int n = length < 0 ? 0 : (length > int(kFrameDataSize) ? int(kFrameDataSize) : length);
    f.bytes[frame_offset::length] = static_cast<uint8_t>(n);
    if (n > 0)
        std::memcpy(f.data(), src, static_cast<std::size_t>(n));
    if (masked)
        apply_block_mask(f.data(), device_key().data());
    port->write_frame(f);
    for (int attempt = 0; attempt < kAckWaitAttempts; ++attempt) {
        if (read_one_ack(port, f) > 0)
            return 1;
    }
    return 0;
}

int read_block(AbstractPort *port, uint8_t command, uint32_t address, uint8_t *dest, int length)
{
    Frame f = request(command);
    f.set_address(address);
    f.set_length(static_cast<uint32_t>(length));
    port->write_frame(f);
    return port->read_data(dest, length);
}

} // namespace

void apply_block_mask(uint8_t *block, const uint8_t key[8])
{
    const unsigned k = block[0] & 7u;
    block[1 + k] ^= key[k];
}

int query_device_info(AbstractPort *port, DeviceInfo *info)
{
    Frame f = request(kCmdDeviceInfo);
    if (port->write_frame(f) < int(kFrameSize))
        return -5;
    if (port->read_data(f.bytes, int(kFrameSize)) != int(kFrameSize))
        return 0;
    std::memcpy(info->raw, f.bytes + frame_offset::data, sizeof(info->raw));
    const uint8_t major = f.bytes[10], minor = f.bytes[11];
    info->version[0] = major >> 4;
    info->version[1] = major & 0x0F;
    info->version[2] = minor >> 4;
    info->version[3] = minor & 0x0F;
    return 1;
}

int cmd_device_info(AbstractPort *port, DeviceInfo *info)
{
    if (!port->open())
        return -8;
    const int result = query_device_info(port, info);
    port->close();
    return result;
}

int cmd_cart_init(AbstractPort *port)
{
    Frame f = request(kCmdCartInit);
    port->write_frame(f);
    return read_one_ack(port, f);
}

int cmd_read_rom(AbstractPort *port, uint32_t address, uint8_t *dest, int length)
{
    return read_block(port, kCmdReadRom, address, dest, length);
}

int cmd_read_ram(AbstractPort *port, uint32_t address, uint8_t *dest, int length)
{
    return read_block(port, kCmdReadRam, address, dest, length);
}

int cmd_write_ram(AbstractPort *port, uint32_t address, const uint8_t *src, int length)
{
    return send_block(port, kCmdWriteRam, address, src, length, false);
}

int cmd_write_register(AbstractPort *port, uint32_t reg, uint8_t value)
{
    Frame f = request(kCmdWriteRegister);
    f.set_address(reg);
    f.data()[0] = value;
    port->write_frame(f);
    return read_one_ack(port, f);
}

int cmd_erase_flash(AbstractPort *port)
{
    Frame f = request(kCmdEraseFlash);
    return port->write_frame(f);
}

int read_ack(AbstractPort *port)
{
    uint8_t byte = 0;
    return port->read_data(&byte, 1);
}

int cmd_program_block(AbstractPort *port, uint32_t address, const uint8_t *block, int length)
{
    return send_block(port, kCmdProgramBlock, address, block, length, true);
}

int cmd_program_block_alt(AbstractPort *port, uint32_t address, const uint8_t *block, int length)
{
    return send_block(port, kCmdProgramBlockAlt, address, block, length, true);
}
