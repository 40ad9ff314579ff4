// The adapter the user means on a bus with other FT232R chips, through the real libftdi 1.5
// and our backend over the USB-level fake: no frame reaches a chip before it is known to be
// the adapter, the key follows the adapter actually opened, a reply is received whole
// however long the host is away, the chip is opened from a known state, a device without
// a serial keeps its description, and a stop signal still gives ftdi_sio back.
#include "fake_libusb.h"
#include "usb_suite.h"

#include "adapter_choice.h"
#include "cart_profile.h"
#include "commands.h"
#include "d2xx.h"
#include "d2xx_libftdi_seam.h"
#include "device_key.h"
#include "emulated_adapter.h"
#include "guarded_link.h"
#include "interrupt.h"
#include "port_clock.h"
#include "result_codes.h"
#include "transfers.h"

#include <QtTest>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace usbtest;

Q_DECLARE_METATYPE(std::vector<fakeusb::DeviceSetup>)

namespace {

// Programs `image` into the flash after erasing it; the run reads back and compares.
int erase_and_program(const Bytes &image)
{
    Port port;
    if (!port.open())
        return kResultDeviceOpen;
    int rc = erase_flash_chip(&port, TransferHooks());
    FILE *file = std::tmpfile();
    if (rc == kResultSuccess && file) {
        std::fwrite(image.data(), 1, image.size(), file);
        std::rewind(file);
        rc = program_flash(&port, file, int32_t(sim::kFlashChips[0].capacity), false, TransferHooks(), nullptr, true);
    }
    if (file)
        std::fclose(file);
    return rc;
}

bool flash_holds(const Bytes &image)
{
    const Bytes flash = sim::adapter().rom_contents();
    return std::equal(image.begin(), image.end(), flash.end() - std::ptrdiff_t(image.size()));
}

int dump_one_bank(Bytes *out)
{
    Port port;
    if (!port.open())
        return kResultDeviceOpen;
    FILE *file = std::tmpfile();
    if (!file)
        return kResultFileOpen;
    CartProfile profile;
    profile.rom_size = 0x10000;
    std::vector<uint8_t> buffer(kBankSize);
    const int rc = dump_rom(&port, file, profile, buffer.data(), TransferHooks());
    *out = file_contents(file);
    std::fclose(file);
    return rc;
}

// ---- the child process of the stop-signal test ----------------------------------

int g_report_fd = -1;

// Registered before the backend registers its own: runs after it, at the very end of exit.
void report_driver_at_exit()
{
    const char state = fakeusb::kernel_driver_bound(0) ? 'B' : 'U';
    const ssize_t ignored = write(g_report_fd, &state, 1);
    (void)ignored;
}

// After the first bank: tells the parent the transfer is running, then waits for its signal.
void signal_me(void *ctx, int, int)
{
    static bool told = false;
    if (told)
        return;
    told = true;
    const char running = 'R';
    if (write(*static_cast<int *>(ctx), &running, 1) != 1)
        _exit(3);
    const timespec step{0, 1000000};
    for (int i = 0; i < 20000 && !interrupted(); ++i)
        nanosleep(&step, nullptr);
}

// The forked child ends through exit() with the parent's test objects still alive (they
// belong to the test that forked it). LeakSanitizer would call those leaks and change the
// exit status the test reads, so it is turned off in the child only.
bool g_forked_child = false;

[[noreturn]] void stopped_child(int fd)
{
    g_forked_child = true;
    g_report_fd = fd;
    std::atexit(report_driver_at_exit);
    install_interrupt_handler();
    fakeusb::DeviceSetup d = chip(0x6001, 7, kSerial, true);
    d.kernel_driver = true;
    fakeusb::reset(std::vector<fakeusb::DeviceSetup>{d});
    sim::adapter().insert_mask_rom(rom_with_header(0x80000, 0x02, 40), 0);
    FILE *file = std::tmpfile();
    Port port;
    if (!file || !port.open())
        _exit(2);
    CartProfile profile;
    profile.rom_size = 0x80000;
    std::vector<uint8_t> buffer(kBankSize);
    TransferHooks hooks;
    hooks.progress = signal_me;
    hooks.ctx = &fd;
    hooks.cancel = interrupt_flag();
    const int rc = dump_rom(&port, file, profile, buffer.data(), hooks);
    port.close();
    const char result = rc == kResultCanceled ? 'C' : 'X';
    if (write(fd, &result, 1) != 1)
        _exit(3);
    std::exit(0);  // the way the programs end: normally, through the exit handlers
}

// Reads one byte from `fd`, waiting up to `ms`; 0 when none came.
char read_byte(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, ms) != 1 || read(fd, &c, 1) != 1)
        return 0;
    return c;
}

} // namespace

class TstLibftdiAdapters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void several_ft232r_data();
    void several_ft232r();
    void unreadable_ft232r_listed_first_data();
    void unreadable_ft232r_listed_first();
    void device_without_a_serial_is_described();
    void swapped_adapter_is_programmed_with_its_own_key();
    void reply_while_the_host_is_away_data();
    void reply_while_the_host_is_away();
    void open_from_a_known_state_data();
    void open_from_a_known_state();
    void left_event_character_ends_transfers_early();
    void stop_signal_gives_the_driver_back_data();
    void stop_signal_gives_the_driver_back();
};

void TstLibftdiAdapters::init()
{
    fresh_usb_bus(kSerial);
}

void TstLibftdiAdapters::cleanup() { usbtest::end_usb_test(); }

void TstLibftdiAdapters::several_ft232r_data()
{
    QTest::addColumn<std::vector<fakeusb::DeviceSetup>>("bus");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<int>("adapter_index");  // -1: nothing may be opened

    const fakeusb::DeviceSetup cable = chip(0x6001, 3, "QZ000002", false);
    const fakeusb::DeviceSetup adapter = chip(0x6001, 7, kSerial, true);
    QTest::newRow("another FT232R first, none chosen")
        << std::vector<fakeusb::DeviceSetup>{cable, adapter} << QByteArray() << -1;
    QTest::newRow("another FT232R first, the adapter chosen")
        << std::vector<fakeusb::DeviceSetup>{cable, adapter} << QByteArray(kSerial) << 1;
    QTest::newRow("another FT232R after, none chosen")
        << std::vector<fakeusb::DeviceSetup>{adapter, cable} << QByteArray() << -1;
    QTest::newRow("three, one without a serial, the adapter chosen")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6001, 2, "", false), cable, adapter} << QByteArray(kSerial)
        << 2;
    QTest::newRow("the chosen one gone, another present")
        << std::vector<fakeusb::DeviceSetup>{cable, adapter} << QByteArray("QGONE123") << -1;
    QTest::newRow("the chosen one gone, one other alone present")
        << std::vector<fakeusb::DeviceSetup>{adapter} << QByteArray("QGONE123") << -1;
    QTest::newRow("two carry the chosen serial")
        << std::vector<fakeusb::DeviceSetup>{chip(0x6001, 3, kSerial, false), adapter} << QByteArray(kSerial) << -1;
}

// Until it is known which FT232R is the adapter, none of them is opened, so not a byte
// nor a vendor request reaches any. Once known, only the adapter gets anything.
void TstLibftdiAdapters::several_ft232r()
{
    QFETCH(std::vector<fakeusb::DeviceSetup>, bus);
    QFETCH(QByteArray, chosen);
    QFETCH(int, adapter_index);
    fakeusb::reset(bus);
    sim::adapter().insert_flash(sim::kFlashChips[0], 0);
    set_chosen_adapter(chosen);

    // Every FT232R is listed with what it says about itself.
    std::vector<ListedAdapter> present;
    QVERIFY(list_adapters(&present));
    QCOMPARE(present.size(), bus.size());
    for (std::size_t i = 0; i < bus.size(); ++i) {
        QCOMPARE(present[i].serial, QByteArray(bus[i].serial.c_str()));
        QCOMPARE(present[i].description, QStringLiteral("FT232R USB UART"));
        QCOMPARE(present[i].location, uint32_t(0x0100 | bus[i].address));
    }

    {
        Port port;
        QCOMPARE(port.open(), adapter_index >= 0);
    }
    if (adapter_index >= 0) {
        const Bytes image = random_bytes(0x10000, 41);
        QCOMPARE(erase_and_program(image), int(kResultSuccess));
        QVERIFY(flash_holds(image));
        QVERIFY(device_key() == derive_device_key(kSerial, 16));
    }
    for (std::size_t i = 0; i < bus.size(); ++i) {
        if (int(i) == adapter_index)
            continue;
        QCOMPARE(fakeusb::bytes_written_to(int(i)), int64_t(0));
        QVERIFY(fakeusb::controls_of(int(i)).empty());
    }
}

void TstLibftdiAdapters::unreadable_ft232r_listed_first_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("the adapter chosen") << QByteArray(kSerial);
    QTest::newRow("none chosen") << QByteArray();
}

// An FT232R that cannot even be read (no permission) ahead of the adapter: it is listed as
// such, and the adapter chosen by its serial opens past it.
void TstLibftdiAdapters::unreadable_ft232r_listed_first()
{
    QFETCH(QByteArray, chosen);
    fakeusb::DeviceSetup locked = chip(0x6001, 3, "QZ000002", false);
    locked.permitted = false;
    fakeusb::reset(std::vector<fakeusb::DeviceSetup>{locked, chip(0x6001, 7, kSerial, true)});
    const Bytes rom = rom_with_header(0x10000, 0x00, 42);
    sim::adapter().insert_mask_rom(rom, 0);
    set_chosen_adapter(chosen);

    std::vector<ListedAdapter> present;
    QVERIFY(list_adapters(&present));
    QCOMPARE(int(present.size()), 2);
    QVERIFY(!present[0].readable);
    QCOMPARE(adapter_words(present[0]), QStringLiteral("strings unreadable (no permission), location 0103"));
    QVERIFY(present[1].readable);

    Bytes dumped;
    const int rc = dump_one_bank(&dumped);
    if (chosen.isEmpty()) {
        QCOMPARE(rc, int(kResultDeviceOpen));
        QCOMPARE(select_adapter().pick, AdapterPick::ChoiceNeeded);
    } else {
        QCOMPARE(rc, int(kResultSuccess));
        QVERIFY(dumped == rom);
        QVERIFY(device_key() == derive_device_key(kSerial, 16));
    }
    QCOMPARE(fakeusb::bytes_written_to(0), int64_t(0));
    QVERIFY(fakeusb::controls_of(0).empty());
}

// Without a serial string a device still says what it is and where; the lists say "no serial".
void TstLibftdiAdapters::device_without_a_serial_is_described()
{
    fakeusb::reset(std::vector<fakeusb::DeviceSetup>{chip(0x6001, 7, "", true)});
    sim::adapter().set_serial("");
    uint32_t count = 0;
    QCOMPARE(FT_CreateDeviceInfoList(&count), FT_STATUS(FT_OK));
    QCOMPARE(count, 1u);
    FT_DEVICE_LIST_INFO_NODE node{};
    QCOMPARE(FT_GetDeviceInfoList(&node, &count), FT_STATUS(FT_OK));
    QCOMPARE(QByteArray(node.Description), QByteArray("FT232R USB UART"));
    QCOMPARE(QByteArray(node.SerialNumber), QByteArray());
    QCOMPARE(node.Flags, 0u);  // readable: it has no serial, nothing was refused
    QCOMPARE(node.LocId, 0x0107u);

    std::vector<ListedAdapter> present;
    QVERIFY(list_adapters(&present));
    QCOMPARE(adapter_words(present.at(0)), QStringLiteral("FT232R USB UART, no serial, location 0107"));
    Port port;
    QVERIFY(port.open());
    QCOMPARE(port.opened_device(), QStringLiteral("FT232R USB UART, no serial, location 0107"));
    QVERIFY(!device_key_derived());
    QCOMPARE(device_key(), DeviceKey{});
}

// The adapter is unplugged and another one plugged in during the run: the next open keys
// itself on the new adapter, so its flash is programmed right and verifies.
void TstLibftdiAdapters::swapped_adapter_is_programmed_with_its_own_key()
{
    sim::adapter().insert_flash(sim::kFlashChips[0], 0);
    const Bytes first = random_bytes(0x10000, 43);
    QCOMPARE(erase_and_program(first), int(kResultSuccess));
    QVERIFY(flash_holds(first));
    QVERIFY(device_key() == derive_device_key(kSerial, 16));

    fakeusb::swap_adapter("QB5SWAP9", 9);
    const Bytes second = random_bytes(0x10000, 44);
    QCOMPARE(erase_and_program(second), int(kResultSuccess));
    QVERIFY(flash_holds(second));
    QVERIFY(device_key() == derive_device_key("QB5SWAP9", 16));
    QCOMPARE(sim::adapter().refused_frames(), 0);
}

void TstLibftdiAdapters::reply_while_the_host_is_away_data()
{
    QTest::addColumn<int>("away_ms");
    QTest::addColumn<int>("reply_after_ms");
    // The reply starts after the queued transfers have all come back idle (4 x 2 ms).
    QTest::newRow("away 50 ms") << 50 << 10;
    // The whole bank (655 ms of the line) arrives while nobody reads.
    QTest::newRow("away 1 s") << 1000 << 10;
}

// The host is held off right after sending a bank request (a loaded desktop, a debugger)
// and the reply comes while it is away: the receive transfers keep being queued, so the
// chip's 256 bytes never overflow and the bank is read whole, without a retry.
void TstLibftdiAdapters::reply_while_the_host_is_away()
{
    QFETCH(int, away_ms);
    QFETCH(int, reply_after_ms);
    const Bytes rom = rom_with_header(0x10000, 0x00, 45);
    sim::adapter().insert_mask_rom(rom, 0);
    Port port;
    QVERIFY(port.open());
    GuardedLink link(&port);
    QVERIFY(link.init());

    sim::adapter().faults().late_byte_at_frame = sim::adapter().accepted_frames() + 1;
    sim::adapter().faults().late_delay_us = int64_t(reply_after_ms) * 1000;
    fakeusb::state().faults.stall_after_out = fakeusb::state().bulk_out + 1;
    fakeusb::state().faults.stall_us = int64_t(away_ms) * 1000;
    const int64_t start = sim::adapter().now_us();
    Bytes bank(0x10000);
    QVERIFY(link.read(kCmdReadRom, kRomWindow0, bank.data(), int(bank.size())));
    QCOMPARE(link.retries(), 0);
    QVERIFY(bank == rom);
    QCOMPARE(fakeusb::state().overruns, 0);
    QVERIFY(sim::adapter().now_us() - start >= int64_t(away_ms) * 1000);  // the host was away
    QVERIFY(port.close());
}

void TstLibftdiAdapters::open_from_a_known_state_data()
{
    QTest::addColumn<QString>("left");
    QTest::newRow("nothing") << "";
    QTest::newRow("RTS/CTS flow control") << "flow";
    QTest::newRow("bit-bang mode") << "bitmode";
    QTest::newRow("event character 0x00") << "event";
    QTest::newRow("error character") << "error";
    QTest::newRow("latency timer 255 ms") << "latency";
    QTest::newRow("115200 baud 7E2 with break") << "line";
}

// Whatever another program left set on the chip, an open leaves it as a freshly powered
// one, and the port's transfers run as if nothing had been left.
void TstLibftdiAdapters::open_from_a_known_state()
{
    QFETCH(QString, left);
    fakeusb::State &s = fakeusb::state();
    if (left == QLatin1String("flow"))
        s.flow_control = 0x0100;
    else if (left == QLatin1String("bitmode"))
        s.bitmode = 0x01;
    else if (left == QLatin1String("event")) {
        s.event_char = 0x00;
        s.event_char_on = true;
    } else if (left == QLatin1String("error")) {
        s.error_char = 0xEE;
        s.error_char_on = true;
    } else if (left == QLatin1String("latency")) {
        s.latency_ms = 255;
    } else if (left == QLatin1String("line")) {
        s.baud = 115200;
        s.bits = 7;
        s.parity = 2;
        s.stop = 2;
        s.line_break = true;
    }
    struct Handle {
        FT_HANDLE h = nullptr;
        ~Handle()
        {
            if (h)
                FT_Close(h);
        }
    } open;
    QCOMPARE(FT_Open(0, &open.h), FT_STATUS(FT_OK));
    QCOMPARE(s.flow_control, uint16_t(0));
    QCOMPARE(s.bitmode, uint8_t(0));
    QVERIFY(!s.event_char_on);
    QVERIFY(!s.error_char_on);
    QCOMPARE(s.latency_ms, uint8_t(16));
    QCOMPARE(s.baud, 9600u);
    QCOMPARE(s.bits, uint8_t(8));
    QCOMPARE(s.parity, uint8_t(0));
    QCOMPARE(s.stop, uint8_t(0));
    QVERIFY(!s.line_break);
    QCOMPARE(FT_Close(open.h), FT_STATUS(FT_OK));
    open.h = nullptr;

    Bytes rom = rom_with_header(0x10000, 0x00, 46);
    for (std::size_t i = 0; i < rom.size(); i += 7)
        rom[i] = 0x00;  // plenty of the character left enabled
    sim::adapter().insert_mask_rom(rom, 0);
    Bytes dumped;
    const int in_before = s.bulk_in;
    QCOMPARE(dump_one_bank(&dumped), int(kResultSuccess));
    QVERIFY(dumped == rom);
    QCOMPARE(s.event_flushes, 0);
    QVERIFY2(s.bulk_in - in_before < 60, qPrintable(QString::number(s.bulk_in - in_before)));
}

// What the test above guards against, on the same fake: an event character left enabled
// ends a transfer at every occurrence of that byte.
void TstLibftdiAdapters::left_event_character_ends_transfers_early()
{
    d2xx_libftdi::ftdi_ops().reset_modes = [](ftdi_context *) { return 0; };
    fakeusb::State &s = fakeusb::state();
    s.event_char = 0x00;
    s.event_char_on = true;
    Bytes rom = rom_with_header(0x10000, 0x00, 46);
    for (std::size_t i = 0; i < rom.size(); i += 7)
        rom[i] = 0x00;
    sim::adapter().insert_mask_rom(rom, 0);
    Bytes dumped;
    const int in_before = s.bulk_in;
    QCOMPARE(dump_one_bank(&dumped), int(kResultSuccess));
    QVERIFY(dumped == rom);
    QVERIFY(s.event_flushes > 1000);
    QVERIFY2(s.bulk_in - in_before > 1000, qPrintable(QString::number(s.bulk_in - in_before)));
}

void TstLibftdiAdapters::stop_signal_gives_the_driver_back_data()
{
    QTest::addColumn<int>("signo");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A child process (the command line's handling of stop signals, our backend, the fake)
// dumps from an adapter ftdi_sio was bound to; the signal comes mid-dump. The dump stops
// as Cancel stops it, the program exits normally, and ftdi_sio is bound again at the end.
void TstLibftdiAdapters::stop_signal_gives_the_driver_back()
{
    QFETCH(int, signo);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's own thread makes every process it runs multi-threaded, and it does
    // not support a child of such a fork going on (it dies, or hangs in its runtime).
    QSKIP("fork() under ThreadSanitizer; runs in the plain and AddressSanitizer builds");
#endif
    int fds[2];
    QCOMPARE(pipe(fds), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        close(fds[0]);
        stopped_child(fds[1]);
    }
    close(fds[1]);
    const char running = read_byte(fds[0], 30000);
    QCOMPARE(kill(pid, signo), 0);
    const char result = read_byte(fds[0], 30000);
    const char driver = read_byte(fds[0], 30000);
    int status = 0;
    if (driver == 0)
        kill(pid, SIGKILL);  // stuck: do not leave it behind
    QCOMPARE(waitpid(pid, &status, 0), pid);
    close(fds[0]);
    QCOMPARE(running, 'R');
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(result, 'C');  // cancelled after the bank in progress
    QCOMPARE(driver, 'B');  // ftdi_sio bound again
}

// Asked by LeakSanitizer (when the build has it) before its check at exit.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return g_forked_child ? 1 : 0; }

QTEST_GUILESS_MAIN(TstLibftdiAdapters)
#include "tst_libftdi_adapters.moc"
