// The window's workers belong to the process: they outlive the window that made them
// (a worker may still be handing over its result), and they go, each with the last port
// it used, when the application object goes. Before, every window left its five workers
// behind for good, which a process making many windows (the tests) piled up.
//
// Runs without QTest's main, since what it checks happens when the application object
// is destroyed.
#include "abstract_port.h"
#include "erase_flash_thread.h"
#include "gui.h"
#include "gui_test_access.h"
#include "read_flash_thread.h"
#include "read_ram_thread.h"
#include "write_flash_thread.h"
#include "write_ram_thread.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

struct Watched {
    std::vector<QPointer<QThread>> workers;
    std::vector<QPointer<AbstractPort>> ports;
};

// One window whose workers each hold a port, as after a run of each operation.
void open_and_close_window(Watched &w)
{
    Gui gui;
    auto give_port = [&](auto *worker) {
        worker->port = gui.create_port();
        w.ports.emplace_back(worker->port);
        w.workers.emplace_back(worker);
    };
    give_port(GuiTestAccess::write_flash_thread(gui));
    give_port(GuiTestAccess::read_flash_thread(gui));
    give_port(GuiTestAccess::erase_flash_thread(gui));
    give_port(GuiTestAccess::read_ram_thread(gui));
    give_port(GuiTestAccess::write_ram_thread(gui));
}

int count_alive(const Watched &w)
{
    int alive = 0;
    for (const auto &p : w.workers)
        alive += p.isNull() ? 0 : 1;
    for (const auto &p : w.ports)
        alive += p.isNull() ? 0 : 1;
    return alive;
}

} // namespace

int main(int argc, char **argv)
{
    Watched watched;
    {
        QApplication app(argc, argv);
        open_and_close_window(watched);
        open_and_close_window(watched);
        const int alive = count_alive(watched);
        if (alive != 20) {
            std::fprintf(stderr, "FAIL: %d of 20 workers and ports alive after their windows closed\n", alive);
            return 1;
        }
    }
    const int left = count_alive(watched);
    if (left != 0) {
        std::fprintf(stderr, "FAIL: %d workers and ports left after the application object went\n", left);
        return 1;
    }
    std::printf("PASS: 10 workers and their ports outlived their windows and went with the application\n");
    return 0;
}
