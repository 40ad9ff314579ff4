#include "sector_erase.h"

#include "commands.h"
#include "guarded_link.h"
#include "port_clock.h"
#include "result_codes.h"
#include "transfers.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr uint32_t kUnlock1 = kRomWindow0 + 0xAAA;
constexpr uint32_t kUnlock2 = kRomWindow0 + 0x554;
constexpr uint8_t kFlashReset = 0xF0;
constexpr int kBankCount = 256;
constexpr uint8_t kToggleBit = 0x40; // DQ6 toggles on every read while the chip erases
constexpr uint8_t kTimeoutBit = 0x20; // DQ5: the chip gave up on its own

// Where a flash offset shows: the bank of the top-aligned bank space and the window address.
struct Place {
    uint8_t bank;
    uint32_t address;
};
Place place(uint32_t capacity, uint32_t offset)
{
    const int banks = int(capacity / kBankSize);
    return {uint8_t(kBankCount - banks + int(offset / kBankSize)), kRomWindow0 + (offset % kBankSize)};
}

bool flash_byte(GuardedLink &link, uint32_t address, uint8_t value)
{
    return link.write(kCmdWriteRam, address, &value, 1);
}

// The six-cycle sector erase; a step recovered on the way may have broken the sequence,
// so it is sent again from a reset (a sector that started erasing ignores the repeat).
bool send_sector_erase(GuardedLink &link, const Place &where)
{
    for (int attempt = 0; attempt <= kTransferRetries; ++attempt) {
        const int before = link.retries();
        const bool sent = link.select(kRegRomBank0, where.bank) && (attempt == 0 || flash_byte(link, kRomWindow0, kFlashReset))
            && flash_byte(link, kUnlock1, 0xAA) && flash_byte(link, kUnlock2, 0x55) && flash_byte(link, kUnlock1, 0x80)
            && flash_byte(link, kUnlock1, 0xAA) && flash_byte(link, kUnlock2, 0x55) && flash_byte(link, where.address, 0x30);
        if (!sent)
            return false;
        if (link.retries() == before)
            return true;
    }
    return false;
}

// Polls by the toggle bit until the chip is done (the blank read-back after it checks the
// data, as data polling would); the chip's maximum erase time (whole
// seconds of the port's clock, rounded up, plus one for the clock's own step) bounds it.
SectorFailure wait_sector(GuardedLink &link, const Place &where, int64_t max_ms)
{
    const int64_t deadline = port_clock_seconds() + (max_ms + 999) / 1000 + 1;
    // Two reads of the same address in a row: DQ6 differs between them while the chip erases.
    uint8_t before = 0, now = 0;
    if (!link.read(kCmdReadRam, where.address, &before, 1))
        return SectorFailure::Link;
    for (;; before = now) {
        if (!link.read(kCmdReadRam, where.address, &now, 1))
            return SectorFailure::Link;
        if (((before ^ now) & kToggleBit) == 0)
            return SectorFailure::None;
        if (now & kTimeoutBit) {
            // DQ5 may rise just as the erase ends: only a chip still toggling has failed.
            before = now;
            if (!link.read(kCmdReadRam, where.address, &now, 1))
                return SectorFailure::Link;
            if (((before ^ now) & kToggleBit) == 0)
                return SectorFailure::None;
            flash_byte(link, kRomWindow0, kFlashReset);
            return SectorFailure::ChipError;
        }
        if (port_clock_seconds() > deadline)
            return SectorFailure::Timeout;
    }
}

// Reads the sector back; *blank tells whether every byte is 0xFF.
bool read_blank(GuardedLink &link, uint32_t capacity, const SectorSpan &sector, std::vector<uint8_t> &buffer,
                bool *blank)
{
    *blank = true;
    for (uint32_t done = 0; done < sector.size;) {
        const uint32_t offset = sector.offset + done;
        const uint32_t piece = std::min(sector.size - done, uint32_t(kBankSize) - offset % uint32_t(kBankSize));
        const Place where = place(capacity, offset);
        if (!link.select(kRegRomBank0, where.bank) || !link.read(kCmdReadRom, where.address, buffer.data(), int(piece)))
            return false;
        if (!std::all_of(buffer.begin(), buffer.begin() + long(piece), [](uint8_t b) { return b == 0xFF; })) {
            *blank = false;
            return true;
        }
        done += piece;
    }
    return true;
}

bool all_erased(const uint8_t *from, const uint8_t *to)
{
    return std::all_of(from, to, [](uint8_t b) { return b == 0xFF; });
}

int code_of(SectorFailure f)
{
    switch (f) {
    case SectorFailure::None: return kResultSuccess;
    case SectorFailure::Link: return kResultDeviceTransfer;
    case SectorFailure::Timeout: return kResultTimeout;
    case SectorFailure::Canceled: return kResultCanceled;
    case SectorFailure::File: return kResultFileTransfer;
    case SectorFailure::ChipError:
    case SectorFailure::NotBlank: break;
    }
    return kResultFailure;
}

} // namespace

std::vector<SectorSpan> sectors_holding_data(const FlashGeometry &geometry, const uint8_t *image, uint32_t size)
{
    std::vector<SectorSpan> out;
    const uint32_t base = geometry.size - size; // the image's first byte in the array
    for (uint32_t i = 0; i < size;) {
        SectorSpan s;
        if (!geometry.sector_at(base + i, &s.offset, &s.size))
            break;
        const uint32_t end = std::min(s.offset + s.size, geometry.size) - base;
        if (!all_erased(image + i, image + end))
            out.push_back(s);
        i = end;
    }
    return out;
}

int erase_for_image(AbstractPort *port, FILE *image, uint32_t capacity, uint32_t flash_id,
                    const TransferHooks &hooks, SectorEraseRecord *record)
{
    SectorEraseRecord &r = *record;
    std::fseek(image, 0, SEEK_END);
    const long size = std::ftell(image);
    std::fseek(image, 0, SEEK_SET);
    if (size < 0 || uint64_t(size) > capacity) {
        r.failure = SectorFailure::File;
        return kResultFileOpen;
    }
    std::vector<uint8_t> bytes(std::size_t(size), 0xFF);
    const bool read = std::fread(bytes.data(), 1, bytes.size(), image) == bytes.size();
    std::fseek(image, 0, SEEK_SET);
    if (!read) {
        r.failure = SectorFailure::File;
        return kResultFileTransfer;
    }
    const int asked = flash_geometry(port, flash_id, capacity, &r.geometry);
    if (asked != kResultSuccess) {
        r.failure = SectorFailure::Link;
        return asked;
    }
    if (!r.geometry.known)
        return kResultSuccess;

    GuardedLink link(port);
    auto finish = [&](SectorFailure f, const SectorSpan &at) {
        r.failure = f;
        r.at = at;
        r.retries += link.retries();
        return code_of(f);
    };
    if (!link.init())
        return finish(SectorFailure::Link, SectorSpan{});

    // Every sector of the image's area: those with data are erased, the others only when
    // they do not read blank already.
    const std::vector<SectorSpan> with_data = sectors_holding_data(r.geometry, bytes.data(), uint32_t(size));
    std::vector<SectorSpan> plan;
    std::vector<uint8_t> buffer(kBankSize);
    for (uint32_t i = 0; i < uint32_t(size);) {
        SectorSpan s;
        r.geometry.sector_at(capacity - uint32_t(size) + i, &s.offset, &s.size);
        i = s.offset + s.size - (capacity - uint32_t(size));
        const bool has_data = std::any_of(with_data.begin(), with_data.end(),
                                          [&](const SectorSpan &d) { return d.offset == s.offset; });
        // Only the image's part of the sector matters (a sector larger than a bank may reach below it).
        const uint32_t base = capacity - uint32_t(size);
        const SectorSpan part{std::max(s.offset, base), s.offset + s.size - std::max(s.offset, base)};
        bool blank = false;
        if (!has_data && !read_blank(link, capacity, part, buffer, &blank))
            return finish(SectorFailure::Link, s);
        if (has_data || !blank)
            plan.push_back(s);
        else
            ++r.already_blank;
    }
    r.planned = int(plan.size());

    uint64_t total = 0, done = 0;
    for (const SectorSpan &s : plan)
        total += s.size;
    const int max = int(std::min<uint64_t>(total, 0x7FFFFFFF));
    hooks.report(0, max);
    for (const SectorSpan &s : plan) {
        if (hooks.canceled())
            return finish(SectorFailure::Canceled, s);
        const Place where = place(capacity, s.offset);
        r.cartridge_changed = true;
        if (!send_sector_erase(link, where))
            return finish(SectorFailure::Link, s);
        const SectorFailure waited = wait_sector(link, where, r.geometry.sector_erase_max_ms);
        if (waited != SectorFailure::None)
            return finish(waited, s);
        bool blank = false;
        if (!read_blank(link, capacity, s, buffer, &blank))
            return finish(SectorFailure::Link, s);
        if (!blank)
            return finish(SectorFailure::NotBlank, s);
        ++r.erased;
        done += s.size;
        hooks.report(int(done), max);
    }
    hooks.report(max, max);
    return finish(SectorFailure::None, SectorSpan{});
}

QString sector_erase_state(int code, const SectorEraseRecord &r, bool translated)
{
    // Whole sentences, so that a translation can put the sector where its language wants it.
    const auto text = [translated](const char *english) {
        return translated ? QCoreApplication::translate("Gui", english) : QString::fromLatin1(english);
    };
    const auto at = [&](const char *english) {
        return text(english).arg(r.at.offset, 6, 16, QLatin1Char('0')).arg(r.at.size / 1024);
    };
    QString what;
    switch (r.failure) {
    case SectorFailure::None: return QString();
    case SectorFailure::File: return text(QT_TRANSLATE_NOOP("Gui", "The image could not be read; nothing was erased"));
    case SectorFailure::Link:
        what = at(QT_TRANSLATE_NOOP("Gui", "The adapter stopped answering at the sector at 0x%1 (%2 KiB)"));
        break;
    case SectorFailure::Timeout:
        what = at(QT_TRANSLATE_NOOP("Gui", "The sector at 0x%1 (%2 KiB) was still erasing after the chip's maximum "
                                           "of %3 s"))
                   .arg(double(r.geometry.sector_erase_max_ms) / 1000.0);
        break;
    case SectorFailure::ChipError:
        what = at(QT_TRANSLATE_NOOP("Gui", "The chip reported a failed erase of the sector at 0x%1 (%2 KiB)"));
        break;
    case SectorFailure::NotBlank:
        what = at(QT_TRANSLATE_NOOP("Gui", "The sector at 0x%1 (%2 KiB) does not read blank after its erase "
                                           "(protected?)"));
        break;
    case SectorFailure::Canceled: what = at(QT_TRANSLATE_NOOP("Gui", "Stopped before the sector at 0x%1 (%2 KiB)")); break;
    }
    Q_UNUSED(code);
    const QString stand = !r.cartridge_changed
        ? text(QT_TRANSLATE_NOOP("Gui", "nothing was erased"))
        : text(QT_TRANSLATE_NOOP("Gui", "%1 of %2 sectors were erased, nothing was programmed; the chip holds part "
                                        "of what it held"))
              .arg(r.erased)
              .arg(r.planned);
    return text(QT_TRANSLATE_NOOP("Gui", "%1; %2")).arg(what, stand);
}
