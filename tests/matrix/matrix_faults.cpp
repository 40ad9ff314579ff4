#include "matrix_faults.h"

#include <algorithm>

namespace matrix {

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

namespace {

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

} // namespace

const EffectRow *effect_of(Fault fault, Role role)
{
    for (const EffectRow &row : kEffects) {
        if (row.fault == fault && row.role == role)
            return &row;
    }
    return nullptr;
}

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

} // namespace matrix
