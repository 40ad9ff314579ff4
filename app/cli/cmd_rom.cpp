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
#include "dump_compare.h"
#include "dump_name.h"
#include "dump_report.h"
#include "file_identity.h"
#include "file_system.h"
#include "input_file.h"
#include "run_outcome.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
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

// Where a dump goes: FILE, or a folder in which the dump is named after what it is
// (dump_name.h), known only once it has been read.
struct DumpTarget {
    bool folder = false;
    QString path;      // the file; in a folder, set once the dump has been read
    QString dir;       // the folder, when `folder`
    QString beside;    // a name in the target's folder, where the staged reads go
    bool bare = false;    // FILE without a suffix: named once the header tells the colour flag
    bool compare = false; // the file exists: the dump is compared with it, never put over it

    // What a failed run leaves, for its error line: said when it fails, of what the name
    // holds then (a file there before keeps its contents; none is claimed where none was).
    QString untouched() const
    {
        if (folder)
            return QStringLiteral("Nothing was written into %1: the data read so far was discarded.").arg(dir);
        return path.isEmpty() ? QString() : output_untouched_line(path);
    }
};

// An existing regular file that only --force would let the dump replace: the dump is read and
// compared with it instead of refused. Links, folders and the files runs read are refused as before.
bool existing_to_compare(const CliArgs &args, const QString &path)
{
    return !args.force && read_file_problem(args, path).isEmpty() && !is_device_name(path) &&
           fsys::kind_of(path.toUtf8().toStdString()) == fsys::Kind::Regular;
}

// FILE, with the suffix the cartridge's colour flag calls for when it has none.
bool name_file_target(CliContext &c, DumpTarget *t, bool colour, int *exit)
{
    t->path = with_dump_suffix(c.args.file, colour);
    t->beside = t->path;
    if (existing_to_compare(c.args, t->path)) {
        t->compare = true;
        return true;
    }
    return may_write(c, t->path, exit);
}

// FILE ending in a separator names a folder, which must exist: the dump is named in it. Any other
// FILE is the dump's file, as before (a folder named without the separator is refused as an
// output, never written into by surprise).
bool dump_target(CliContext &c, DumpTarget *t, int *exit)
{
    const QString &file = c.args.file;
    if (file.endsWith(QLatin1Char('/')) || file.endsWith(QDir::separator())) {
        if (!QFileInfo(file).isDir()) {
            *exit = c.out.fail(kExitFile, QStringLiteral("%1 is not an existing folder").arg(file),
                               QStringLiteral("create the folder first, or give the dump a file name"));
            return false;
        }
        t->folder = true;
        t->dir = file;
        t->beside = QDir(file).filePath(QStringLiteral("dump"));
        return true;
    }
    // A folder named without the separator is refused, not written beside as FILE.ws.
    if (QFileInfo(file).isDir()) {
        *exit = c.out.fail(kExitFile, QStringLiteral("%1 is a folder, not a regular file").arg(file),
                           QStringLiteral("write %1/ to name the dump in it, or give the dump a file name").arg(file));
        return false;
    }
    bool added = false;
    with_dump_suffix(file, false, &added);
    if (added) {
        t->bare = true;
        return true;
    }
    return name_file_target(c, t, false, exit);
}

int pass_failure(CliContext &c, const ReadPass &pass, const DumpTarget &target)
{
    if (pass.code == kResultDeviceOpen)
        return adapter_failure(c, pass.code);
    if (pass.file_errno)
        return c.out.fail_result(pass.code, QStringLiteral("%1. %2").arg(reason(pass.file_errno), target.untouched()));
    return c.out.fail_result(pass.code, target.untouched());
}

// A read into a temporary file beside the output, for what must be looked at before the
// output is written (the mirror search, the second read, the name of a folder dump).
struct StagedRead {
    QTemporaryFile file;
    FILE *stream = nullptr;
    explicit StagedRead(const QString &beside)
        : file(QFileInfo(beside).absolutePath() + QStringLiteral("/.quorin-read-XXXXXX"))
    {
        // Through the descriptor of the file just created, never its name found again.
        if (file.open())
            stream = fsys::stream_of_copy(int(file.handle()), "wb");
    }
    ~StagedRead() { close(); }
    bool close()
    {
        const bool ok = !stream || std::fclose(stream) == 0;
        stream = nullptr;
        return ok;
    }
};

int staging_failure(CliContext &c, const DumpTarget &target, const char *which)
{
    const QString where = target.folder ? QStringLiteral("in %1").arg(target.dir)
                                        : QStringLiteral("beside %1").arg(target.path);
    return c.out.fail(kExitFile,
                      QStringLiteral("cannot create a file for the %1 read %2").arg(QLatin1String(which), where),
                      QStringLiteral("check the folder's permissions and free space"));
}

// The second read of --twice, compared with the first; kExitOk when they agree.
int compare_second_read(CliContext &c, const QString &first, const DumpTarget &target, int32_t size)
{
    StagedRead second(target.beside);
    if (!second.stream)
        return staging_failure(c, target, "second");
    TransferRecord record;
    ReadPass pass = read_rom_into(c, second.stream, size, &record, QStringLiteral("dump (2nd read)"));
    if (!second.close() && pass.code == kResultSuccess) {
        pass.code = kResultFileTransfer;
        pass.file_errno = errno;
    }
    if (pass.code != kResultSuccess)
        return pass_failure(c, pass, target);
    const qint64 at = first_difference(first, second.file.fileName());
    c.out.set(QStringLiteral("reads_agree"), at == -1);
    if (at == -2)
        return c.out.fail(kExitFile, QStringLiteral("cannot read the two dumps back to compare them"),
                          target.untouched());
    if (at >= 0)
        return c.out.fail(kExitVerify,
                          QStringLiteral("the two reads differ from offset 0x%1 on. %2")
                              .arg(QString::number(at, 16), target.untouched()),
                          QStringLiteral("clean the cartridge contacts, reseat it and dump again"));
    c.out.say(QStringLiteral("Second read: identical to the first."));
    return kExitOk;
}

// A folder dump's file, named after the rom (or else the game) a list vouches for, or after the
// header; never one that exists (unless --force) or the --report file.
bool name_folder_dump(CliContext &c, const DumpReport &report, DumpTarget *target, int *exit)
{
    const QString game = report.matched ? report.match.game : QString();
    const QString rom = report.matched ? report.match.rom : QString();
    target->path = QDir(target->dir).filePath(dump_file_name(report.facts.footer, game, rom));
    c.out.set(QStringLiteral("file"), target->path);
    const bool by_list = !safe_file_stem(rom).isEmpty() || !safe_file_stem(game).isEmpty();
    c.out.set(QStringLiteral("named_after"), by_list ? QStringLiteral("known_dump") : QStringLiteral("header"));
    target->compare = existing_to_compare(c.args, target->path);
    const QString problem = target->compare ? QString() : output_problem(c.args, target->path);
    if (!problem.isEmpty()) {
        *exit = c.out.fail(kExitFile, QStringLiteral("%1; the dump was discarded").arg(problem),
                           QStringLiteral("pass --force to replace it, or give the dump a file name of your own"));
        return false;
    }
    if (same_file(c.args.report_path, target->path)) {
        *exit = c.out.fail(kExitFile,
                           QStringLiteral("the dump's name %1 is the --report file; the dump was discarded")
                               .arg(target->path),
                           QStringLiteral("choose another report file"));
        return false;
    }
    return true;
}

// A dump whose file exists, compared with it: kExitOk when identical (the file stays, nothing is
// written), else kExitVerify with both files' hashes. The file is never touched, and a dump
// that is not identical is kept beside it through `output` (Mode::Beside): neither read is lost.
int compare_with_existing(CliContext &c, const DumpTarget &target, const QString &staged, qint64 size,
                          const DumpFacts &ours, AtomicOutput &output, bool *identical)
{
    *identical = false;
    const DumpComparison cmp = compare_dump(staged, size, target.path);
    if (!cmp.dump_read)
        return c.out.fail(kExitFile, QStringLiteral("cannot read the dump back to compare it with %1").arg(target.path),
                          target.untouched());
    const bool readable = cmp.existing_code == kResultSuccess;
    const qint64 at = cmp.first_difference;
    QJsonObject json;
    json.insert(QStringLiteral("file"), target.path);
    json.insert(QStringLiteral("identical"), readable && at < 0);
    if (readable && at < 0) {
        *identical = true;
        c.out.set(QStringLiteral("existing"), json);
        c.out.say(QStringLiteral("The dump is identical to the existing file %1; nothing was replaced.").arg(target.path));
        return kExitOk;
    }
    int file_errno = 0;
    const bool kept = copy_tail(staged, size, output.stream(), &file_errno) && output.commit();
    if (kept)
        json.insert(QStringLiteral("kept"), output.kept());
    const QString where = kept ? QStringLiteral("the dump is kept as %1").arg(output.kept())
                               : QStringLiteral("the dump could not be kept beside it (%1) and was discarded")
                                     .arg(output.error().isEmpty() ? system_reason(file_errno) : output.error());
    if (!readable) {
        c.out.set(QStringLiteral("existing"), json);
        return c.out.fail(kExitFile,
                          QStringLiteral("%1 exists and cannot be read to compare the dump with it (%2). It was left as "
                                         "it is; %3.")
                              .arg(target.path, cmp.existing_problem, where),
                          QStringLiteral("pass --force to replace it, or give the dump another name"));
    }
    const DumpFacts &theirs = cmp.existing;
    json.insert(QStringLiteral("first_difference"), double(at));
    json.insert(QStringLiteral("size"), double(theirs.size));
    json.insert(QStringLiteral("crc32"), QStringLiteral("%1").arg(theirs.crc32, 8, 16, QLatin1Char('0')));
    json.insert(QStringLiteral("md5"), QString::fromLatin1(theirs.md5));
    json.insert(QStringLiteral("sha1"), QString::fromLatin1(theirs.sha1));
    json.insert(QStringLiteral("sha256"), QString::fromLatin1(theirs.sha256));
    c.out.set(QStringLiteral("existing"), json);
    return c.out.fail(kExitVerify,
                      QStringLiteral("the dump differs from the existing file from offset 0x%1 (%2: %3; the dump: %4). "
                                     "%2 was left as it is; %5.")
                          .arg(QString::number(at, 16), target.path, hashes_text(theirs), hashes_text(ours), where),
                      QStringLiteral("clean the cartridge contacts and dump again to see which is right; pass --force "
                                     "to replace %1")
                          .arg(target.path));
}

// The report of a dump that is in its file (put there, or identical to what was there).
int finish_dump(CliContext &c, const DumpTarget &target, const QStringList &lines, qint64 elapsed_ms, int32_t size,
                const TransferRecord &record, int code, const KnownDumps &lists)
{
    c.out.say(lines);
    put_timing(c.out, elapsed_ms, size);
    c.out.set(QStringLiteral("retries"), record.retries);
    QString error;
    put_facts(c.out, file_report(target.path, DumpKind::Rom, lists, &error));
    if (code != kResultSuccess)
        return c.out.fail_result(code);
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
    DumpTarget target;
    int exit = kExitOk;
    if (!dump_target(c, &target, &exit))
        return exit;
    bool by_mirror = false;
    // The header is read before the dump when it decides the size or a bare name's suffix.
    CartInfo info;
    if ((size == 0 || target.bare) && !query_cartridge(c, &info, &exit))
        return exit;
    if (target.bare) {
        const bool colour = info.header_complete && !info.blank && decode_rom_footer(info.header).colour;
        if (!name_file_target(c, &target, colour, &exit))
            return exit;
    }
    if (size == 0) {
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
    // In the command line's own terms: the window's "ROM SIZE" is --size here.
    if (check_rom_profile(profile).refused())
        return c.out.fail(kExitUsage, QStringLiteral("the ROM size is not known"),
                          QStringLiteral("pass --size, e.g. --size 4M (4 Mbit)"));

    // The dump lands whole or not at all: an existing file is replaced only by a finished one.
    // A folder dump's file is opened once its name is known.
    std::unique_ptr<AtomicOutput> output;
    if (!target.folder) {
        output.reset(new AtomicOutput(target.path, target.compare ? AtomicOutput::Mode::Beside : output_mode(c.args)));
        if (!output->open())
            return c.out.fail(kExitFile, QStringLiteral("cannot create %1 (%2)").arg(target.path, output->error()),
                              QStringLiteral("check the path and the folder's permissions"));
    }
    const bool staged = target.folder || by_mirror || c.args.twice || target.compare;
    std::unique_ptr<StagedRead> first;
    if (staged) {
        first.reset(new StagedRead(target.beside));
        if (!first->stream)
            return staging_failure(c, target, "first");
    }

    if (target.folder) {
        c.out.say(QStringLiteral("Reading data from ROM into the folder %1; the file is named once the dump is read.")
                      .arg(target.dir));
    } else {
        c.out.set(QStringLiteral("file"), target.path);
        c.out.say(gui_text("Reading data from ROM to file:") + QLatin1Char(' ') + target.path);
    }
    DumpDigest digest;
    TransferRecord record;
    record.digest = by_mirror ? nullptr : &digest;
    ReadPass pass = read_rom_into(c, staged ? first->stream : output->stream(), size, &record, QStringLiteral("dump"));
    if (staged && !first->close() && pass.code == kResultSuccess) {
        pass.code = kResultFileTransfer;
        pass.file_errno = errno;
    }
    if (pass.code != kResultSuccess) {
        QStringList lines;
        finish_read_report(pass.code, true, digest, record, pass.elapsed_ms, KnownDumps(), &lines);
        c.out.say(lines);
        return pass_failure(c, pass, target);
    }
    if (by_mirror) {
        const qint64 unit = mirror_unit_of(first->file.fileName());
        if (unit < 0 || !digest_from_file(first->file.fileName(), unit, digest))
            return c.out.fail(kExitFile, QStringLiteral("cannot read the dump back to find the ROM size"),
                              target.untouched());
        size = int32_t(unit);
        c.out.say(QStringLiteral("ROM size found by mirroring: %1 bytes, %2.").arg(unit).arg(size_text(unit)));
    }
    c.out.set(QStringLiteral("rom_size"), int(size));
    if (c.args.twice) {
        const int twice = compare_second_read(c, first->file.fileName(), target, size);
        if (twice != kExitOk)
            return twice;
    }
    // The report comes before the file lands: a folder dump is named after what it found.
    // Loaded once for the run: the written file is weighed against the same lists below.
    const KnownDumps &lists = run_lists(c.args);
    if (lists.stopped())
        return lists_stopped(c, target.untouched());
    QStringList lines;
    DumpReport report;
    const int code = finish_read_report(pass.code, true, digest, record, pass.elapsed_ms, lists, &lines, &report);
    if (target.folder) {
        if (!name_folder_dump(c, report, &target, &exit))
            return exit;
        output.reset(new AtomicOutput(target.path, target.compare ? AtomicOutput::Mode::Beside : output_mode(c.args)));
        if (!output->open())
            return c.out.fail(kExitFile, QStringLiteral("cannot create %1 (%2)").arg(target.path, output->error()),
                              target.untouched());
    }
    if (target.compare) {
        bool identical = false;
        const int compared =
            compare_with_existing(c, target, first->file.fileName(), size, report.facts, *output, &identical);
        if (!identical) {
            c.out.say(lines);
            return compared;
        }
        output->discard();
        return finish_dump(c, target, lines, pass.elapsed_ms, size, record, code, lists);
    }
    int file_errno = 0;
    if (staged && !copy_tail(first->file.fileName(), size, output->stream(), &file_errno)) {
        pass.code = kResultFileTransfer;
        pass.file_errno = file_errno;
        return pass_failure(c, pass, target);
    }
    if (!output->commit()) {
        pass.code = kResultFileTransfer;
        pass.file_errno = output->error_number();
        if (!pass.file_errno || !output->kept().isEmpty())
            return output_failure(c, *output, target.untouched());
        return pass_failure(c, pass, target);
    }
    if (target.folder)
        lines << QStringLiteral("Saved as %1").arg(target.path);
    return finish_dump(c, target, lines, pass.elapsed_ms, size, record, code, lists);
}

int run_check(CliContext &c)
{
    // A device or a pipe may never end, and nothing larger than the bank space is a ROM.
    // Read once, whole, through the descriptor that was checked: the report is of what was checked.
    QByteArray bytes;
    const InputFile input = read_input(c.args.file, kBankSpace, &bytes);
    if (input.code != kResultSuccess)
        return c.out.fail(kExitFile, input.problem, QStringLiteral("check the path and the file's permissions"));
    const KnownDumps &lists = run_lists(c.args);
    if (lists.stopped())
        return lists_stopped(c, QString());
    const DumpReport report = bytes_report(bytes, DumpKind::Rom, lists);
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
