#include "cli_support.h"

#include "adapter_session.h"
#include "adapter_words.h"
#include "cart_info.h"
#include "cart_profile.h"
#include "cli_output.h"
#include "exit_codes.h"
#include "file_identity.h"
#include "file_system.h"
#include "input_file.h"
#include "interrupt.h"
#include "known_dumps.h"
#include "list_folder.h"
#include "result_codes.h"
#include "run_log.h"
#include "save_backup.h"
#include "usb_port.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {
// How the JSON names what fills a ROM file beyond its declared size.
struct ExtraName {
    DumpExtra extra;
    const char *name;
};
struct LayoutName {
    SaveLayout layout;
    const char *name;
};
const LayoutName kLayoutNames[] = {
    {SaveLayout::Adapter, "adapter"},
    {SaveLayout::Emulator, "emulator"},
};

const ExtraName kExtraNames[] = {
    {DumpExtra::Mirror, "mirror"},
    {DumpExtra::Padding, "padding"},
    {DumpExtra::Other, "other"},
};

QJsonValue oversize_json(const DumpFacts &f)
{
    for (const ExtraName &e : kExtraNames) {
        if (e.extra != f.extra)
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("declared_size"), double(f.declared_size));
        o.insert(QStringLiteral("extra_size"), double(f.size - f.declared_size));
        o.insert(QStringLiteral("extra"), QLatin1String(e.name));
        if (f.extra == DumpExtra::Padding)
            o.insert(QStringLiteral("padding_byte"), f.extra_byte);
        return o;
    }
    return QJsonValue();
}
} // namespace

const SaveTypeName kSaveTypeNames[] = {{"sram", kSaveSram}, {"eeprom", kSaveEeprom}, {"none", kSaveNone}};
const int kSaveTypeNameCount = int(sizeof kSaveTypeNames / sizeof kSaveTypeNames[0]);

const char *save_type_name(int32_t type)
{
    for (const SaveTypeName &t : kSaveTypeNames) {
        if (t.type == type)
            return t.name;
    }
    return "none";
}

int32_t save_type_named(const QString &name)
{
    for (const SaveTypeName &t : kSaveTypeNames) {
        // "none" names what the footer says; it is no type a save can be read as.
        if (t.type != kSaveNone && name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
    }
    return -1;
}

QString gui_text(const char *key) { return QCoreApplication::translate("Gui", key); }

QJsonArray adapters_json(const std::vector<ListedAdapter> &present, const QByteArray &chosen)
{
    QJsonArray adapters;
    for (const ListedAdapter &a : present) {
        QJsonObject o;
        o.insert(QStringLiteral("serial"), QString::fromUtf8(a.serial));
        o.insert(QStringLiteral("description"), a.description);
        o.insert(QStringLiteral("location"), int(a.location));
        int bus = 0, device = 0;
        const bool known = bus_and_device(a.location, &bus, &device);
        o.insert(QStringLiteral("bus"), known ? QJsonValue(bus) : QJsonValue());
        o.insert(QStringLiteral("device"), known ? QJsonValue(device) : QJsonValue());
        o.insert(QStringLiteral("readable"), a.readable);
        o.insert(QStringLiteral("chosen"), !chosen.isEmpty() && a.readable && a.serial == chosen);
        adapters.append(o);
    }
    return adapters;
}

namespace {

QString present_text(const std::vector<ListedAdapter> &present)
{
    QStringList words;
    for (const ListedAdapter &a : present)
        words << adapter_words(a);
    return words.join(QStringLiteral("; "));
}

// Why no port opened although adapters are listed: none could be told apart as the adapter.
int choice_failure(CliContext &c, const AdapterSelection &s)
{
    c.out.set(QStringLiteral("adapters"), adapters_json(s.present, chosen_adapter()));
    const QString list_hint = QStringLiteral("'%1 list' shows them").arg(QString::fromLatin1(cli_program_name()));
    const QString chosen = QString::fromUtf8(chosen_adapter());
    switch (s.pick) {
    case AdapterPick::ChoiceNeeded:
        return c.out.fail(kExitAdapter,
                          QStringLiteral("%1 FT232R devices are plugged in and none is chosen as the adapter, so "
                                         "nothing was sent to any of them (present: %2)")
                              .arg(s.present.size())
                              .arg(present_text(s.present)),
                          QStringLiteral("name the adapter by its serial with --adapter SERIAL; %1").arg(list_hint));
    case AdapterPick::ChosenAbsent:
        return c.out.fail(kExitAdapter,
                          (c.args.adapter.isEmpty()
                               ? QStringLiteral("the adapter chosen in the window (serial %1) is not plugged in")
                               : QStringLiteral("--adapter %1: no FT232R device with that serial is plugged in"))
                                  .arg(chosen)
                              + QStringLiteral(" (present: %1)").arg(present_text(s.present)),
                          QStringLiteral("plug it in, or name one of those present with --adapter SERIAL"));
    default:
        return c.out.fail(kExitAdapter,
                          QStringLiteral("more than one FT232R device carries the serial %1 (present: %2)")
                              .arg(chosen, present_text(s.present)),
                          QStringLiteral("unplug the ones that are not the adapter"));
    }
}

} // namespace

int adapter_failure(CliContext &c, int result)
{
    if (result != kResultDeviceOpen)
        return c.out.fail_result(result);
    const AdapterSelection s = select_adapter();
    if (s.pick == AdapterPick::NoneFound) {
        if (const QString driver = driver_problem_text(); !driver.isEmpty())
            return c.out.fail(kExitAdapter, driver, QString());
        return c.out.fail(kExitAdapter, QStringLiteral("no adapter found"),
                          QStringLiteral("plug the adapter in; '%1 list' shows the adapters present")
                              .arg(QString::fromLatin1(cli_program_name())));
    }
    if (s.pick != AdapterPick::Use)
        return choice_failure(c, s);
    return c.out.fail(kExitAdapter, QStringLiteral("the adapter is present but could not be opened"),
                      refused_adapter_hint());
}

bool query_cartridge(CliContext &c, CartInfo *info, int *exit)
{
    USBPortWin info_port;
    USBPortWin port;
    *info = read_cart_info(&info_port, &port);
    if (info->result == 1 && info->probe.result == kResultSuccess)
        return true;
    *exit = adapter_failure(c, info->result != 1 ? info->result : info->probe.result);
    return false;
}

bool open_port(CliContext &c, USBPortWin &port, int *exit)
{
    if (!port.open()) {
        *exit = adapter_failure(c, kResultDeviceOpen);
        return false;
    }
    // With more than one candidate plugged in, the user must see which one is used.
    if (listed_adapters() > 1)
        c.out.say(gui_text("Using the adapter %1.").arg(port.opened_device()));
    return true;
}

int refuse(CliContext &c, const Refusal &refusal, const QString &todo)
{
    // English like every error line (the next step is); see fail_result.
    const QString next = !todo.isEmpty() ? todo : refusal.hint ? QString::fromUtf8(refusal.hint) : QString();
    return c.out.fail(kExitUsage, QString::fromUtf8(refusal.message), next);
}

bool may_write(CliContext &c, const QString &path, int *exit)
{
    const QString problem = output_problem(c.args, path);
    if (problem.isEmpty())
        return true;
    const fsys::Kind kind = fsys::kind_of(path.toUtf8().toStdString());
    if (!read_file_problem(c.args, path).isEmpty()) {
        *exit = c.out.fail(kExitFile, problem, QStringLiteral("choose another name (not even --force replaces it)"));
        return false;
    }
    *exit = c.out.fail(kExitFile, problem,
                       kind == fsys::Kind::Regular ? QStringLiteral("choose another name, or pass --force to replace it")
                       : kind == fsys::Kind::Link
                           ? QStringLiteral("choose another name, or pass --force to replace the link itself by the file")
                           : QStringLiteral("choose a file name"));
    return false;
}

bool input_usable(CliContext &c, const QString &path, int *exit)
{
    InputFile input = open_input(path, kLargestInput);
    input.close();
    if (input.code != kResultFileOpen)
        return true; // a size is judged later, against the chip or the save
    *exit = c.out.fail(kExitFile, input.problem, QStringLiteral("nothing was changed on the cartridge"));
    return false;
}

namespace {

// Whether `path` is `folder` or lies in it (folders compared once their links are resolved).
bool in_folder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString where = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString dir = QFileInfo(folder).canonicalFilePath();
    return !dir.isEmpty() && (where == dir || same_file(path, folder));
}

} // namespace

QString read_file_problem(const CliArgs &args, const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The lists a run loads, and any new file that the next run would load as one.
    const bool list_name = path.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)
                           || path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
                           || path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    for (const QString &dir : known_dump_dirs(args)) {
        if (list_name && in_folder(path, dir))
            return QStringLiteral("%1 is a known-dump list in %2, which runs read").arg(path, dir);
    }
    if (in_folder(path, run_log_folder()) && run_log_day(QFileInfo(path).fileName()).isValid())
        return QStringLiteral("%1 is a daily log of runs").arg(path);
    if (in_folder(path, save_backup_dir()))
        return QStringLiteral("%1 is in the save backups folder %2").arg(path, save_backup_dir());
    for (const QString &own : session_files()) {
        if (same_file(path, own))
            return QStringLiteral("%1 is the demo state file, which this run reads and writes").arg(path);
    }
    return QString();
}

QString output_problem(const CliArgs &args, const QString &path)
{
    // Not even --force lets an output replace a file that runs read.
    const QString read = read_file_problem(args, path);
    if (!read.isEmpty())
        return read;
    // A name Windows keeps for a device is one in every folder.
    if (is_device_name(path))
        return QStringLiteral("%1 is not a regular file (a folder, device or pipe)").arg(path);
    // The name itself is looked at: a link, dangling or not, is never written through.
    switch (fsys::kind_of(path.toUtf8().toStdString())) {
    case fsys::Kind::Folder:
    case fsys::Kind::Other:
        return QStringLiteral("%1 is not a regular file (a folder, device or pipe)").arg(path);
    case fsys::Kind::Link:
        if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
            return QStringLiteral("%1 is not a regular file (a folder, device or pipe)").arg(path);
        return args.force ? QString() : QStringLiteral("%1 is a symbolic link, which is never written through").arg(path);
    case fsys::Kind::Regular:
        return args.force ? QString() : QStringLiteral("%1 already exists").arg(path);
    case fsys::Kind::None:
        break;
    }
    return QString();
}

AtomicOutput::Mode output_mode(const CliArgs &args)
{
    return args.force ? AtomicOutput::Mode::Replace : AtomicOutput::Mode::New;
}

int output_failure(CliContext &c, const AtomicOutput &output, const QString &untouched)
{
    if (!output.kept().isEmpty())
        return c.out.fail(kExitFile,
                          QStringLiteral("%1 appeared while the run was writing and was left as it is; the data is "
                                         "kept as %2")
                              .arg(output.target(), output.kept()),
                          QStringLiteral("look at both files, then rename the one to keep"));
    return c.out.fail(kExitFile, QStringLiteral("cannot write %1 (%2)").arg(output.target(), output.error()), untouched);
}

QString report_problem(const CliArgs &args)
{
    if (args.report_path.isEmpty())
        return QString();
    // The run's own file, under the name given or the one a suffix makes of it.
    QStringList run_files{args.file};
    if (!args.output.isEmpty())
        run_files << args.output;
    if (args.command == QLatin1String("dump"))
        run_files << with_dump_suffix(args.file, false) << with_dump_suffix(args.file, true);
    else if (args.command == QLatin1String("save read"))
        run_files << with_save_suffix(args.file);
    for (const QString &f : run_files) {
        if (same_file(args.report_path, f))
            return QStringLiteral("--report %1 names the run's own file %2").arg(args.report_path, f);
    }
    return output_problem(args, args.report_path);
}

bool save_layout_named(const QString &name, SaveLayout *layout)
{
    if (name.isEmpty()) {
        *layout = SaveLayout::Adapter;
        return true;
    }
    for (const LayoutName &l : kLayoutNames) {
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0) {
            *layout = l.layout;
            return true;
        }
    }
    return false;
}

QString save_layout_name(SaveLayout layout)
{
    for (const LayoutName &l : kLayoutNames) {
        if (l.layout == layout)
            return QLatin1String(l.name);
    }
    return QString();
}

QStringList known_dump_dirs(const CliArgs &args) { return QStringList{list_folder()} + args.dat_dirs; }

// Lists are only weighed for ROMs; a save is reported against none.
const KnownDumps &no_lists()
{
    static const KnownDumps none;
    return none;
}

const KnownDumps &run_lists(const CliArgs &args)
{
    static KnownDumps lists;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        lists.load(known_dump_dirs(args), interrupt_flag());
    }
    return lists;
}

int lists_stopped(CliContext &c, const QString &untouched)
{
    return c.out.fail_result(kResultCanceled,
                             QStringLiteral("Loading the known-dump lists was stopped. %1").arg(untouched).trimmed());
}

DumpReport file_report(const QString &path, DumpKind kind, const KnownDumps &lists, QString *error)
{
    const DumpFacts facts = digest_file(path, kind, error);
    if (facts.size < 0) {
        DumpReport report;
        report.facts = facts;
        return report;
    }
    return make_dump_report(facts, kind == DumpKind::Rom ? lists : no_lists());
}

DumpReport bytes_report(const QByteArray &bytes, DumpKind kind, const KnownDumps &lists)
{
    return make_dump_report(digest_bytes(bytes, kind), kind == DumpKind::Rom ? lists : no_lists());
}

void put_facts(CliOutput &out, const DumpReport &r)
{
    const DumpFacts &f = r.facts;
    out.set(QStringLiteral("size"), double(f.size));
    out.set(QStringLiteral("crc32"), QString::number(f.crc32, 16).rightJustified(8, QLatin1Char('0')));
    out.set(QStringLiteral("md5"), QString::fromLatin1(f.md5));
    out.set(QStringLiteral("sha1"), QString::fromLatin1(f.sha1));
    out.set(QStringLiteral("sha256"), QString::fromLatin1(f.sha256));
    if (f.has_footer) {
        QJsonObject checksum;
        checksum.insert(QStringLiteral("stored"), int(f.checksum_stored));
        checksum.insert(QStringLiteral("computed"), int(f.checksum_computed));
        checksum.insert(QStringLiteral("ok"), f.checksum_ok);
        out.set(QStringLiteral("checksum"), checksum);
        out.set(QStringLiteral("footer_rom_size"), int(f.footer.rom_size));
    }
    out.set(QStringLiteral("mirror_unit"), double(f.mirror_unit));
    out.set(QStringLiteral("oversize"), oversize_json(f));
    out.set(QStringLiteral("lists"), r.lists);
    if (r.matched) {
        QJsonObject match;
        match.insert(QStringLiteral("game"), r.match.game);
        match.insert(QStringLiteral("rom"), r.match.rom);
        match.insert(QStringLiteral("list"), r.match.list);
        out.set(QStringLiteral("known_dump"), match);
    } else {
        out.set(QStringLiteral("known_dump"), QJsonValue());
    }
}

void put_timing(CliOutput &out, qint64 elapsed_ms, qint64 bytes)
{
    out.set(QStringLiteral("elapsed_ms"), double(elapsed_ms));
    out.set(QStringLiteral("bytes"), double(bytes));
    if (elapsed_ms > 0)
        out.set(QStringLiteral("kib_per_s"), double(bytes) / 1024.0 / (double(elapsed_ms) / 1000.0));
}
