// The fault matrix: every operation of the window, driven through its slot with the
// file dialog answered, against every fault the emulated adapter can inject. The
// adapter's unplug is tried after every frame that a fault-free run of the operation
// sends; the per-frame faults on every frame they can bite.
//
// What each cell must show is derived here, from the protocol script of the operation
// and a table of what a fault does to one frame of a given role, never from the code
// under test.
#include "e2e_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace e2e;

namespace {

// ---- the operations and their cartridge -------------------------------------------

enum class Op { CartInfo, ReadRom, ReadRam, WriteRam, EraseFlash, WriteFlash };

struct OpInfo {
    Op op;
    const char *name;
};

const OpInfo kOps[] = {
    {Op::CartInfo, "Cart Info"},   {Op::ReadRom, "Read ROM"},       {Op::ReadRam, "Read RAM"},
    {Op::WriteRam, "Write RAM"},   {Op::EraseFlash, "Erase FLASH"}, {Op::WriteFlash, "Write FLASH"},
};
constexpr int kOpCount = int(sizeof(kOps) / sizeof(kOps[0]));

// A small cartridge: the 4 Mbit flash chip (04 04 0C 0C) holding a 4 Mbit game whose
// header says 4 Mbit ROM and 8 KiB SRAM, and 8 KiB of save memory.
constexpr int kRomSize = 0x80000;
constexpr int kSaveSize = 0x2000;
constexpr int kSavePiece = 512;  // a save smaller than a bank is read in pieces of this size
constexpr int kChipCindra = 0;   // row of sim::kFlashChips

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

// ---- the protocol script: the frames of a fault-free run, by role ------------------

enum class Role {
    DeviceInfo,  // 4: the adapter query of Cart Info
    ProbeInit,   // 128 inside the flash probe (guarded; the first byte the probe hears)
    ProbeReg,    // 132 inside the flash probe (guarded)
    ProbeWrite,  // 131 inside the flash probe (guarded)
    ProbeId,     // 130: the 8 autoselect bytes (guarded)
    ProbeTail,   // 129: the last 16 bytes of the cartridge, read by the probe (guarded)
    InfoInit,    // 128 before Cart Info's own header read: not checked
    Header,      // 129: Cart Info's own read of the header, not checked
    Init,        // 128 of a transfer: its ack checked
    Register,    // 132 of a transfer: its ack checked
    ReadBlock,   // 129/130: one block of a transfer into the output file
    BackupBlock, // 130: one block of Write RAM's backup, which reads the save memory twice
    WriteBlock,  // 131/136: one block of a transfer, ack checked
    VerifyBlock, // 129/130: one block of a read-back, compared with the file
    Erase        // 135: the chip erase, whose ack is the erase-done byte
};

struct Step {
    uint8_t command;
    Role role;
    int offset; // block roles: where the block lies in the file
};

using Script = std::vector<Step>;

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
constexpr int kProbeFrames = 8; // without the leading reset (Erase FLASH, Write FLASH)

bool all_ff(const Bytes &b, int at, int n)
{
    return std::all_of(b.begin() + at, b.begin() + at + n, [](uint8_t x) { return x == 0xFF; });
}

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

// ---- faults and what they do to one frame -------------------------------------------

enum class Fault { None, Unplug, DropAck, ShortReply, LateByte, CorruptReply, EndlessErase };

const char *fault_name(Fault f)
{
    switch (f) {
    case Fault::None: return "no fault";
    case Fault::Unplug: return "unplug after frame";
    case Fault::DropAck: return "dropped ack at frame";
    case Fault::ShortReply: return "short reply at frame";
    case Fault::LateByte: return "late reply at frame";
    case Fault::CorruptReply: return "corrupted reply at frame";
    case Fault::EndlessErase: return "endless erase";
    }
    return "?";
}

enum class Effect {
    None,        // nothing the user can see
    Recovered,   // the step failed, was recovered and repeated: the run goes on (retries 1)
    Ends,        // the worker run ends here with `code`
    ProbeFails,  // the probe ends with `code`; Erase/Write FLASH stop, Cart Info reads no id
    InfoFails,   // the adapter query ends Cart Info with `code`
    NoFlash,     // the probe's id matches no chip
    NotBlank,    // the probe's tail is not sixteen 0xFF
    ZeroHeader,  // Cart Info decodes a header of zeros
    HalfHeader,  // Cart Info decodes the first 8 header bytes and zeros after
    Flip,        // the block reaches its file with its first byte inverted, unseen by the link
    Reread       // the backup's two reads disagree: it reads the save memory again, the run goes on
};

struct EffectRow {
    Fault fault;
    Role role;
    Effect effect;
    int code;
};

// What one fault does to a frame of each role. A role missing for a fault means the fault
// cannot bite there (no ack to drop, a one-byte reply that cannot be cut), or, for a late
// reply to the unchecked ack before Cart Info's header read, that the late byte is taken
// by the header read, which the adapter protocol leaves as it is: not a cell.
// The unplug is modelled in expect(): from then on every driver call fails at once.
const EffectRow kEffects[] = {
    // The frame is carried out, its ack never sent. A checked ack is waited for, then the
    // link recovered and the step repeated (a block written twice holds the same bytes).
    // The probe's first frame is the exception: nothing at all has come from the adapter,
    // so the probe gives up at once.
    {Fault::DropAck, Role::ProbeInit, Effect::ProbeFails, -5},
    {Fault::DropAck, Role::ProbeReg, Effect::Recovered, 0},
    {Fault::DropAck, Role::ProbeWrite, Effect::Recovered, 0},
    {Fault::DropAck, Role::InfoInit, Effect::None, 0},
    {Fault::DropAck, Role::Init, Effect::Recovered, 0},
    {Fault::DropAck, Role::Register, Effect::Recovered, 0},
    {Fault::DropAck, Role::WriteBlock, Effect::Recovered, 0},
    {Fault::DropAck, Role::Erase, Effect::Ends, -1}, // the erase wait gives up
    // The first half of the reply only: a short read, recovered and repeated.
    {Fault::ShortReply, Role::DeviceInfo, Effect::InfoFails, 0},
    {Fault::ShortReply, Role::ProbeId, Effect::Recovered, 0},
    {Fault::ShortReply, Role::ProbeTail, Effect::Recovered, 0},
    {Fault::ShortReply, Role::Header, Effect::HalfHeader, 0},
    {Fault::ShortReply, Role::ReadBlock, Effect::Recovered, 0},
    {Fault::ShortReply, Role::BackupBlock, Effect::Recovered, 0},
    {Fault::ShortReply, Role::VerifyBlock, Effect::Recovered, 0},
    // The reply 2.5 s late: past one read timeout (a missing ack or a short read, then the
    // recovery drains the late bytes), within a block's two ack waits.
    {Fault::LateByte, Role::DeviceInfo, Effect::InfoFails, 0},
    {Fault::LateByte, Role::ProbeInit, Effect::Recovered, 0}, // the late byte is heard while draining
    {Fault::LateByte, Role::ProbeReg, Effect::Recovered, 0},
    {Fault::LateByte, Role::ProbeWrite, Effect::None, 0},
    {Fault::LateByte, Role::ProbeId, Effect::Recovered, 0},
    {Fault::LateByte, Role::ProbeTail, Effect::Recovered, 0},
    {Fault::LateByte, Role::Header, Effect::ZeroHeader, 0}, // the last read: nothing comes after it
    {Fault::LateByte, Role::Init, Effect::Recovered, 0},
    {Fault::LateByte, Role::Register, Effect::Recovered, 0},
    {Fault::LateByte, Role::ReadBlock, Effect::Recovered, 0},
    {Fault::LateByte, Role::BackupBlock, Effect::Recovered, 0},
    {Fault::LateByte, Role::VerifyBlock, Effect::Recovered, 0},
    {Fault::LateByte, Role::WriteBlock, Effect::None, 0},
    {Fault::LateByte, Role::Erase, Effect::None, 0},
    // The first reply byte inverted. Acks are counted, not looked at, nor is header byte 0;
    // raw data has no checksum of its own, so the link cannot see it. What can: a dump's
    // footer checksum (-20), a read-back's comparison (-21) and the backup's second read.
    {Fault::CorruptReply, Role::DeviceInfo, Effect::None, 0},
    {Fault::CorruptReply, Role::ProbeInit, Effect::None, 0},
    {Fault::CorruptReply, Role::ProbeReg, Effect::None, 0},
    {Fault::CorruptReply, Role::ProbeWrite, Effect::None, 0},
    {Fault::CorruptReply, Role::ProbeId, Effect::NoFlash, 0},
    {Fault::CorruptReply, Role::ProbeTail, Effect::NotBlank, 0},
    {Fault::CorruptReply, Role::InfoInit, Effect::None, 0},
    {Fault::CorruptReply, Role::Header, Effect::None, 0},
    {Fault::CorruptReply, Role::Init, Effect::None, 0},
    {Fault::CorruptReply, Role::Register, Effect::None, 0},
    {Fault::CorruptReply, Role::ReadBlock, Effect::Flip, 0},
    {Fault::CorruptReply, Role::BackupBlock, Effect::Reread, 0},
    {Fault::CorruptReply, Role::VerifyBlock, Effect::Ends, -21},
    {Fault::CorruptReply, Role::WriteBlock, Effect::None, 0},
    {Fault::CorruptReply, Role::Erase, Effect::None, 0},
};

const EffectRow *effect_of(Fault fault, Role role)
{
    for (const EffectRow &row : kEffects) {
        if (row.fault == fault && row.role == role)
            return &row;
    }
    return nullptr;
}

// How long a fault may stretch an operation beyond its fault-free run, in virtual time.
constexpr int64_t kReadTimeoutUs = 2000000;
constexpr int64_t kLateUs = 2500000;
constexpr int64_t kBankWireUs = int64_t(kBank) * 10;      // 10 us a byte on the line
constexpr int64_t kEraseGiveUpUs = 300 * kReadTimeoutUs; // 300 unanswered reads of the done byte
// A recovery: the failed step waits out its reply (a block's ack: two read timeouts), the
// drain takes the late bytes (a bank at most, 2.5 s late) and then a whole silent read
// timeout, and the step and its bank selection are sent again (a bank at most).
constexpr int64_t kRecoveryUs = 2 * kReadTimeoutUs + kLateUs + kBankWireUs + kReadTimeoutUs + kBankWireUs;
// A backup read that disagrees with the other: at most two more passes over the save (a
// flip in the second pass makes the third disagree with it), each piece a request frame,
// its reply and a latency period on the line.
constexpr int64_t kRereadUs = 2 * (kSaveSize / kSavePiece) * (int64_t(140 + kSavePiece) * 10 + 2000);
// Every recovery drains until a whole read timeout passed without a byte.
constexpr int64_t kRecoveryAtLeastUs = kReadTimeoutUs;
constexpr int64_t kSlackUs = 100000;

// What a fault costs where no step is recovered (the probe's or Cart Info's own waits).
struct Allowance {
    Fault fault;
    int64_t us;
};
const Allowance kAllowances[] = {
    {Fault::None, 0},
    {Fault::Unplug, 0},                    // every driver call fails at once
    {Fault::DropAck, 5 * kReadTimeoutUs},  // one ack, waited for over a few read timeouts
    {Fault::ShortReply, kReadTimeoutUs},   // the read waits out its timeout for the rest
    {Fault::LateByte, 2 * kReadTimeoutUs}, // 2.5 s late
    {Fault::CorruptReply, 0},
    {Fault::EndlessErase, 0},
};

int64_t allowance_of(Fault fault)
{
    for (const Allowance &a : kAllowances) {
        if (a.fault == fault)
            return a.us;
    }
    return 0;
}

// The console message of each result code that the matrix can end with.
struct Message {
    int code;
    const char *text;
};
const Message kMessages[] = {
    {1, ">Success!"},
    {0, ">Operation failure."},
    {-1, ">Timeout!"},
    {-5, ">Error sending data to device."},
    {-8, ">Error opening device."},
    {-20, ">Dump finished, but it does not check out: its checksum does not match. Clean the cartridge contacts "
          "and dump again."},
    {-21, ">Verification failed: the cartridge does not hold what was written."},
};

QString message_of(int code)
{
    for (const Message &m : kMessages) {
        if (m.code == code)
            return QString::fromLatin1(m.text);
    }
    return QStringLiteral("<no message for %1>").arg(code);
}

// The result's message and, where the window has one for it, the cause line after it.
// Every open failure in the matrix comes from the unplug: the adapter is gone, so the
// device list is empty and the cause is "no adapter found". The other results of the
// matrix (transfer errors, timeouts, checks that fail) have no cause line.
QStringList result_lines(int code)
{
    if (code == -8)
        return {message_of(code), cause::kNoAdapter};
    return {message_of(code)};
}

// The erase question on the matrix's cartridge: the Cindra chip with the emulated erase
// time, or, when the flash id was not recognised, the time of the slowest chip there is.
QString erase_question_of(bool recognised)
{
    if (recognised)
        return cause::erase_question(QStringLiteral("Cindra (4Mbit)"),
                                     int(sim::kFlashChips[kChipCindra].erase_time_us / 1000000));
    int64_t slowest_us = 0;
    for (int i = 0; i < sim::kFlashChipCount; ++i)
        slowest_us = std::max(slowest_us, sim::kFlashChips[i].erase_time_us);
    return cause::erase_question(QStringLiteral("unrecognised"), int(slowest_us / 1000000));
}

// ---- the expected outcome of one cell -----------------------------------------------

enum class Header { Full, Zero, Half };

struct Expected {
    bool info_failed = false; // Cart Info: the adapter query failed with `code`
    bool no_flash = false;    // Cart Info's flash line / Erase's warning
    Header header = Header::Full;
    QString stop_line;        // Write FLASH refused after its probe (no separator)
    int probe_failed = 0;     // Erase/Write FLASH: the probe's result printed, then stop (0: it did not fail)
    bool open_fails = false;  // the worker's port does not open
    int code = 1;             // the worker's (or the query's) result
    int end_frame = 0;        // the frame at which the run ended early (0: it did not)
    int flip_frame = 0;       // the block that reached a file corrupted
    bool recovered = false;   // a failed step was recovered
    bool worker_retry = false; // ... inside the worker run, so its report counts it
    bool reread = false;      // the save backup read the save memory again
    int handled = 0;          // frames of the script the adapter carried out (writes)
    bool worker = false;      // a worker ran and reported `code`
    int64_t allowance_us = 0;
    bool gives_up = false;    // the erase wait ran to its bound
    // Known limit: a corrupted read reply where nothing can see it (a save read). The only
    // cells where a wrong file comes with success.
    bool undetectable = false;
};

QString stop_line_for(Effect e)
{
    return e == Effect::NoFlash ? QStringLiteral("Can not fount a support flash cart!")
                                : QStringLiteral("Flash cartridge is not empty,Please erase first!");
}

// Applies the effect of frame `frame`; false when it ends the operation.
bool apply(Op op, const Script &script, const EffectRow &row, int frame, Expected &e)
{
    const Role role = script[std::size_t(frame - 1)].role;
    switch (row.effect) {
    case Effect::None:
        return true;
    case Effect::Recovered:
        e.recovered = true;
        e.worker_retry = !is_probe(role);
        e.allowance_us = std::max(e.allowance_us, kRecoveryUs);
        return true;
    case Effect::Ends:
        e.code = row.code;
        e.end_frame = frame;
        return false;
    case Effect::ProbeFails:
        if (op == Op::CartInfo) {
            e.no_flash = true; // the id was never read
            return true;
        }
        e.probe_failed = row.code;
        e.allowance_us = std::max(e.allowance_us, 2 * kReadTimeoutUs); // the ack wait and one drain, no retry
        return false;
    case Effect::InfoFails:
        e.info_failed = true;
        e.code = row.code;
        return false;
    case Effect::NoFlash:
    case Effect::NotBlank:
        if (op == Op::WriteFlash) {
            e.stop_line = stop_line_for(row.effect);
            return false;
        }
        if (row.effect == Effect::NoFlash)
            e.no_flash = true;
        return true;
    case Effect::ZeroHeader:
        e.header = Header::Zero;
        return true;
    case Effect::HalfHeader:
        e.header = Header::Half;
        return true;
    case Effect::Reread:
        e.reread = true;
        e.allowance_us = std::max(e.allowance_us, kRereadUs);
        return true;
    case Effect::Flip:
        e.flip_frame = frame;
        if (op == Op::ReadRom)
            e.code = -20; // the footer checksum no longer matches; the file is complete
        else
            e.undetectable = true;
        return true;
    }
    return true;
}

// Cart Info under an unplug: nothing it reads after frame k comes back, nothing is retried
// in a way the user sees (every call fails at once).
void unplug_cart_info(const Script &script, int k, Expected &e)
{
    if (k == 0) {
        e.info_failed = true;
        e.code = -8; // the query's own open fails
        return;
    }
    for (int i = k + 1; i <= int(script.size()); ++i) {
        switch (script[std::size_t(i - 1)].role) {
        case Role::ProbeId: e.no_flash = true; break;
        case Role::Header: e.header = Header::Zero; break;
        default: break;
        }
    }
}

Expected expect(Op op, const Script &script, Fault fault, int k)
{
    Expected e;
    const int n = int(script.size());
    e.handled = n;
    e.allowance_us = allowance_of(fault);

    if (fault == Fault::Unplug) {
        // Frames 1..k are answered; from then on nothing is, and no port opens.
        e.handled = k;
        if (op == Op::CartInfo) {
            unplug_cart_info(script, k, e);
        } else if (op == Op::EraseFlash || op == Op::WriteFlash) {
            if (k < kProbeFrames)
                e.probe_failed = k == 0 ? -8 : -5; // its port does not open / its steps fail
            else if (k == kProbeFrames)
                e.open_fails = true;
            else if (k < n) {
                e.code = -5;
                e.end_frame = k + 1;
            }
        } else if (k == 0) {
            e.open_fails = true;
        } else if (k < n) {
            e.code = -5;
            e.end_frame = k + 1;
        }
    } else if (fault == Fault::EndlessErase) {
        for (int i = 1; i <= n; ++i) {
            if (script[std::size_t(i - 1)].role == Role::Erase) {
                e.code = -1;
                e.end_frame = i;
                e.allowance_us = kEraseGiveUpUs;
            }
        }
    } else if (fault != Fault::None) {
        const EffectRow *row = effect_of(fault, script[std::size_t(k - 1)].role);
        if (row && !apply(op, script, *row, k, e))
            e.handled = k; // the operation stops there: nothing after it is sent
        if (row && row->role == Role::Erase && row->code == -1)
            e.allowance_us = kEraseGiveUpUs;
    }
    e.gives_up = e.code == -1;
    e.worker = op != Op::CartInfo && !e.open_fails && e.stop_line.isEmpty() && e.probe_failed == 0;
    return e;
}

// The cells of one operation: no fault, unplug after every frame (0: before the first),
// each per-frame fault on the frames it can bite, and an erase that never ends. In a run
// of frames of the same role (the blocks of a transfer) the per-frame faults take its
// first, middle and last frame; the frames between behave like the middle one.
struct Cell {
    Fault fault;
    int frame;
};

std::vector<int> representative_frames(const Script &script)
{
    std::vector<int> frames;
    const int n = int(script.size());
    for (int first = 1; first <= n;) {
        int last = first;
        while (last < n && script[std::size_t(last)].role == script[std::size_t(first - 1)].role)
            ++last;
        for (int k : {first, (first + last) / 2, last}) {
            if (frames.empty() || frames.back() < k)
                frames.push_back(k);
        }
        first = last + 1;
    }
    return frames;
}

std::vector<Cell> cells_of(const Script &script)
{
    std::vector<Cell> cells{{Fault::None, 0}};
    for (int k = 0; k <= int(script.size()); ++k)
        cells.push_back({Fault::Unplug, k});
    const std::vector<int> frames = representative_frames(script);
    for (Fault f : {Fault::DropAck, Fault::ShortReply, Fault::LateByte, Fault::CorruptReply}) {
        for (int k : frames) {
            if (effect_of(f, script[std::size_t(k - 1)].role))
                cells.push_back({f, k});
        }
    }
    cells.push_back({Fault::EndlessErase, 0});
    return cells;
}

void arm(Fault fault, int k)
{
    sim::Faults &f = sim::adapter().faults();
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Unplug:
        if (k == 0)
            f.unplug_after_bytes = 0; // gone before anything is opened
        else
            f.unplug_after_frames = k;
        break;
    case Fault::DropAck:
        f.drop_ack_at_frame = k;
        break;
    case Fault::ShortReply:
        f.short_reply_at_frame = k;
        break;
    case Fault::LateByte:
        f.late_byte_at_frame = k;
        f.late_delay_us = kLateUs;
        break;
    case Fault::CorruptReply:
        f.corrupt_reply_at_frame = k;
        break;
    case Fault::EndlessErase:
        f.endless_erase = true;
        break;
    }
}

// ---- one run through the window -----------------------------------------------------

struct Outcome {
    QString console;        // what the operation appended, its report entries taken out
    QString raw_console;    // the same with them
    QList<QStringList> reports;
    QString backup_path;    // Write RAM: the backup it announced
    bool backup_exists = false;
    Bytes backup;
    QList<int> results;
    bool idle = false;
    bool bar_reset = false;
    int open_handles = -1;
    QString path;           // the user's file
    bool file_open = false;
    bool file_exists = false;
    Bytes file;
    Bytes cart;             // ROM/flash or save memory afterwards
    CartProfile profile{};
    int dialogs = 0;
    int unexpected_dialogs = 0;
    QStringList popups;
    int64_t elapsed_us = 0;
    std::vector<sim::FrameRecord> log;
};

Outcome run(Op op, Fault fault, int k)
{
    Outcome out;
    Session s;
    sim::EmulatedAdapter &a = sim::adapter();
    a.insert_flash(sim::kFlashChips[kChipCindra], kSaveSize);
    if (op != Op::WriteFlash)
        a.load_flash(game());
    a.load_sram(old_save());

    QTemporaryDir dir;
    QStringList answers;
    QPushButton *button = nullptr;
    switch (op) {
    case Op::CartInfo:
        // A panel set by hand beforehand: Cart Info overwrites it unless the query fails.
        s.settings()->setRomSize(2);
        s.settings()->setSaveSize(3);
        s.settings()->setRamType(2);
        button = Access::cart_info_button(*s.gui);
        break;
    case Op::ReadRom:
        s.settings()->setRomSize(1);
        out.path = dir.filePath(QStringLiteral("dump.ws"));
        button = Access::read_rom_button(*s.gui);
        break;
    case Op::ReadRam:
        s.settings()->setSaveSize(1);
        s.settings()->setRamType(2);
        out.path = dir.filePath(QStringLiteral("backup.sav"));
        button = Access::read_ram_button(*s.gui);
        break;
    case Op::WriteRam:
        s.settings()->setSaveSize(1);
        s.settings()->setRamType(2);
        out.path = dir.filePath(QStringLiteral("restore.sav"));
        write_file(out.path, new_save());
        button = Access::write_ram_button(*s.gui);
        break;
    case Op::EraseFlash:
        button = Access::erase_flash_button(*s.gui);
        break;
    case Op::WriteFlash:
        out.path = dir.filePath(QStringLiteral("homebrew.ws"));
        write_file(out.path, homebrew());
        button = Access::write_flash_button(*s.gui);
        break;
    }
    if (!out.path.isEmpty())
        answers << out.path;
    arm(fault, k);
    s.mark();

    FileDialogAnswerer answerer(answers);
    const int64_t start = a.now_us();
    QTest::mouseClick(button, Qt::LeftButton);
    // The slot has returned: a worker runs exactly when the window went busy.
    if (s.busy())
        s.wait_result(1, 60000);
    out.elapsed_us = a.now_us() - start;

    out.console = s.appended_without_reports();
    out.raw_console = s.appended();
    out.reports = s.log.reports;
    out.backup_path = backup_path_in(out.raw_console);
    if (!out.backup_path.isEmpty()) {
        out.backup_exists = QFileInfo::exists(out.backup_path);
        out.backup = read_file(out.backup_path);
        QFile::remove(out.backup_path); // test folder; keep it from growing over the cells
    }
    out.results = s.log.results;
    out.idle = s.idle();
    out.bar_reset = s.bar_reset();
    out.open_handles = a.open_handles();
    if (!out.path.isEmpty()) {
        out.file_open = file_is_open(out.path);
        out.file_exists = QFileInfo::exists(out.path);
        out.file = read_file(out.path);
    }
    out.cart = (op == Op::ReadRam || op == Op::WriteRam) ? a.sram_contents() : a.rom_contents();
    out.profile = s.settings()->profile();
    out.dialogs = int(answerer.dialogs().size());
    out.unexpected_dialogs = answerer.unexpected_dialogs();
    out.popups = answerer.other_popups();
    out.log = a.frame_log();
    return out;
}

// ---- the expected console text and contents ------------------------------------------

// The footer's ids as Cart Info prints them, from the raw header bytes 6, 8 and 9.
QStringList id_lines(uint8_t publisher, uint8_t game_id, uint8_t version)
{
    const auto hex = [](uint8_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')); };
    return {"Publisher id : 0x" + hex(publisher), "Game id : 0x" + hex(game_id),
            QStringLiteral("Version : %1").arg(version & 0x7F)};
}

QStringList header_lines(Header h)
{
    const uint8_t *footer = game().data() + game().size() - 16;
    switch (h) {
    case Header::Full:
        return QStringList{"Developer : Bandai (and misc.)", "MinimumSystem : WonderSwan Color", "ROM SIZE : 524288",
                           "RAM TYPE : SRAM.", "RAM SIZE : 8192"}
            + id_lines(footer[6], footer[8], footer[9]);
    case Header::Half: // publisher and colour are in the first half, the sizes and ids are not
        return QStringList{"Developer : Bandai (and misc.)", "MinimumSystem : WonderSwan Color", "ROM SIZE : 0",
                           "RAM TYPE : NONE.", "RAM SIZE : 0"}
            + id_lines(footer[6], 0, 0);
    case Header::Zero:
        return QStringList{"Developer : Misc.", "MinimumSystem : WonderSwan", "ROM SIZE : 0", "RAM TYPE : NONE.",
                           "RAM SIZE : 0"}
            + id_lines(0, 0, 0);
    }
    return {};
}

QString expected_console(Op op, const Expected &e, const QString &path, const QString &backup)
{
    const QString failed_open = lines_then_separator(result_lines(-8));
    if (e.probe_failed != 0)
        return lines_then_separator(result_lines(e.probe_failed)); // no claim about the cartridge
    const QString result = lines_then_separator(result_lines(e.code));
    switch (op) {
    case Op::CartInfo:
        if (e.info_failed)
            return lines_then_separator(result_lines(e.code));
        return lines_then_separator(QStringList{"--Device information--", "Device firmware version: 01.23", "",
                                                "--Flash information--",
                                                e.no_flash ? "Can not fount a flash cart!" : "Found Cindra (4Mbit)!",
                                                "", "--Cartridge information--"} +
                                    header_lines(e.header));
    case Op::ReadRom:
        return e.open_fails ? failed_open : lines({"Reading data from ROM to file:", path}) + result;
    case Op::ReadRam:
        return e.open_fails ? failed_open : lines({"Reading data from RAM to file:", path}) + result;
    case Op::WriteRam:
        return e.open_fails ? failed_open
                            : lines({"Writing data to RAM from file:", path, "Save size: 8192B",
                                     "Backing up the save memory first to:", backup}) +
                                  result;
    case Op::EraseFlash: {
        const QString warning = e.no_flash ? lines({"Can not fount a flash cart!"}) : QString();
        return warning + (e.open_fails ? failed_open : lines({"Erasing flash cartridge, please wait......"}) + result);
    }
    case Op::WriteFlash:
        if (!e.stop_line.isEmpty())
            return lines({e.stop_line});
        return e.open_fails ? failed_open
                            : lines({"Write flash from file:", path, image_checksum_ok_line(homebrew())}) + result;
    }
    return {};
}

// Blocks of `role` among frames 1..last (inclusive).
std::vector<int> block_offsets(const Script &script, Role role, int last)
{
    std::vector<int> offsets;
    for (int i = 1; i <= last && i <= int(script.size()); ++i) {
        if (script[std::size_t(i - 1)].role == role)
            offsets.push_back(script[std::size_t(i - 1)].offset);
    }
    return offsets;
}

// The output file of a read: the complete blocks before the frame that ended the run.
Bytes expected_output(const Script &script, const Expected &e, const Bytes &source, int block)
{
    const int last = e.end_frame ? e.end_frame - 1 : int(script.size());
    Bytes out;
    for (int at : block_offsets(script, Role::ReadBlock, last))
        out.insert(out.end(), source.begin() + at, source.begin() + at + block);
    if (e.flip_frame && script[std::size_t(e.flip_frame - 1)].role == Role::ReadBlock)
        out[std::size_t(script[std::size_t(e.flip_frame - 1)].offset)] ^= 0xFF;
    return out;
}

// Write RAM's backup: the whole save memory as it was, once the backup phase is through
// (a backup cut short is removed, so it never passes for a good one later on).
bool backup_complete(const Script &script, const Expected &e)
{
    if (e.end_frame == 0)
        return true;
    for (int i = e.end_frame; i <= int(script.size()); ++i) {
        if (script[std::size_t(i - 1)].role == Role::BackupBlock)
            return false;
    }
    return true;
}

// What a write leaves on the cartridge: the blocks the adapter carried out over `before`.
Bytes expected_written(const Script &script, const Expected &e, const Bytes &before, const Bytes &source)
{
    Bytes out = before;
    for (int at : block_offsets(script, Role::WriteBlock, e.handled))
        std::copy(source.begin() + at, source.begin() + at + kBlockSize, out.begin() + at);
    return out;
}

struct Baseline {
    Script script;
    int64_t elapsed_us = 0;
};

QString describe(const Script &script, Fault fault, int k)
{
    if (fault == Fault::None || fault == Fault::EndlessErase)
        return QString::fromLatin1(fault_name(fault));
    QString what = QStringLiteral("%1 %2").arg(QLatin1String(fault_name(fault))).arg(k);
    if (k > 0)
        what += QStringLiteral(" (command %1)").arg(script[std::size_t(k - 1)].command);
    return what;
}

} // namespace

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matrix_data();
    void matrix();
    void cleanupTestCase();

private:
    Baseline baselines[kOpCount];
    int cells = 0;
    int passed = 0;
};

// Each operation once without a fault: it must send exactly the frames of its script
// (the matrix tries the unplug after each of them) and succeed.
void TestFaultMatrix::initTestCase()
{
    for (const OpInfo &info : kOps) {
        Baseline &b = baselines[int(info.op)];
        b.script = script_of(info.op);
        const Outcome out = run(info.op, Fault::None, 0);
        std::vector<int> sent, planned;
        for (const sim::FrameRecord &f : out.log)
            sent.push_back(f.command);
        for (const Step &s : b.script)
            planned.push_back(s.command);
        QVERIFY2(sent == planned, info.name);
        b.elapsed_us = out.elapsed_us;
    }
}

void TestFaultMatrix::matrix_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("frame");
    for (const OpInfo &info : kOps) {
        const Script &script = baselines[int(info.op)].script;
        for (const Cell &c : cells_of(script)) {
            const QString name = QStringLiteral("%1: %2").arg(QLatin1String(info.name), describe(script, c.fault, c.frame));
            QTest::newRow(qPrintable(name)) << info.op << c.fault << c.frame;
            ++cells;
        }
    }
}

void TestFaultMatrix::matrix()
{
    QFETCH(Op, op);
    QFETCH(Fault, fault);
    QFETCH(int, frame);

    const Baseline &base = baselines[int(op)];
    const Expected e = expect(op, base.script, fault, frame);
    const Outcome out = run(op, fault, frame);

    // First, in every cell: success never comes with a wrong file or a wrong cartridge,
    // except where nothing can see the fault (documented in `undetectable`).
    if (out.results == QList<int>{1} && !e.undetectable) {
        switch (op) {
        case Op::ReadRom: QVERIFY2(out.file == game(), "success with a wrong dump"); break;
        case Op::ReadRam: QVERIFY2(out.file == old_save(), "success with a wrong save file"); break;
        case Op::WriteRam:
            QVERIFY2(out.cart == new_save(), "success with a wrong save memory");
            QVERIFY2(out.backup == old_save(), "success with a wrong backup");
            break;
        case Op::WriteFlash: QVERIFY2(out.cart == homebrew(), "success with a wrong flash"); break;
        default: break;
        }
    }

    QCOMPARE(out.console, expected_console(op, e, out.path, out.backup_path));
    QCOMPARE(out.results, e.worker ? QList<int>{e.code} : QList<int>{});
    QVERIFY(out.idle);
    QVERIFY(out.bar_reset);
    QCOMPARE(out.open_handles, 0);
    QVERIFY(!out.file_open);
    QCOMPARE(out.unexpected_dialogs, 0);
    // The only box that comes up is the erase question, once Erase FLASH has probed the chip
    // (answered Yes); it names the chip as the probe found it.
    const QStringList popups = op == Op::EraseFlash && e.probe_failed == 0
                                   ? QStringList{erase_question_of(!e.no_flash)}
                                   : QStringList{};
    QCOMPARE(out.popups, popups);
    // The file dialog comes up unless the operation has none or stopped before it.
    const bool has_dialog =
        op != Op::CartInfo && op != Op::EraseFlash && e.stop_line.isEmpty() && e.probe_failed == 0;
    QCOMPARE(out.dialogs, has_dialog ? 1 : 0);

    // Bounded in virtual time: the fault-free run plus what the fault may cost.
    const int64_t bound = base.elapsed_us + e.allowance_us + kSlackUs;
    QVERIFY2(out.elapsed_us <= bound,
             qPrintable(QStringLiteral("took %1 us, bound %2 us").arg(out.elapsed_us).arg(bound)));
    if (e.gives_up)
        QVERIFY2(out.elapsed_us >= kEraseGiveUpUs, qPrintable(QString::number(out.elapsed_us)));
    if (e.recovered)
        QVERIFY2(out.elapsed_us >= base.elapsed_us + kRecoveryAtLeastUs,
                 qPrintable(QStringLiteral("took %1 us: no recovery?").arg(out.elapsed_us)));

    // The report: one entry right before the result line, or none.
    const QStringList report = out.reports.isEmpty() ? QStringList() : out.reports.last();
    QVERIFY(out.reports.size() <= 1);
    if (!report.isEmpty())
        QVERIFY(out.raw_console.contains(QLatin1Char('\n') + report.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                                         message_of(e.code)));
    const bool reads = op == Op::ReadRom || op == Op::ReadRam;
    const bool writes = op == Op::WriteRam || op == Op::WriteFlash;
    if (e.worker && reads && (e.code == 1 || e.code == -20)) {
        // The dump report describes the file as written, and counts the recovery.
        QVERIFY2(has_lines(report, digest_lines(out.file)), qPrintable(report.join('|')));
        QCOMPARE(reported_retries(report), e.worker_retry ? 1 : 0);
    } else if (e.worker && writes && e.code == 1) {
        QVERIFY(report.contains(QStringLiteral("Verified: read back and compared, every byte matches.")));
        QCOMPARE(reported_retries(report), e.worker_retry ? 1 : -1);
        QCOMPARE(report.filter(QStringLiteral("Backup: reads of the save memory disagreed")).size(), e.reread ? 1 : 0);
    } else if (e.worker && e.code == -5) {
        QCOMPARE(reported_retries(report), 3); // every retry of the step failed
    } else if (e.worker && e.code == -21) {
        QVERIFY2(report.filter(QStringLiteral("First difference at file offset")).size() == 1,
                 qPrintable(report.join('|')));
        QCOMPARE(reported_retries(report), -1);
    }

    switch (op) {
    case Op::CartInfo: {
        const QList<int> panel{out.profile.rom_size, out.profile.save_size, out.profile.save_type};
        if (e.info_failed)
            QCOMPARE(panel, (QList<int>{0x100000, 0x20000, 2}));
        else if (e.header == Header::Full)
            QCOMPARE(panel, (QList<int>{kRomSize, kSaveSize, 2}));
        else
            QCOMPARE(panel, (QList<int>{0, 0, 0}));
        break;
    }
    case Op::ReadRom:
    case Op::ReadRam:
        if (e.open_fails) {
            QVERIFY(!out.file_exists); // no file is created when the adapter does not open
        } else if (e.code != 1 && e.code != -20) {
            // A read that did not finish puts nothing in place.
            QVERIFY2(!out.file_exists, "a failed read left a partial file");
        } else {
            const bool rom = op == Op::ReadRom;
            const Bytes want = expected_output(base.script, e, rom ? game() : old_save(), rom ? kBank : kSavePiece);
            QCOMPARE(out.file.size(), want.size());
            QVERIFY(out.file == want);
        }
        break;
    case Op::WriteRam:
        QVERIFY(out.cart == expected_written(base.script, e, old_save(), new_save()));
        QVERIFY(out.file == new_save());
        if (e.worker) {
            QVERIFY(!out.backup_path.isEmpty());
            if (backup_complete(base.script, e)) {
                // Whatever a fault did to one of its reads, the backup is the save as it was.
                QVERIFY(out.backup_exists);
                QVERIFY(out.backup == old_save());
            } else {
                QVERIFY(!out.backup_exists);
            }
        }
        break;
    case Op::EraseFlash:
        if (e.open_fails || e.probe_failed)
            QVERIFY(out.cart == game());
        else if (e.code == 1)
            QVERIFY(all_ff(out.cart, 0, int(out.cart.size())));
        break;
    case Op::WriteFlash:
        QVERIFY(out.cart == expected_written(base.script, e, Bytes(kRomSize, 0xFF), homebrew()));
        break;
    }
    ++passed;
}

void TestFaultMatrix::cleanupTestCase()
{
    qInfo("fault matrix: %d cells, %d passed", cells, passed);
}

QTEST_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
