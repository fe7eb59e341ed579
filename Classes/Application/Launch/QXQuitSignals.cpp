#include "Classes/Application/Launch/QXQuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

int signalPipe[2] = { -1, -1 };
QSocketNotifier* notifier = nullptr;
// A request that came while no handler was installed.
bool pending = false;

std::function<void()>& installedHandler()
{
    static std::function<void()> handler;
    return handler;
}

extern "C" void onQuitSignal(int)
{
    // Only async-signal-safe work here: one byte to the main thread's notifier.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void deliver()
{
    if (installedHandler())
        installedHandler()();
    else
        pending = true;
}

} // namespace

void QXQuitSignals::catchEarly()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A request already waiting (blocked by whoever started the program) arrives now, into the pipe.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

void QXQuitSignals::install(std::function<void()> handler)
{
    const bool none = !handler;
    installedHandler() = std::move(handler);
    // Taking the handler away never starts catching the signals.
    if (none)
        return;
    catchEarly();
    if (signalPipe[0] < 0)
        return;
    if (!notifier) {
        notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
            deliver();
        });
    }
    if (std::exchange(pending, false))
        QMetaObject::invokeMethod(notifier, [] { deliver(); }, Qt::QueuedConnection);
}
