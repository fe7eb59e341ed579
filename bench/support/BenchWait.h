#pragma once

// The event loop turned until a condition holds, for the benchmarks that drive widgets. It sleeps
// between events as the application's own loop does (a loop that only polls would take a core
// from the work it waits for); a ticking timer wakes it to look again when the condition changes
// without an event of its own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace bench {

template <class Done> bool waitFor(Done&& done, int timeoutMs)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace bench
