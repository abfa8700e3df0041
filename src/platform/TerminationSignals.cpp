/*
 * Turns SIGTERM, SIGINT or SIGHUP into a normal end of the Qt event loop. The handler sets a flag
 * and writes one byte into a socket pair; a notifier on the other end wakes in the event loop,
 * drains the bytes and asks the loop to exit. The flag can also be read on its own, before any
 * loop runs.
 */
#include "TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace Platform {
namespace {
constexpr int g_terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_requested = 0;
int g_wakeFd = -1;

// Only async-signal-safe calls here.
void onTerminationSignal(int)
{
    // The interrupted code may be about to read errno from its own failed call.
    const int savedErrno = errno;
    g_requested = 1;
    // The next one finds the default again.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int signal : g_terminationSignals)
        ::sigaction(signal, &fallback, nullptr);
    const char byte = 1;
    // A full socket already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &byte, 1);
    errno = savedErrno;
}
}  // namespace

void quitOnTerminationSignals(QCoreApplication& app)
{
    int fds[2];
    // Non-blocking at both ends: the handler cannot hang on a full socket, and the draining loop
    // below stops once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        qWarning() << "Signals to end cannot reach the event loop; they end the launcher at once";
        return;
    }
    // Set before the handlers are installed, so none of them runs without a socket to write to.
    g_wakeFd = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, fd = fds[0]] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        qInfo() << "Asked to end by a signal: quitting";
        QCoreApplication::exit(0);
    });

    struct sigaction action
    {
    };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Each of the three signals is held back while the handler runs, so a second one arrives only
    // after the defaults are in place and the byte is written.
    for (const int signal : g_terminationSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : g_terminationSignals) {
        struct sigaction current
        {
        };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool terminationRequested()
{
    return g_requested != 0;
}
}  // namespace Platform
