#include "matrix_script.h"

#include <algorithm>

namespace matrix {

const Bytes &game()
{
    static const Bytes rom = make_rom(kRomSize, 0x5EED, 0x01, 0x01, 0x02, 0x01);
    return rom;
}
const Bytes &old_save()
{
    static const Bytes b = random_bytes(kSaveSize, 71);
    return b;
}
const Bytes &new_save()
{
    static const Bytes b = random_bytes(kSaveSize, 72);
    return b;
}

// A 4 Mbit homebrew image that is mostly 0xFF, so that programming it takes few frames:
// two blocks in each bank but the third, which is all 0xFF, and the header block at the end.
const Bytes &homebrew()
{
    static const Bytes image = [] {
        Bytes img(kRomSize, 0xFF);
        const Bytes noise = random_bytes(kRomSize, 73);
        auto fill_block = [&](int at) {
            std::copy(noise.begin() + at, noise.begin() + at + kBlockSize, img.begin() + at);
        };
        for (int bank = 0; bank < kRomSize / kBank; ++bank) {
            if (bank == 2)
                continue;
            fill_block(bank * kBank);
            fill_block(bank * kBank + 0x8000);
        }
        fill_block(kRomSize - kBlockSize);
        uint8_t *h = img.data() + kRomSize - 16;
        h[0] = 0xEA;
        h[10] = 0x02;
        set_stored_checksum(img, rom_checksum(img));
        return img;
    }();
    return image;
}

namespace {

void add_probe(Script &s, bool reset_first)
{
    s.push_back({kCmdCartInit, Role::ProbeInit, 0});
    s.push_back({kCmdWriteRegister, Role::ProbeReg, 0});
    if (reset_first)
        s.push_back({kCmdWriteRam, Role::ProbeWrite, 0});
    for (int i = 0; i < 3; ++i)
        s.push_back({kCmdWriteRam, Role::ProbeWrite, 0});
    s.push_back({kCmdReadRam, Role::ProbeId, 0});
    s.push_back({kCmdWriteRam, Role::ProbeWrite, 0});
    s.push_back({kCmdReadRom, Role::ProbeTail, 0});
}

} // namespace

bool all_ff(const Bytes &b, int at, int n)
{
    return std::all_of(b.begin() + at, b.begin() + at + n, [](uint8_t x) { return x == 0xFF; });
}

namespace {

// The 8 KiB save is smaller than a bank: one bank register write, then 512-byte pieces,
// `passes` times over.
void add_save_pass(Script &s, Role role, int passes = 1)
{
    s.push_back({kCmdWriteRegister, Role::Register, 0});
    for (int pass = 0; pass < passes; ++pass) {
        for (int at = 0; at < kSaveSize; at += kSavePiece)
            s.push_back({kCmdReadRam, role, at});
    }
}

} // namespace

// The frames each operation sends on the small cartridge, in order.
Script script_of(Op op)
{
    Script s;
    switch (op) {
    case Op::CartInfo:
        s.push_back({kCmdDeviceInfo, Role::DeviceInfo, 0});
        add_probe(s, true);
        s.push_back({kCmdCartInit, Role::InfoInit, 0});
        s.push_back({kCmdReadRom, Role::Header, 0});
        break;
    case Op::ReadRom:
        s.push_back({kCmdCartInit, Role::Init, 0});
        for (int at = 0; at < kRomSize; at += kBank) {
            s.push_back({kCmdWriteRegister, Role::Register, 0});
            s.push_back({kCmdReadRom, Role::ReadBlock, at});
        }
        break;
    case Op::ReadRam:
        s.push_back({kCmdCartInit, Role::Init, 0});
        add_save_pass(s, Role::ReadBlock);
        break;
    case Op::WriteRam:
        // cart_init once, the backup (the save read twice, compared), the write, the read-back.
        s.push_back({kCmdCartInit, Role::Init, 0});
        add_save_pass(s, Role::BackupBlock, 2);
        s.push_back({kCmdWriteRegister, Role::Register, 0});
        for (int at = 0; at < kSaveSize; at += kBlockSize)
            s.push_back({kCmdWriteRam, Role::WriteBlock, at});
        add_save_pass(s, Role::VerifyBlock);
        break;
    case Op::EraseFlash:
        add_probe(s, false);
        s.push_back({kCmdEraseFlash, Role::Erase, 0});
        break;
    case Op::WriteFlash:
        add_probe(s, false);
        s.push_back({kCmdCartInit, Role::Init, 0});
        for (int bank = 0; bank < kRomSize / kBank; ++bank) {
            s.push_back({kCmdWriteRegister, Role::Register, 0});
            for (int at = bank * kBank; at < (bank + 1) * kBank; at += kBlockSize) {
                if (!all_ff(homebrew(), at, kBlockSize))
                    s.push_back({kCmdProgramBlock, Role::WriteBlock, at});
            }
        }
        // The read-back: every bank through the ROM window, after the last block.
        for (int at = 0; at < kRomSize; at += kBank) {
            s.push_back({kCmdWriteRegister, Role::Register, 0});
            s.push_back({kCmdReadRom, Role::VerifyBlock, at});
        }
        break;
    }
    return s;
}

bool is_probe(Role r)
{
    return r == Role::ProbeInit || r == Role::ProbeReg || r == Role::ProbeWrite || r == Role::ProbeId ||
           r == Role::ProbeTail;
}

} // namespace matrix
