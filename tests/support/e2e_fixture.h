#ifndef QUORIN_TESTS_E2E_FIXTURE_H
#define QUORIN_TESTS_E2E_FIXTURE_H

// The end-to-end tests drive the real window against the emulated adapter. This
// fixture holds one window on a fresh adapter and gives the tests what a user can
// see (console text, buttons, progress bar) and what the cartridge and the files hold.

#include "adapter_choice.h"
#include "cause_lines.h"
#include "commands.h"
#include "console.h"
#include "device_key.h"
#include "e2e_dialogs.h"
#include "emulated_adapter.h"
#include "erase_flash_thread.h"
#include "gui.h"
#include "gui_test_access.h"
#include "port_clock.h"
#include "read_flash_thread.h"
#include "read_ram_thread.h"
#include "settings.h"
#include "write_flash_thread.h"
#include "write_ram_thread.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace e2e {

using Bytes = std::vector<uint8_t>;
using Access = GuiTestAccess;

constexpr int kBank = 65536;

inline Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto &b : out)
        b = static_cast<uint8_t>(gen() >> 24);
    return out;
}

// The footer checksum: the 16-bit sum of every byte but the last two.
inline uint16_t rom_checksum(const Bytes &rom)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < rom.size(); ++i)
        sum += rom[i];
    return static_cast<uint16_t>(sum);
}

// Stores `value` as the footer checksum (little-endian in the last two bytes).
inline void set_stored_checksum(Bytes &rom, uint16_t value)
{
    rom[rom.size() - 2] = static_cast<uint8_t>(value & 0xFF);
    rom[rom.size() - 1] = static_cast<uint8_t>(value >> 8);
}

// A ROM image with a header in its last 16 bytes and a footer checksum that checks
// out, as a real cartridge's. The bytes at offset 0 are kept away from every flash id,
// so a mask ROM never reads as a flash chip.
inline Bytes make_rom(std::size_t size, uint32_t seed, uint8_t publisher, uint8_t colour, uint8_t rom_code,
                      uint8_t save_code)
{
    Bytes rom = random_bytes(size, seed);
    for (std::size_t i = 0; i < 8 && i < size; ++i)
        rom[i] = static_cast<uint8_t>(0x10 + i);
    uint8_t *h = rom.data() + size - 16;
    h[0] = 0xEA;
    h[6] = publisher;
    h[7] = colour;
    h[10] = rom_code;
    h[11] = save_code;
    set_stored_checksum(rom, rom_checksum(rom));
    return rom;
}

// zlib's CRC-32 of the file as the test holds it (the report's known answers are checked
// against published values in the digest's own tests).
inline uint32_t crc32_of(const Bytes &bytes)
{
    return uint32_t(::crc32_z(::crc32_z(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

inline QString hash_hex(const Bytes &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())),
                                 algorithm)
            .toHex());
}

// The digest lines a dump report must hold for `bytes`.
inline QStringList digest_lines(const Bytes &bytes)
{
    return {QStringLiteral("CRC32: %1").arg(crc32_of(bytes), 8, 16, QLatin1Char('0')),
            QStringLiteral("MD5: ") + hash_hex(bytes, QCryptographicHash::Md5),
            QStringLiteral("SHA-1: ") + hash_hex(bytes, QCryptographicHash::Sha1),
            QStringLiteral("SHA-256: ") + hash_hex(bytes, QCryptographicHash::Sha256)};
}

// True when `report` holds every line of `wanted`.
inline bool has_lines(const QStringList &report, const QStringList &wanted)
{
    for (const QString &w : wanted) {
        if (!report.contains(w))
            return false;
    }
    return true;
}

// The retries line of a dump report ("Retries: n") or of a write report / failed run
// ("Retries: n (the adapter link ...)"); -1 when the report has none.
inline int reported_retries(const QStringList &report)
{
    for (const QString &line : report) {
        if (!line.startsWith(QLatin1String("Retries: ")))
            continue;
        bool ok = false;
        const int n = line.mid(9).section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok)
            return n;
    }
    return -1;
}

inline bool write_file(const QString &path, const Bytes &bytes)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline Bytes read_file(const QString &path)
{
    Bytes out;
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return out;
    uint8_t buf[65536];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + got);
    std::fclose(f);
    return out;
}

// True while this process holds `path` open (Linux: the links in /proc/self/fd).
inline bool file_is_open(const QString &path)
{
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == wanted)
            return true;
    }
    return false;
}

inline int count_frames(const std::vector<sim::FrameRecord> &log, uint8_t command)
{
    int n = 0;
    for (const auto &f : log)
        n += f.command == command ? 1 : 0;
    return n;
}

// 1-based position in the log of the `occurrence`-th frame (1-based) of `command`; 0 if none.
inline int frame_number(const std::vector<sim::FrameRecord> &log, uint8_t command, int occurrence)
{
    int seen = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].command == command && ++seen == occurrence)
            return int(i) + 1;
    }
    return 0;
}

// The values written to one bank register, in order.
inline std::vector<int> register_writes(const std::vector<sim::FrameRecord> &log, uint32_t reg)
{
    std::vector<int> values;
    for (const auto &f : log) {
        if (f.command == kCmdWriteRegister && f.address == reg)
            values.push_back(f.data[0]);
    }
    return values;
}

// Save memory in the order of a save file: whole-bank saves start at bank 63 - banks,
// and the cartridge selects a bank by its low bits, so the file's first bank is not
// necessarily the memory's first.
inline Bytes sram_in_file_order(const Bytes &sram)
{
    const std::size_t n = sram.size();
    if (n <= std::size_t(kBank))
        return sram;
    const int banks = int(n / kBank);
    Bytes out;
    out.reserve(n);
    for (int i = 0; i < banks; ++i) {
        const int bank = (63 - banks + i) % banks;
        out.insert(out.end(), sram.begin() + long(bank) * kBank,
                   sram.begin() + long(bank + 1) * kBank);
    }
    return out;
}

// What the worker reported, seen from the GUI thread: queued like the window's own
// connections, and made after them, so an entry here means the window has handled it.
class WorkerLog : public QObject
{
public:
    QList<int> results;
    QList<QPair<int, int>> progress;
    QList<QStringList> reports; // the report signal's lines, one entry per signal

    void watch(Gui &gui)
    {
        watch_one(Access::read_flash_thread(gui));
        watch_one(Access::write_flash_thread(gui));
        watch_one(Access::erase_flash_thread(gui));
        watch_one(Access::read_ram_thread(gui));
        watch_one(Access::write_ram_thread(gui));
        watch_report(Access::read_flash_thread(gui));
        watch_report(Access::write_flash_thread(gui));
        watch_report(Access::read_ram_thread(gui));
        watch_report(Access::write_ram_thread(gui));
    }

private:
    template <class Worker>
    void watch_report(Worker *w)
    {
        connect(w, &Worker::report, this, [this](const QStringList &lines) { reports << lines; });
    }

    template <class Worker>
    void watch_one(Worker *w)
    {
        connect(w, &Worker::error, this, [this](int err) { results << err; });
        connect(w, &Worker::set_progress, this, [this](int ile, int max) { progress << qMakePair(ile, max); });
    }
};

// One window on a fresh emulated adapter with the virtual clock.
struct Session {
    Session()
    {
        // Save backups and known-dump lists go to the test folders, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        sim::adapter().reset();
        reset_device_key_for_tests();
        set_chosen_adapter(QByteArray());
        set_port_clock(&sim::virtual_seconds);
        gui = std::make_unique<Gui>();
        log.watch(*gui);
        mark();
    }
    ~Session()
    {
        gui.reset(); // waits for a worker that is still running
        set_port_clock(nullptr);
    }

    Settings *settings() { return Access::settings(*gui); }
    QString console() { return Access::console_text(*gui); }
    // Remembers where the console ends now; appended() gives what came after, with the
    // provenance that opens each run (program, date, adapter) taken out: its date changes
    // from run to run, and tst_e2e_reports checks it.
    void mark() { console_mark = console().size(); }
    QString appended()
    {
        static const QRegularExpression provenance(
            QStringLiteral("\nProgram: quorin(-demo)? [^\n]*\nDate: [^\n]*\nAdapter: [^\n]*(?=\n|$)"));
        return console().mid(console_mark).remove(provenance);
    }
    // What came after mark() with each report entry taken out: exactly the text of the
    // reports received (one print_line of the lines joined), so exact-text assertions
    // keep checking every other line. A report that is not there is left as a difference.
    QString appended_without_reports()
    {
        QString text = appended();
        for (const QStringList &r : log.reports) {
            const QString entry = QLatin1Char('\n') + r.join(QLatin1Char('\n'));
            const int at = text.indexOf(entry);
            if (at >= 0)
                text.remove(at, entry.size());
        }
        return text;
    }
    // The last report, empty when there was none.
    QStringList last_report() const { return log.reports.isEmpty() ? QStringList() : log.reports.last(); }

    bool idle()
    {
        return Access::cart_info_button(*gui)->isEnabled() && Access::read_rom_button(*gui)->isEnabled() &&
               Access::write_flash_button(*gui)->isEnabled() && Access::erase_flash_button(*gui)->isEnabled() &&
               Access::read_ram_button(*gui)->isEnabled() && Access::write_ram_button(*gui)->isEnabled() &&
               !Access::cancel_button(*gui)->isEnabled() && Access::about_button(*gui)->isEnabled();
    }
    bool busy()
    {
        return !Access::cart_info_button(*gui)->isEnabled() && !Access::read_rom_button(*gui)->isEnabled() &&
               !Access::write_flash_button(*gui)->isEnabled() && !Access::erase_flash_button(*gui)->isEnabled() &&
               !Access::read_ram_button(*gui)->isEnabled() && !Access::write_ram_button(*gui)->isEnabled() &&
               Access::cancel_button(*gui)->isEnabled() && Access::about_button(*gui)->isEnabled();
    }
    bool bar_reset()
    {
        QProgressBar *bar = Access::progress_bar(*gui);
        return bar->minimum() == 0 && bar->maximum() == 1 && bar->value() == 0;
    }

    // Waits until the window has handled `count` worker results in all, then until
    // every worker thread has returned from run.
    bool wait_result(int count = 1, int timeout_ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (log.results.size() < count && t.elapsed() < timeout_ms)
            QTest::qWait(2);
        for (QThread *w : workers())
            w->wait();
        return log.results.size() >= count;
    }

    std::vector<QThread *> workers()
    {
        return {Access::read_flash_thread(*gui), Access::write_flash_thread(*gui), Access::erase_flash_thread(*gui),
                Access::read_ram_thread(*gui), Access::write_ram_thread(*gui)};
    }

    std::unique_ptr<Gui> gui;
    WorkerLog log;
    int console_mark = 0;
};

// The folder Write RAM keeps its backups in (test mode), and the path a Write RAM printed
// after "Backing up the save memory first to:" in `text`; empty when there is none or it
// is not a backup name in that folder.
inline QString backup_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/save-backups");
}
inline QString backup_path_in(const QString &text)
{
    const QString intro = QStringLiteral("Backing up the save memory first to:\n");
    const int at = text.indexOf(intro);
    if (at < 0)
        return QString();
    const QString path = text.mid(at + intro.size()).section(QLatin1Char('\n'), 0, 0);
    // Named after the game of the footer (publisher and game id), or "unknown".
    static const QRegularExpression name(
        QStringLiteral("^save-([0-9A-F]{2}-[0-9A-F]{2}|unknown)-\\d{8}-\\d{6}(-\\d+)?\\.sav$"));
    if (QFileInfo(path).absolutePath() != QDir(backup_dir()).absolutePath() || !name.match(QFileInfo(path).fileName()).hasMatch())
        return QString();
    return path;
}

// The line Write FLASH prints about an image whose footer checksum checks out.
inline QString image_checksum_ok_line(const Bytes &image)
{
    const QString sum = QStringLiteral("0x%1").arg(rom_checksum(image), 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
    return QStringLiteral("Image checksum: stored %1, computed %1: OK.").arg(sum);
}

// The plain text that print_separator adds after a line, as the console renders it.
inline QString separator_text()
{
    Console c;
    c.print_line(QStringLiteral("a"));
    c.print_separator();
    c.print_line(QStringLiteral("b"));
    const QString all = c.toPlainText();
    return all.mid(1, all.size() - 3); // between "a" and the "\nb" of the next line
}

// Lines as print_line appends them after existing text, then one separator
// (every operation that reports a result ends with one).
inline QString lines(const QStringList &texts) { return QLatin1Char('\n') + texts.join(QLatin1Char('\n')); }
inline QString lines_then_separator(const QStringList &texts) { return lines(texts) + separator_text(); }

} // namespace e2e

#endif
