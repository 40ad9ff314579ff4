#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The seeds are small, readable starting points: valid request frames of every command in
realistic sequences (device information, flash probe, programming), status bytes and reply
frames at several timings, device-information replies, and real ROM headers. Run it again
after changing an input layout; the files it writes are committed.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def frame(cmd, address=0, length=0, data=b"", seal=True):
    f = bytearray(140)
    f[0] = 0x55
    f[1] = cmd
    f[2:5] = address.to_bytes(3, "little")
    f[6:9] = length.to_bytes(3, "little")
    f[10:10 + len(data)] = data
    if seal:
        c = crc16(f[:138])
        f[138] = c >> 8
        f[139] = c & 0xFF
    return bytes(f)


def write_ram(address, value):
    return frame(0x83, address, 1, bytes([value]))


def register(reg, value):
    return frame(0x84, reg, 0, bytes([value]))


def device_info_reply(major=0x01, minor=0x23, serial=b"QR0A1B2C"):
    f = bytearray(140)
    f[0] = 0x55
    f[1] = 0x04
    f[10] = major
    f[11] = minor
    f[12:12 + len(serial)] = serial
    c = crc16(f[:138])
    f[138] = c >> 8
    f[139] = c & 0xFF
    return bytes(f)


def timed(pairs):
    """(gap code, byte) pairs as the port and device-information targets read them."""
    out = bytearray()
    for gap, b in pairs:
        out += bytes([gap, b])
    return bytes(out)


def at_once(data, first_gap=0, gap=0):
    return timed([(first_gap if i == 0 else gap, b) for i, b in enumerate(data)])


def demo_footer():
    rom = bytearray([0xFF]) * 0x80000
    rom[0x70000:0x70003] = b"\xFA\xEB\xFE"
    footer = bytes([0xEA, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x01, 0x01, 0x51, 0x00, 0x02, 0x02, 0x04, 0x00])
    rom[-16:-2] = footer
    s = sum(rom[:-2]) & 0xFFFF
    rom[-2] = s & 0xFF
    rom[-1] = s >> 8
    return bytes(rom[-16:])


def header(publisher, colour, rom_code, save_code):
    h = bytearray(16)
    h[0] = 0xEA
    h[4] = 0xF0
    h[6] = publisher
    h[7] = colour
    h[10] = rom_code
    h[11] = save_code
    return bytes(h)


def adapter_intake_seeds():
    # [cart/line/seal] [chunk seed] [pause seed] frames...
    block = bytes((i * 37 + 5) & 0xFF for i in range(128))
    every_command = (frame(0x04) + frame(0x80) + register(0xC0002, 0xF8) + frame(0x81, 0xFFFF0, 16)
                     + register(0xC0001, 0) + frame(0x82, 0x10000, 128) + frame(0x83, 0x10000, 128, block)
                     + frame(0x87) + frame(0x88, 0x30000, 128, block) + frame(0x8A, 0x30000, 128, block))
    probe = (frame(0x80) + register(0xC0002, 0) + write_ram(0x20000, 0xF0) + write_ram(0x20AAA, 0xAA)
             + write_ram(0x20554, 0x55) + write_ram(0x20AAA, 0x90) + frame(0x82, 0x20000, 8)
             + write_ram(0x20000, 0xF0) + frame(0x81, 0xFFFF0, 16))
    program = (frame(0x80) + frame(0x87) + register(0xC0003, 0xF8) + frame(0x88, 0x30000, 128, block)
               + frame(0x88, 0x30080, 128, block) + frame(0x81, 0x30000, 256))
    alt_program = frame(0x80) + register(0xC0003, 0x80) + frame(0x8A, 0x30000, 128, block) + frame(0x81, 0x30000, 128)
    unlock = write_ram(0x20AAA, 0xAA) + write_ram(0x20554, 0x55)
    cmd_program = (frame(0x80) + register(0xC0002, 0) + unlock + write_ram(0x20AAA, 0xA0) + write_ram(0x20010, 0x12)
                   + frame(0x81, 0x20000, 32))
    cmd_chip_erase = (frame(0x80) + register(0xC0002, 0) + unlock + write_ram(0x20AAA, 0x80) + unlock
                      + write_ram(0x20AAA, 0x10) + frame(0x82, 0x20000, 8) + frame(0x82, 0x20000, 8))
    cmd_sector_erase = (frame(0x80) + register(0xC0002, 0xF9) + unlock + write_ram(0x20AAA, 0x80) + unlock
                        + write_ram(0x20000, 0x30) + frame(0x81, 0x20000, 4) + write_ram(0x20000, 0xF0))
    unsealed = frame(0x04, seal=False) + frame(0x81, 0xFFFF0, 16, seal=False) + frame(0x80, seal=False)
    return {
        "every_command_demo_rom": bytes([0x01, 0x00, 0x00]) + every_command,
        "every_command_empty_slot": bytes([0x00, 0x11, 0x22]) + every_command,
        "flash_probe_v3": bytes([0x04, 0x05, 0x07]) + probe,
        "flash_probe_unknown_chip": bytes([0x06, 0x30, 0x41]) + probe,
        "program_cindra_latency16": bytes([0x12, 0x09, 0x13]) + program,
        "program_alt_pellaxa64": bytes([0x03, 0x44, 0x02]) + alt_program,
        "wrong_baud": bytes([0x41, 0x00, 0x00]) + every_command,
        "stray_bytes_then_frames": bytes([0x01, 0x02, 0x03]) + b"\x00\x55\xAA" + probe,
        "flash_command_program": bytes([0x04, 0x01, 0x00]) + cmd_program,
        "flash_command_chip_erase": bytes([0x05, 0x02, 0x03]) + cmd_chip_erase,
        "flash_command_sector_erase": bytes([0x02, 0x03, 0x06]) + cmd_sector_erase,
        # bit 7: two fault bytes follow (kind in bits 0-2, 7 none; frame - 1 in bits 3-5)
        "faults_unplug_after_frame3": bytes([0x82, 0x00, 0x01, 0x11, 0x07]) + program,
        "faults_lost_ack_late_reply": bytes([0x82, 0x01, 0x02, 0x0A, 0x64]) + program,
        "faults_short_and_flipped_info": bytes([0x83, 0x02, 0x03, 0x03, 0x05]) + every_command,
        "faults_endless_erase": bytes([0x84, 0x03, 0x04, 0x06, 0x07]) + program,
        # found: an unplug after a frame that came in while the erase hung never happened
        "faults_unplug_during_endless_erase": bytes([0x84, 0x03, 0x04, 0x06, 0x19]) + program,
        "faults_unplug_after_bytes": bytes([0x84, 0x03, 0x04, 0x18, 0x07]) + probe,
        "sealed_by_harness": bytes([0x09, 0x07, 0x01]) + unsealed,
        "bank_dump_64k": bytes([0x07, 0x00, 0x05]) + frame(0x80) + register(0xC0002, 0xFF) + frame(0x81, 0x20000, 0x10000),
    }


def port_read_seeds():
    # [mode] (gap code, byte)...; mode bit 0 read_status, bits 1-3 further calls
    reply = device_info_reply()
    return {
        "status_bytes": bytes([0x07]) + timed([(0, 0xAA), (0, 0x0F), (0, 0x55), (0, 0x00), (0, 0xFF)]),
        "status_after_2500ms": bytes([0x01]) + timed([(178, 0xAA)]),
        "status_then_silence": bytes([0x03]) + timed([(10, 0x0F)]),
        "reply_frame": bytes([0x00]) + at_once(reply),
        "reply_frame_then_status": bytes([0x02]) + at_once(reply) + timed([(5, 0xAA)]),
        "frame_trickles_1s_gaps": bytes([0x00]) + at_once(reply[:6], gap=148) + at_once(reply[6:]),
        "frame_gap_2500ms": bytes([0x00]) + at_once(reply[:50]) + timed([(178, reply[50])]) + at_once(reply[51:]),
        "partial_frame_100": bytes([0x02]) + at_once(reply[:100]),
        "responses_mixed": bytes([0x0E]) + timed([(0, 0xAA), (20, 0x33)]) + at_once(reply) + timed([(200, 0x0F)]),
    }


def device_info_seeds():
    # [driver] [short write] (gap code, byte)...
    reply = device_info_reply()
    return {
        "reply_01_23": bytes([0x00, 0x00]) + at_once(reply),
        "reply_110_05": bytes([0x00, 0x00]) + at_once(device_info_reply(0x1A, 0x05)),
        "reply_in_packets": bytes([0x00, 0x00]) + at_once(reply[:62]) + at_once(reply[62:124], first_gap=2)
        + at_once(reply[124:], first_gap=2),
        "reply_half": bytes([0x00, 0x00]) + at_once(reply[:70]),
        "reply_too_late": bytes([0x00, 0x00]) + at_once(reply, first_gap=234),
        "reply_longer": bytes([0x00, 0x00]) + at_once(reply + reply[:20]),
        "no_adapter": bytes([0x01, 0x00]) + at_once(reply),
        "timeouts_refused": bytes([0x05, 0x00]) + at_once(reply),
        "short_write": bytes([0x06, 100]) + at_once(reply),
        "list_unreadable_purge": bytes([0x18, 0x00]) + at_once(reply),
    }


def cart_header_seeds():
    return {
        "demo_rom_footer": demo_footer(),
        "naxat_32mbit_eeprom8k": header(0x18, 0x00, 0x06, 0x50),
        "unknown_publisher_code5": header(0x09, 0x02, 0x05, 0x06),
        "capcom_128mbit_eeprom": header(0x36, 0x01, 0x09, 0x10),
        "bandai_4mbit_sram256k": header(0x01, 0x00, 0x02, 0x02),
        "all_zero": bytes(16),
        "all_ff": bytes([0xFF]) * 16,
    }


def main():
    targets = {
        "fuzz_adapter_intake": adapter_intake_seeds(),
        "fuzz_port_read": port_read_seeds(),
        "fuzz_device_info": device_info_seeds(),
        "fuzz_cart_header": cart_header_seeds(),
    }
    for target, seeds in targets.items():
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
