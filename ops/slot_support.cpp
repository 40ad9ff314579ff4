// Private helpers shared by the window's operation slots.
#include "gui.h"

#include "abstract_port.h"
#include "result_codes.h"

#include <QThread>

void Gui::report_open_failure()
{
    // Same line and idle reset as a worker reporting -8.
    print_error(kResultDeviceOpen);
}

void Gui::remember_dir()
{
    const int slash = file_path.lastIndexOf(QLatin1Char('/'));
    last_dir = slash < 0 ? QStringLiteral(".") : file_path.left(slash);
}

void Gui::wait_idle(QThread *worker)
{
    // error() is the run's last signal but not its last instruction: the thread
    // may still be returning from run() when the window is already idle again.
    worker->wait();
}

bool Gui::attach_open_port(QThread *worker, AbstractPort *&port)
{
    wait_idle(worker);
    delete port;
    port = create_port();
    if (!port->open()) {
        report_open_failure();
        return false;
    }
    return true;
}
