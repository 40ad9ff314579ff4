// The emulated adapter's frame intake fed any byte stream, in chunks, with pauses between
// them, while the host side is drained as bytes become due.
//
// Input: [cart/line/seal] [chunk seed] [pause seed] ([fault] [fault] when bit 7) stream...
//   byte 0, bits 0-2: cartridge (empty, demo mask ROM, the four flash chips, an unknown
//           flash chip, a one-bank mask ROM);
//   bit 3:  seal every whole frame of the stream (lead byte and CRC) before it is written,
//           so that mutations reach the command handlers and not only the CRC check
//           (block-read lengths are cut below 4 KiB then);
//   bits 4-6: line settings (four good ones with different latency timers, four bad ones);
//   bit 7:  two fault bytes follow (unplug after bytes or frames, lost ack, short, late or
//           flipped reply, endless erase; see plan_faults).
//
// Invariants: every whole frame is either accepted or refused, and it is accepted exactly
// when the line is right and the frame has the lead byte, a good CRC and a known command;
// the host receives, in order, exactly the reply each accepted frame calls for (140-byte
// device information with a good CRC, one ack byte, or `length` raw bytes), changed only
// as the armed faults say, and nothing else; after an unplug it may receive less.

#include "fuzz_support.h"

#include "demo_rom.h"
#include "emulated_adapter.h"
#include "frame.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using fuzzsupport::Choices;

struct LineChoice {
    uint32_t baud;
    uint8_t bits, stop, parity, latency_ms;
    bool good;
};

const LineChoice kLines[] = {
    {1000000, 8, 0, 0, 2, true},
    {1000000, 8, 0, 0, 16, true},
    {1000000, 8, 0, 0, 1, true},
    {1000000, 8, 0, 0, 255, true},
    {9600, 8, 0, 0, 2, false},
    {1000000, 7, 0, 0, 2, false},
    {1000000, 8, 2, 0, 2, false},
    {1000000, 8, 0, 1, 2, false},
};

const uint8_t kKnownCommands[] = {0x04, 0x80, 0x81, 0x82, 0x83, 0x84, 0x87, 0x88, 0x8A};

bool known_command(uint8_t c)
{
    return std::find(std::begin(kKnownCommands), std::end(kKnownCommands), c) != std::end(kKnownCommands);
}

// Pauses between chunks: none, a byte time, around the latency timers, a read timeout,
// longer than the slowest chip erase.
const int64_t kPausesUs[] = {0, 0, 10, 1000, 2000, 2100, 16000, 2000000, 90000000};
// How much the host asks for per read: single bytes, around a USB packet, a frame, a bank.
const std::size_t kReadSizes[] = {1, 61, 62, 63, 140, 4096, 65536};

void insert_cartridge(uint8_t choice, bool &empty_slot)
{
    sim::EmulatedAdapter &a = sim::adapter();
    empty_slot = false;
    switch (choice & 7) {
    case 0:
        a.remove_cartridge();
        empty_slot = true;
        break;
    case 1: {
        static const std::vector<uint8_t> demo = sim::make_demo_rom();
        a.insert_mask_rom(demo, sim::kDemoSaveSize);
        break;
    }
    case 2: case 3: case 4: case 5: {
        // The chip's own behaviour (program command, erase time) on a 512 KiB array: the
        // bank space mirrors it, and each run stays cheap.
        const sim::FlashChipModel &chip = sim::kFlashChips[(choice & 7) - 2];
        a.insert_flash_with_id(chip.id, std::min<uint32_t>(chip.capacity, 0x80000), 0x2000);
        break;
    }
    case 6: {
        const uint8_t id[4] = {0x01, 0x01, 0xAD, 0xAD};
        a.insert_flash_with_id(id, 0x10000, 0);
        break;
    }
    default: {
        std::vector<uint8_t> rom(0x10000);
        for (std::size_t i = 0; i < rom.size(); ++i)
            rom[i] = uint8_t(i * 7 + 3);
        a.insert_mask_rom(rom, 0x800);
        break;
    }
    }
}

// The faults armed for one run (at most two), as the adapter documents them.
struct FaultPlan {
    sim::Faults faults;
    bool any = false;
};

// Each fault byte: bits 0-2 the kind (7 none), bits 3-5 the frame it hits (1-8) or, for
// an unplug after bytes, the count in steps of 37; bits 6-7 the delay of a late reply.
FaultPlan plan_faults(const uint8_t *fault_bytes, int count)
{
    static const int64_t kLateDelaysUs[] = {1000, 2500000, 30000000, 2000};
    FaultPlan plan;
    sim::Faults &f = plan.faults;
    for (int i = 0; i < count; ++i) {
        const uint8_t b = fault_bytes[i];
        const int frame = 1 + ((b >> 3) & 7);
        switch (b & 7) {
        case 0: f.unplug_after_bytes = int64_t((b >> 3) & 7) * 37; break;
        case 1: f.unplug_after_frames = frame; break;
        case 2: f.drop_ack_at_frame = frame; break;
        case 3: f.short_reply_at_frame = frame; break;
        case 4:
            f.late_byte_at_frame = frame;
            f.late_delay_us = kLateDelaysUs[b >> 6];
            break;
        case 5: f.corrupt_reply_at_frame = frame; break;
        case 6: f.endless_erase = true; break;
        default: continue;
        }
        plan.any = true;
    }
    return plan;
}

// What the host must see next: one reply, consumed byte by byte as it arrives.
struct Expected {
    uint8_t command = 0;
    uint32_t length = 0;      // after the faults: shortened, cut by an unplug
    bool corrupt = false;     // first byte flipped
    uint32_t seen = 0;
    std::vector<uint8_t> info; // the device-information reply, checked once complete
};

// The reply stream the host must receive: for every accepted frame, in order, the reply
// its command calls for, changed as the armed faults say. After an unplug the host may
// see less (what had not been read is lost with the adapter), never anything else.
class ReplyChecker
{
public:
    ReplyChecker(bool empty_slot, bool flash_cart, const sim::Faults &faults)
        : empty_slot_(empty_slot), flash_cart_(flash_cart), f_(faults)
    {
    }

    void add_frames_from_log()
    {
        const std::vector<sim::FrameRecord> log = sim::adapter().frame_log();
        for (std::size_t i = logged_; i < log.size(); ++i)
            add_frame(int(i) + 1, log[i]);
        logged_ = log.size();
    }

    void take(const uint8_t *bytes, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            FUZZ_CHECK(!queue_.empty()); // nothing arrives that no frame asked for
            Expected &e = queue_.front();
            uint8_t b = bytes[i];
            if (e.seen == 0 && e.corrupt)
                b ^= 0xFF;
            switch (e.command) {
            case 0x04:
                e.info.push_back(b);
                break;
            case 0x81:
            case 0x82:
                if (empty_slot_)
                    FUZZ_CHECK(b == 0xFF); // an empty slot's bus floats high
                break;
            default:
                FUZZ_CHECK(b == 0xAA); // the firmware's ack byte
                break;
            }
            if (++e.seen == e.length) {
                if (e.command == 0x04)
                    check_info(e.info, !e.corrupt);
                queue_.pop_front();
            }
        }
    }

    bool complete() const { return queue_.empty(); }
    // The adapter is gone once it has sent all it was going to before the unplug.
    bool unplug_due() const
    {
        const int64_t cap = unplug_cap();
        return cap >= 0 && scheduled_ >= cap;
    }

private:
    void add_frame(int no, const sim::FrameRecord &r)
    {
        Expected e;
        e.command = r.command;
        const bool is_ack = r.command != 0x04 && r.command != 0x81 && r.command != 0x82;
        uint32_t len = r.command == 0x04 ? uint32_t(kFrameSize) : is_ack ? 1 : r.length;
        if (stuck_) {
            len = 0; // the firmware hangs in an erase that never ends
        } else if (r.command == 0x87 && flash_cart_ && f_.endless_erase) {
            stuck_ = true;
            len = 0;
        } else if (is_ack && f_.drop_ack_at_frame == no) {
            len = 0;
        } else {
            if (f_.short_reply_at_frame == no && len > 1)
                len /= 2;
            e.corrupt = f_.corrupt_reply_at_frame == no && len > 0;
        }
        const int64_t cap = unplug_cap();
        if (cap >= 0)
            len = uint32_t(std::max<int64_t>(0, std::min<int64_t>(len, cap - scheduled_)));
        scheduled_ += len;
        // "After the k-th frame": the k-th accepted frame is handled, then the adapter is gone.
        if (f_.unplug_after_frames == no)
            frame_cap_ = scheduled_;
        e.length = len;
        if (len > 0)
            queue_.push_back(std::move(e));
    }

    int64_t unplug_cap() const
    {
        int64_t cap = f_.unplug_after_bytes;
        if (frame_cap_ >= 0 && (cap < 0 || frame_cap_ < cap))
            cap = frame_cap_;
        return cap;
    }

    static void check_info(const std::vector<uint8_t> &r, bool intact)
    {
        // Fields that a shortened reply still carries; a whole, unflipped one also its CRC.
        const int expect[][2] = {{0, kFrameLead}, {1, 0x04}, {10, 0x01}, {11, 0x23}};
        for (const auto &x : expect)
            if (std::size_t(x[0]) < r.size())
                FUZZ_CHECK(r[std::size_t(x[0])] == x[1]);
        if (intact && r.size() == kFrameSize)
            FUZZ_CHECK(frame_crc_ok(r.data()));
    }

    bool empty_slot_;
    bool flash_cart_;
    sim::Faults f_;
    bool stuck_ = false;
    int64_t scheduled_ = 0;
    int64_t frame_cap_ = -1;
    std::size_t logged_ = 0;
    std::deque<Expected> queue_;
};

std::size_t drain(ReplyChecker &checker, std::size_t per_read)
{
    static std::vector<uint8_t> buf(65536);
    std::size_t total = 0;
    for (;;) {
        const std::size_t n = sim::adapter().host_read(buf.data(), std::min(per_read, buf.size()));
        if (n == 0)
            break;
        FUZZ_CHECK(n <= per_read);
        checker.take(buf.data(), n);
        total += n;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t setup = data[0];
    Choices chunks(data[1]);
    Choices pauses(data[2]);
    const std::size_t fault_bytes = (setup & 0x80) ? 2 : 0;
    if (size < 3 + fault_bytes)
        return 0;
    const FaultPlan plan = plan_faults(data + 3, int(fault_bytes));
    std::vector<uint8_t> stream(data + 3 + fault_bytes, data + size);

    const bool seal = (setup & 0x08) != 0;
    const LineChoice &line = kLines[(setup >> 4) & 7];

    sim::EmulatedAdapter &a = sim::adapter();
    a.reset();
    bool empty_slot = false;
    insert_cartridge(setup, empty_slot);
    const bool flash_cart = (setup & 7) >= 2 && (setup & 7) <= 6;
    a.configure_line(line.baud, line.bits, line.stop, line.parity, line.latency_ms);
    a.faults() = plan.faults;

    // Frames as they will reach the intake, sealed when asked.
    for (std::size_t f = 0; f < stream.size() / kFrameSize; ++f) {
        uint8_t *frame = stream.data() + f * kFrameSize;
        if (!seal)
            continue;
        // Long block reads only cost time per byte; keep them short here (frames that
        // arrive with a good CRC of their own keep any length).
        if (frame[1] == 0x81 || frame[1] == 0x82) {
            frame[7] &= 0x0F;
            frame[8] = 0;
        }
        frame[0] = kFrameLead;
        const uint16_t crc = crc16(frame, kFrameSize);
        frame[138] = uint8_t(crc >> 8);
        frame[139] = uint8_t(crc & 0xFF);
    }

    ReplyChecker checker(empty_slot, flash_cart, plan.faults);
    std::size_t written = 0;
    while (written < stream.size()) {
        const std::size_t n = std::min<std::size_t>(stream.size() - written, 1 + chunks.below(3 * kFrameSize));
        const std::size_t took = a.host_write(stream.data() + written, n);
        // A chunk goes in whole, or not at all once the adapter is gone.
        FUZZ_CHECK(took == n || (took == 0 && plan.any && a.unplugged()));
        written += took;
        checker.add_frames_from_log();
        a.advance_clock_us(kPausesUs[pauses.below(sizeof(kPausesUs) / sizeof(kPausesUs[0]))]);
        drain(checker, kReadSizes[chunks.below(sizeof(kReadSizes) / sizeof(kReadSizes[0]))]);
        if (took == 0)
            break;
    }

    // Every whole frame that went in is accepted or refused, and accepted exactly when the
    // line is right and the frame has the lead byte, a good CRC and a known command.
    const std::size_t whole = written / kFrameSize;
    int expect_accepted = 0;
    for (std::size_t f = 0; f < whole; ++f) {
        const uint8_t *frame = stream.data() + f * kFrameSize;
        if (line.good && frame[0] == kFrameLead && frame_crc_ok(frame) && known_command(frame[1]))
            ++expect_accepted;
    }
    FUZZ_CHECK(a.accepted_frames() + a.refused_frames() == int(whole));
    FUZZ_CHECK(a.accepted_frames() == expect_accepted);
    FUZZ_CHECK(int(a.frame_log().size()) == expect_accepted);

    // Let every scheduled reply arrive: gaps between replies never exceed one chip erase
    // or one late reply.
    for (;;) {
        a.advance_clock_us(1000000000);
        if (drain(checker, 65536) == 0)
            break;
    }
    // Everything sent has arrived by now, so an unplug that is due has happened.
    FUZZ_CHECK(a.unplugged() == checker.unplug_due());
    if (!a.unplugged())
        FUZZ_CHECK(checker.complete());
    FUZZ_CHECK(a.host_pending() == 0);
    return 0;
}
