#include "Platform/QXRunLoop.h"

#include "Platform/QXDispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

const QEvent::Type PassEvent = QEvent::Type(QEvent::registerEventType());

std::mutex g_mutex;
std::vector<std::function<void()>> g_pending;
bool g_eventPosted = false;
std::atomic<bool> g_tracking { false };

// Receives one low-priority event per armed pass. Qt delivers events posted
// while it is delivering on the next pass only, so a block added by a block
// waits for the next turn of the loop.
class PassReceiver : public QObject {
protected:
    void customEvent(QEvent* event) override;
};

PassReceiver* receiver();

// Caller holds g_mutex.
void armLocked()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (g_eventPosted || g_pending.empty() || !app)
        return;
    g_eventPosted = true;
    QCoreApplication::postEvent(receiver(), new QEvent(PassEvent), Qt::LowEventPriority);
}

PassReceiver* receiver()
{
    // Lives on the main thread for the life of the process.
    static PassReceiver* object = [] {
        auto* created = new PassReceiver;
        if (QCoreApplication* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return object;
}

void PassReceiver::customEvent(QEvent* event)
{
    if (event->type() != PassEvent)
        return;
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard lock(g_mutex);
        g_eventPosted = false;
        // Held back while tracking; setTracking(false) arms the next pass.
        if (g_tracking)
            return;
        blocks.swap(g_pending);
    }
    for (auto& block : blocks)
        block();
}

} // namespace

namespace qxrunloop {

void performOnNextPass(std::function<void()> block)
{
    if (!block)
        return;
    std::lock_guard lock(g_mutex);
    g_pending.push_back(std::move(block));
    armLocked();
}

void setTracking(bool tracking)
{
    std::lock_guard lock(g_mutex);
    g_tracking = tracking;
    if (!tracking)
        armLocked();
}

bool isTracking()
{
    return g_tracking;
}

} // namespace qxrunloop
