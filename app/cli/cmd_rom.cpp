// dump and check: a ROM from the cartridge, or a ROM file on disk, and its report.
#include "cart_info.h"
#include "cli_output.h"
#include "cli_support.h"
#include "cli_commands.h"
#include "exit_codes.h"
#include "result_codes.h"
#include "rom_read.h"
#include "run_report.h"
#include "sizes.h"

#include "atomic_output.h"
#include "input_file.h"
#include "run_outcome.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kBankSpace = 0x1000000; // the largest size: what a mirror search reads

// 0 for auto, -1 for a size no ROM has. A bare M is Mbit, as cartridges are sold.
int32_t rom_size_named(const QString &name)
{
    if (name.isEmpty() || name.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return 0;
    const int64_t bytes = parse_size(name, BareUnit::Bits);
    return is_rom_size(bytes) ? int32_t(bytes) : -1;
}

QString reason(int file_errno) { return file_errno ? QString::fromLocal8Bit(std::strerror(file_errno)) : QString(); }

int pass_failure(CliContext &c, const ReadPass &pass, const QString &path)
{
    if (pass.code == kResultDeviceOpen)
        return adapter_failure(c, pass.code);
    const QString untouched = output_untouched_line(path);
    if (pass.file_errno)
        return c.out.fail_result(pass.code, QStringLiteral("%1. %2").arg(reason(pass.file_errno), untouched));
    return c.out.fail_result(pass.code, untouched);
}

// A read into a temporary file beside the output, for what must be looked at before the
// output is written (the mirror search, the second read).
struct StagedRead {
    QTemporaryFile file;
    FILE *stream = nullptr;
    explicit StagedRead(const QString &beside)
        : file(QFileInfo(beside).absolutePath() + QStringLiteral("/.quorin-read-XXXXXX"))
    {
        if (file.open())
            stream = std::fopen(QFile::encodeName(file.fileName()).constData(), "wb");
    }
    ~StagedRead() { close(); }
    bool close()
    {
        const bool ok = !stream || std::fclose(stream) == 0;
        stream = nullptr;
        return ok;
    }
};

// The second read of --twice, compared with the first; kExitOk when they agree.
int compare_second_read(CliContext &c, const QString &first, const QString &path, int32_t size)
{
    StagedRead second(path);
    if (!second.stream)
        return c.out.fail(kExitFile, QStringLiteral("cannot create a file for the second read beside %1").arg(path),
                          QStringLiteral("check the folder's permissions and free space"));
    TransferRecord record;
    ReadPass pass = read_rom_into(c, second.stream, size, &record, QStringLiteral("dump (2nd read)"));
    if (!second.close() && pass.code == kResultSuccess) {
        pass.code = kResultFileTransfer;
        pass.file_errno = errno;
    }
    if (pass.code != kResultSuccess)
        return pass_failure(c, pass, path);
    const qint64 at = first_difference(first, second.file.fileName());
    c.out.set(QStringLiteral("reads_agree"), at == -1);
    if (at == -2)
        return c.out.fail(kExitFile, QStringLiteral("cannot read the two dumps back to compare them"),
                          output_untouched_line(path));
    if (at >= 0)
        return c.out.fail(kExitVerify,
                          QStringLiteral("the two reads differ from offset 0x%1 on. %2")
                              .arg(QString::number(at, 16), output_untouched_line(path)),
                          QStringLiteral("clean the cartridge contacts, reseat it and dump again"));
    c.out.say(QStringLiteral("Second read: identical to the first."));
    return kExitOk;
}

} // namespace

int run_dump(CliContext &c)
{
    int32_t size = rom_size_named(c.args.size);
    if (size < 0)
        return c.out.fail(kExitUsage, QStringLiteral("unknown dump size '%1'").arg(c.args.size),
                          QStringLiteral("a ROM is %1; write it as e.g. 4Mbit, 512KiB, 4M (Mbit), or auto")
                              .arg(size_choices(kDumpSizes, kDumpSizeCount)));
    const QString path = with_dump_suffix(c.args.file);
    int exit = kExitOk;
    if (!may_write(c, path, &exit))
        return exit;
    bool by_mirror = false;
    if (size == 0) {
        CartInfo info;
        if (!query_cartridge(c, &info, &exit))
            return exit;
        if (info.blank)
            return c.out.fail(kExitUsage,
                              gui_text("The cartridge is blank: its header reads all 0xFF (an erased flash cartridge, "
                                       "or an empty slot). The values below mean nothing."),
                              QStringLiteral("pass --size to dump it all the same"));
        size = info.decoded.rom_size;
        if (size == 0) {
            // The footer's code is unknown: read the whole bank space; a smaller ROM shows
            // up in it repeated, and the repeating unit is its size.
            by_mirror = true;
            size = kBankSpace;
            c.out.say(QStringLiteral("The footer's ROM size code is unknown: reading the whole bank space to find the "
                                     "size by mirroring."));
        }
    }
    CartProfile profile;
    profile.rom_size = size;
    const Refusal refusal = check_rom_profile(profile);
    if (refusal.refused())
        return refuse(c, refusal);

    // The dump lands whole or not at all: an existing file is replaced only by a finished one.
    AtomicOutput output(path);
    if (!output.open())
        return c.out.fail(kExitFile, QStringLiteral("cannot create %1 (%2)").arg(path, output.error()),
                          QStringLiteral("check the path and the folder's permissions"));
    const bool staged = by_mirror || c.args.twice;
    std::unique_ptr<StagedRead> first;
    if (staged) {
        first.reset(new StagedRead(path));
        if (!first->stream)
            return c.out.fail(kExitFile, QStringLiteral("cannot create a file for the first read beside %1").arg(path),
                              QStringLiteral("check the folder's permissions and free space"));
    }

    c.out.set(QStringLiteral("file"), path);
    c.out.say(gui_text("Reading data from ROM to file:") + QLatin1Char(' ') + path);
    DumpDigest digest;
    TransferRecord record;
    record.digest = by_mirror ? nullptr : &digest;
    ReadPass pass = read_rom_into(c, staged ? first->stream : output.stream(), size, &record, QStringLiteral("dump"));
    if (staged && !first->close() && pass.code == kResultSuccess) {
        pass.code = kResultFileTransfer;
        pass.file_errno = errno;
    }
    if (pass.code != kResultSuccess) {
        QStringList lines;
        finish_read_report(pass.code, true, digest, record, pass.elapsed_ms, known_dump_dirs(c.args), &lines);
        c.out.say(lines);
        return pass_failure(c, pass, path);
    }
    if (by_mirror) {
        const qint64 unit = mirror_unit_of(first->file.fileName());
        if (unit < 0 || !digest_from_file(first->file.fileName(), unit, digest))
            return c.out.fail(kExitFile, QStringLiteral("cannot read the dump back to find the ROM size"),
                              output_untouched_line(path));
        size = int32_t(unit);
        c.out.say(QStringLiteral("ROM size found by mirroring: %1 bytes, %2.").arg(unit).arg(size_text(unit)));
    }
    c.out.set(QStringLiteral("rom_size"), int(size));
    if (c.args.twice) {
        const int twice = compare_second_read(c, first->file.fileName(), path, size);
        if (twice != kExitOk)
            return twice;
    }
    int file_errno = 0;
    if (staged && !copy_tail(first->file.fileName(), size, output.stream(), &file_errno)) {
        pass.code = kResultFileTransfer;
        pass.file_errno = file_errno;
        return pass_failure(c, pass, path);
    }
    if (!output.commit()) {
        pass.code = kResultFileTransfer;
        pass.file_errno = output.error_number();
        if (!pass.file_errno)
            return c.out.fail(kExitFile, QStringLiteral("cannot write %1 (%2)").arg(path, output.error()),
                              output_untouched_line(path));
        return pass_failure(c, pass, path);
    }
    QStringList lines;
    const int code =
        finish_read_report(pass.code, true, digest, record, pass.elapsed_ms, known_dump_dirs(c.args), &lines);
    c.out.say(lines);
    put_timing(c.out, pass.elapsed_ms, size);
    c.out.set(QStringLiteral("retries"), record.retries);
    QString error;
    put_facts(c.out, file_report(path, DumpKind::Rom, known_dump_dirs(c.args), &error));
    if (code != kResultSuccess)
        return c.out.fail_result(code);
    return kExitOk;
}

int run_check(CliContext &c)
{
    // A device or a pipe may never end, and nothing larger than the bank space is a ROM.
    InputFile input = open_input(c.args.file, kBankSpace);
    input.close();
    if (input.code != kResultSuccess)
        return c.out.fail(kExitFile, input.problem, QStringLiteral("check the path and the file's permissions"));
    QString error;
    const DumpReport report = file_report(c.args.file, DumpKind::Rom, known_dump_dirs(c.args), &error);
    if (report.facts.size < 0)
        return c.out.fail(kExitFile, QStringLiteral("cannot read %1 (%2)").arg(c.args.file, error),
                          QStringLiteral("check the path and the file's permissions"));
    c.out.set(QStringLiteral("file"), c.args.file);
    put_facts(c.out, report);
    c.out.say(dump_report_lines(report));
    if (checksum_condemns(report))
        return c.out.fail(kExitVerify,
                          QStringLiteral("the footer checksum of %1 does not match (stored 0x%2, computed 0x%3) and no "
                                         "known-dump list vouches for it")
                              .arg(c.args.file)
                              .arg(report.facts.checksum_stored, 4, 16, QLatin1Char('0'))
                              .arg(report.facts.checksum_computed, 4, 16, QLatin1Char('0')),
                          QStringLiteral("dump the cartridge again after cleaning its contacts"));
    return kExitOk;
}
