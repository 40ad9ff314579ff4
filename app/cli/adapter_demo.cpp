// quorin-demo-cli: the emulated adapter with the window demo's cartridge.
#include "adapter_session.h"

#include "demo_state.h"
#include "emulated_adapter.h"
#include "port_clock.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <memory>

namespace {

bool g_state_loaded = false;

bool env_set(const char *name) { return qgetenv(name) == "1"; }

// QUORIN_DEMO_TEST_AT=COMMAND:N:ACTION[:PATH] does ACTION when the adapter takes the Nth frame
// of the adapter command COMMAND (129 ROM read, 135 erase, 136 program block, 130 save
// read, 131 save write, …), so that a test meets a run at a chosen phase without timing:
//   stop          a stop signal (SIGTERM), as a user's Ctrl-C or kill
//   write:PATH    another program saves a file at PATH
//   empty:PATH    another program empties the file at PATH
//   flip          this read's first byte comes back changed (a bad contact the reply's
//                 checks cannot see)
struct AtHook {
    int command = -1;
    int nth = 0;
    QString action;
    QString path;
    int seen = 0;
};

void install_at_hook(sim::Faults &faults)
{
    const QStringList parts = qEnvironmentVariable("QUORIN_DEMO_TEST_AT").split(QLatin1Char(':'));
    if (parts.size() < 3)
        return;
    auto hook = std::make_shared<AtHook>();
    hook->command = parts[0].toInt();
    hook->nth = parts[1].toInt();
    hook->action = parts[2];
    hook->path = parts.mid(3).join(QLatin1Char(':'));
    faults.on_frame = [hook](int frame_no, uint8_t command, sim::Faults &f) {
        if (command != hook->command || ++hook->seen != hook->nth)
            return;
        if (hook->action == QLatin1String("stop")) {
            std::raise(SIGTERM);
        } else if (hook->action == QLatin1String("flip")) {
            f.flip_data_at_frame = frame_no;
        } else {
            QFile file(hook->path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && hook->action == QLatin1String("write"))
                file.write("another program's file\n");
        }
    };
}

} // namespace

const char *cli_program_name() { return "quorin-demo-cli"; }

bool prepare_adapter(QString *error)
{
    sim::EmulatedAdapter &a = sim::adapter();
    a.load_demo();
    // Fast runs for scripts and tests: the line's time passes on the adapter's virtual
    // clock, so a dump takes no wall time. Without it the demo runs at the real line speed.
    if (env_set("QUORIN_DEMO_INSTANT")) {
        a.set_line_mode(sim::LineMode::Virtual);
        set_port_clock(&sim::virtual_seconds);
    }
    // Test hooks: the demo behaves as if no adapter were plugged in, or as if it were
    // pulled out after sending the given number of bytes.
    if (env_set("QUORIN_DEMO_TEST_NO_ADAPTER"))
        a.faults().no_adapter = true;
    // Listed but held by another program; an erase that leaves a byte behind.
    if (env_set("QUORIN_DEMO_TEST_BUSY"))
        a.faults().refuse_open = true;
    if (env_set("QUORIN_DEMO_TEST_ERASE_LEAVES"))
        a.faults().erase_keeps_last_byte = true;
    // A chip that describes no sectors: program --erase takes the whole-chip erase.
    if (env_set("QUORIN_DEMO_TEST_NO_CFI"))
        a.faults().no_cfi = true;
    bool unplug_set = false;
    const qint64 unplug_after = qEnvironmentVariable("QUORIN_DEMO_TEST_UNPLUG_AFTER_BYTES").toLongLong(&unplug_set);
    if (unplug_set)
        a.faults().unplug_after_bytes = unplug_after;
    // Other FT232R devices plugged in beside the adapter, by serial (comma-separated; an
    // empty one has no serial): listed first, never opened.
    if (qEnvironmentVariableIsSet("QUORIN_DEMO_TEST_OTHER_ADAPTERS")) {
        for (const QString &serial : qEnvironmentVariable("QUORIN_DEMO_TEST_OTHER_ADAPTERS").split(QLatin1Char(',')))
            a.faults().other_ft232r.push_back(serial.toStdString());
    }
    if (qEnvironmentVariableIsSet("QUORIN_DEMO_TEST_AT"))
        install_at_hook(a.faults());
    const QString state = demo_state_path();
    if (state.isEmpty())
        return true;
    // Held until the program ends: a second run on the same state would lose this one's changes.
    if (!lock_demo_state(state, error))
        return false;
    g_state_loaded = load_demo_state(state, error);
    return g_state_loaded;
}

bool release_adapter(QString *error)
{
    const QString state = demo_state_path();
    // A state file that did not load is left as it is for the user to look at.
    if (state.isEmpty() || !g_state_loaded)
        return true;
    return save_demo_state(state, error);
}

// The window's choice names a real adapter, never the emulated one.
QByteArray remembered_adapter() { return QByteArray(); }

QStringList session_files()
{
    const QString state = demo_state_path();
    return state.isEmpty() ? QStringList() : QStringList{state, demo_state_lock_path(state)};
}
