#include "stop_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// [0] written by the handler, [1] read by the event loop.
int g_fds[2] = {-1, -1};
struct sigaction g_previous[sizeof kStopSignals / sizeof kStopSignals[0]];

extern "C" void on_stop_signal(int signo)
{
    const unsigned char byte = static_cast<unsigned char>(signo);
    // write() is async-signal-safe; a full socket means a stop is already on its way.
    const ssize_t ignored = write(g_fds[0], &byte, 1);
    (void)ignored;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;  // no way to hear them: the signals keep their default effect
    fcntl(g_fds[0], F_SETFL, O_NONBLOCK);
    notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignals::readable);
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
        sigaction(kStopSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals()
{
    if (!notifier)
        return;
    for (std::size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    delete notifier;
    close(g_fds[0]);
    close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void StopSignals::readable()
{
    unsigned char byte = 0;
    if (read(g_fds[1], &byte, 1) == 1)
        emit received(int(byte));
}
