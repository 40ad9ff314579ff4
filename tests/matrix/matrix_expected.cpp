#include "matrix_expected.h"

#include <QStringList>

#include <algorithm>

namespace matrix {

namespace {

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

} // namespace

QString message_of(int code)
{
    for (const Message &m : kMessages) {
        if (m.code == code)
            return QString::fromLatin1(m.text);
    }
    return QStringLiteral("<no message for %1>").arg(code);
}

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

QString describe(const Script &script, Fault fault, int k)
{
    if (fault == Fault::None || fault == Fault::EndlessErase)
        return QString::fromLatin1(fault_name(fault));
    QString what = QStringLiteral("%1 %2").arg(QLatin1String(fault_name(fault))).arg(k);
    if (k > 0)
        what += QStringLiteral(" (command %1)").arg(script[std::size_t(k - 1)].command);
    return what;
}

} // namespace matrix
