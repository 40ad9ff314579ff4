#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The seeds are small, readable starting points: valid request frames of every command in
realistic sequences (device information, flash probe, programming), status bytes and reply
frames at several timings, device-information replies, real ROM headers and footers,
known-dump lists (DAT files) of every shape the loader meets, and demo state files built from
fields. Run it again after changing an input layout; the files it writes are committed.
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


def rom_footer_seeds():
    # 16 footer bytes, then [declared size % 64] and the bytes find_extra looks at
    tail = bytes((i * 29 + 3) & 0xFF for i in range(40))
    return {
        "demo_rom_footer": demo_footer(),
        "naxat_32mbit_eeprom8k": header(0x18, 0x00, 0x06, 0x50),
        "capcom_128mbit_eeprom": header(0x36, 0x01, 0x09, 0x10),
        "mapper_2003_vertical": bytes([0xEA, 0, 0, 0, 0xF0, 0, 0x01, 0x01, 0x23, 0x81, 0x02, 0x02, 0x05, 0x01, 0x34, 0x12]),
        "unknown_codes": bytes([0xEA, 0, 0, 0, 0xF0, 0, 0x7F, 0x00, 0x00, 0x00, 0x07, 0x33, 0x04, 0x09, 0, 0]),
        "all_ff": bytes([0xFF]) * 16,
        "mirror_tail": demo_footer() + bytes([16]) + tail[8:16] + tail[:16],
        "padding_tail": demo_footer() + bytes([16]) + bytes([0xFF]) * 24 + tail[:16],
        "other_tail": demo_footer() + bytes([16]) + tail[:24] + tail[:16],
    }


def dat(games):
    return ("<?xml version='1.0'?>\n<!DOCTYPE datafile>\n<datafile>\n"
            "  <header><name>Bandai - WonderSwan</name><version>1</version></header>\n"
            + "".join(games) + "</datafile>\n").encode()


def dat_game(name, size, crc, md5=None, sha1=None, sha256=None, element="game", extra=""):
    attrs = "size='%d' crc='%s'" % (size, crc)
    for key, value in (("md5", md5), ("sha1", sha1), ("sha256", sha256)):
        if value:
            attrs += " %s='%s'" % (key, value)
    return ("  <%s name='%s'>\n    <description>%s</description>\n    <rom name='%s.ws' %s%s/>\n  </%s>\n"
            % (element, name, name, name, attrs, extra, element))


def known_dumps_seeds():
    md5 = "0123456789abcdef0123456789abcdef"
    sha1 = "00112233445566778899aabbccddeeff00112233"
    sha256 = "aa" + "0" * 62
    full = dat_game("Alpha Quest (Japan)", 524288, "1a2b3c4d", md5, sha1, sha256)
    return {
        "full_hashes": dat([full, dat_game("Beta Racer (Japan)", 1048576, "DEADBEEF", md5.upper(), sha1.upper())]),
        "crc_only_and_nodump": dat([dat_game("Gamma (Proto)", 2097152, "0badf00d"),
                                    "  <game name='Gamma'><rom name='g.ws' size='2097152' status='nodump'/></game>\n"]),
        "machine_element": dat([dat_game("Delta", 4194304, "11111111", element="machine")]),
        # two entries sharing size and CRC, the first disagreeing on SHA-1
        "same_crc": dat([dat_game("Wrong", 524288, "1a2b3c4d", md5, "f" * 40, sha256), full]),
        "description_only": b"<datafile><game><description>Epsilon</description>"
                            b"<rom size='524288' crc='22222222'/></game></datafile>",
        "truncated": dat([full])[:150],
        "bad_hash": dat([dat_game("Iota", 524288, "1234", sha1="zz")]),
        "wrong_root": b"<?xml version='1.0'?><html><game name='Eta'><rom size='524288' crc='33333333'/></game></html>",
        "entities_and_cdata": b"<?xml version='1.0'?>\n<!DOCTYPE datafile [<!ENTITY t 'Theta &amp; Co'>]>\n"
                              b"<datafile><game name='&t;'><description><![CDATA[<Theta>]]></description>"
                              b"<rom size=' 524288' crc=' 44444444 '/></game></datafile>",
    }


def cm_dat(games, newline="\n"):
    """A clrmamepro text list: its header, then the game blocks."""
    text = ("clrmamepro (\n\tname \"Bandai - WonderSwan\"\n\tdescription \"Bandai - WonderSwan\"\n"
            "\tversion 20240101-000000\n\thomepage No-Intro\n)\n\n" + "".join(games))
    return text.replace("\n", newline).encode()


def cm_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cm_game(name, size, crc, md5=None, sha1=None, sha256=None, block="game", extra=""):
    rom = "size %d crc %s" % (size, crc)
    for key, value in (("md5", md5), ("sha1", sha1), ("sha256", sha256)):
        if value:
            rom += " %s %s" % (key, value)
    return ("%s (\n\tname %s\n\tdescription %s\n\trom ( name %s %s%s )\n)\n\n"
            % (block, cm_quote(name), cm_quote(name), cm_quote(name + ".ws"), rom, extra))


def known_dumps_text_seeds():
    md5 = "0123456789abcdef0123456789abcdef"
    sha1 = "00112233445566778899aabbccddeeff00112233"
    sha256 = "aa" + "0" * 62
    full = cm_game("Alpha Quest (Japan)", 524288, "1A2B3C4D", md5, sha1, sha256, extra=" flags verified")
    return {
        "cm_full_hashes": cm_dat([full, cm_game("Beta Racer (Japan)", 1048576, "deadbeef", md5.upper(), sha1.upper())]),
        "cm_crc_only_and_nodump": cm_dat([cm_game("Gamma (Proto)", 2097152, "0badf00d"),
                                          "game ( name Gamma rom ( name g.ws size 2097152 flags nodump ) )\n"]),
        "cm_escapes": cm_dat([cm_game('Say "Hi" \\ Bye (Japan)', 524288, "12345678"),
                              'game ( name "C:\\dats\\x" rom ( size 1 crc 00000001 ) )\n']),
        "cm_unknown_blocks": cm_dat(["game ( name Delta region Japan serial ( a \"b\" ( c ) ) "
                                     "rom ( name d.ws size 4194304 crc 11111111 extra ( x ( y ) ) ) )\n",
                                     "resource ( name bios rom ( size 1 crc 00000001 ) )\nemulator \"x\"\n"]),
        "cm_machine": cm_dat([cm_game("Epsilon", 524288, "22222222", block="machine")]),
        "cm_same_crc": cm_dat([cm_game("Wrong", 524288, "1a2b3c4d", md5, "f" * 40, sha256), full]),
        "cm_description_only": cm_dat(["game ( description \"Zeta\" rom ( size 524288 crc 33333333 ) )\n"]),
        "cm_bom_crlf": b"\xef\xbb\xbf" + cm_dat([full], newline="\r\n"),
        "cm_truncated": cm_dat([full])[:200],
        "cm_bad_hash": cm_dat([cm_game("Iota", 524288, "1234", sha1="zz")]),
        "cm_extra_close": cm_dat([full]) + b")\n",
        "cm_unterminated_string": cm_dat([full]) + b'game ( name "Kappa\n rom ( size 1 crc 00000001 ) )\n',
        "cm_no_header": b"game ( name Lambda rom ( size 1 crc 00000001 ) )\n",
        "cm_utf8_name": cm_dat([cm_game("Delta Ky\u014ds\u014d (Japan)", 4194304, "44444444")]),
    }


def demo_state_build(chip, rom_size, save_size, version=0, change=0, pattern=b"\x12\x34\x56\x78\x9a"):
    """Mode 3: built from fields, CRC sealed (see fuzz_demo_state.cpp)."""
    return (bytes([0x03, version]) + bytes(chip) + rom_size.to_bytes(4, "little") + save_size.to_bytes(4, "little")
            + bytes([change & 0xFF]) + pattern)


def demo_state_seeds():
    demo = [0x20, 0x20, 0x56, 0x56]
    return {
        "demo_chip_32k_save": demo_state_build(demo, 0x400000, 0x8000),
        "demo_chip_no_save": demo_state_build(demo, 0x400000, 0),
        "cindra_4mbit": demo_state_build([0x04, 0x04, 0x0C, 0x0C], 0x80000, 0x2000),
        "pellaxa_64mbit": demo_state_build([0x20, 0x20, 0xFD, 0xFD], 0x800000, 128),
        "demo_id_chip": demo_state_build([0xC2, 0xC2, 0xA8, 0xA8], 0x400000, 0x800),
        "capacity_mismatch": demo_state_build(demo, 0x80000, 0x8000),
        "one_byte_short": demo_state_build(demo, 0x400000, 0x8000, change=-1),
        "rom_too_large": demo_state_build(demo, 0x1000001, 0),
        "version_2": demo_state_build(demo, 0x400000, 0x8000, version=2),
        "raw_magic_only": bytes([0x00]) + b"QRNDEMO\n",
        "raw_sealed_header": bytes([0x02]) + b"QRNDEMO\n" + bytes([1, 0, 0, 0, 0x20, 0x20, 0x56, 0x56]) + bytes(12),
        "no_file": bytes([0x80]),
    }


def main():
    targets = {
        "fuzz_adapter_intake": adapter_intake_seeds(),
        "fuzz_port_read": port_read_seeds(),
        "fuzz_device_info": device_info_seeds(),
        "fuzz_cart_header": cart_header_seeds(),
        "fuzz_rom_footer": rom_footer_seeds(),
        "fuzz_known_dumps": {**known_dumps_seeds(), **known_dumps_text_seeds()},
        "fuzz_demo_state": demo_state_seeds(),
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
