/*
 * Keeps one progress overlay per window and counts the operations running under it. Begin, end and
 * title calls are wrapped as closures in a locked queue, which is drained on the main thread: at
 * once when the caller is there, otherwise through an asynchronous call. Draining leads to attach,
 * which creates an entry or raises its count, and detach, which lowers the count and takes the
 * panel away at zero. An installed presenter replaces the built-in showing and hiding. The query
 * methods read the entries directly, without the queue.
 */
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"

#include <QEvent>
#include <QMutex>
#include <QPointer>

#include <deque>
#include <functional>

namespace {

// Keeps the overlay over the whole window as the window changes size.
class QXProgressCover : public QObject {
public:
    // The panel is the parent, so the cover is destroyed with it and its event filter goes too.
    // The window must not be null.
    QXProgressCover(QWidget* window, QXProgressWindow* panel)
        : QObject(panel)
        , m_window(window)
        , m_panel(panel)
    {
        window->installEventFilter(this);
        fit();
    }
    ~QXProgressCover() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    void fit()
    {
        if (m_window && m_panel) {
            m_panel->setGeometry(m_window->rect());
            m_panel->raise();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A child added later would be stacked above the panel, so fitting also raises the panel
        // again.
        if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
            fit();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QXProgressWindow> m_panel;
};

// One window with an overlay. The count starts at 1, and the entry is removed when it would reach
// 0.
struct Entry {
    QPointer<QWidget> window;
    const void* key = nullptr; // the window's address, still comparable after it is gone
    QPointer<QXProgressWindow> panel;
    int count = 0;
};

// Touched on the main thread only.
std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

// Dead windows are dropped before the search, so a new widget at a reused address cannot match an
// old entry. The result points into the vector: do not use it after entries are added or erased.
Entry* entryFor(const void* window)
{
    auto& list = entries();
    // A window that went away takes its overlay with it.
    std::erase_if(list, [](const Entry& e) { return e.window.isNull(); });
    for (Entry& entry : list)
        if (entry.key == window)
            return &entry;
    return nullptr;
}

// Requests in the order they were made, from any thread; run on the main thread.
QMutex requestsLock;
std::deque<std::function<void()>>& requests()
{
    static std::deque<std::function<void()>> queue;
    return queue;
}

// The lock is released before a request runs, because a request may lead to another submit, which
// takes the same non-recursive mutex. Such a nested submit on the main thread drains the queue
// before the outer request returns.
void drainRequests()
{
    for (;;) {
        std::function<void()> request;
        {
            QMutexLocker locker(&requestsLock);
            if (requests().empty())
                return;
            request = std::move(requests().front());
            requests().pop_front();
        }
        request();
    }
}

void submit(std::function<void()> request)
{
    {
        QMutexLocker locker(&requestsLock);
        requests().push_back(std::move(request));
    }
    // Draining here also runs what other threads queued earlier, which keeps the order. Their own
    // drain then finds an empty queue and returns.
    if (qxdispatch::isMainThread())
        drainRequests();
    else
        qxdispatch::asyncMain(drainRequests);
}

std::shared_ptr<QXProgress::Presenter>& presenter()
{
    static std::shared_ptr<QXProgress::Presenter> installed;
    return installed;
}

// Takes ownership of the panel and deletes it when there is no window or the window already has an
// overlay. The start notification is posted for the first operation, not for those that are merely
// counted.
void attach(QXProgressWindow* panel, QWidget* window, bool animated)
{
    if (!panel || !window) {
        delete panel;
        return;
    }
    if (Entry* entry = entryFor(window)) {
        // Another operation on a window that already shows the overlay: count it, keep one overlay.
        ++entry->count;
        delete panel;
        return;
    }
    QXNotificationCenter::defaultCenter().post(QXProgress::QXProgressStartProgressForWindow, window);
    entries().push_back(Entry { window, window, panel, 1 });
    if (const auto shown = presenter()) {
        shown->present(panel, window, animated);
        return;
    }
    panel->setShowDisabledBackground(true);
    panel->adjustPosition();
    // The overlay covers the window and takes every click over it: the window ignores the mouse.
    panel->setParent(window);
    // Created after setParent, so the geometry it sets is in the window's coordinates. The panel
    // owns it.
    new QXProgressCover(window, panel);
    // setParent leaves a widget hidden, so the panel must be shown after it.
    panel->show();
    panel->raise();
}

// The window may already be gone; the key still identifies it for the end notification. Without an
// entry nothing is removed, but the notification is still posted.
void detach(const QPointer<QWidget>& window, const void* key, bool animated)
{
    auto& center = QXNotificationCenter::defaultCenter();
    Entry* entry = key ? entryFor(key) : nullptr;
    if (!entry) {
        center.post(QXProgress::QXProgressEndProgressForWindow, key);
        return;
    }
    // After two begins the first end lowers the count from 2 to 1 and leaves the overlay; the
    // second reaches 0 and goes on to remove it.
    if (--entry->count > 0) {
        center.post(QXProgress::QXProgressEndProgressForWindow, key);
        return;
    }
    // Copied out first, because erasing the entry invalidates the pointer to it.
    QPointer<QXProgressWindow> panel = entry->panel;
    std::erase_if(entries(), [key](const Entry& e) { return e.key == key; });
    if (const auto shown = presenter(); shown && panel && window) {
        // Here the end notification waits until the presenter calls back.
        shown->dismiss(panel, window, animated, [key] {
            QXNotificationCenter::defaultCenter().post(QXProgress::QXProgressEndProgressForWindow, key);
        });
        return;
    }
    if (panel) {
        panel->hide();
        panel->deleteLater();
    }
    Q_UNUSED(window);
    center.post(QXProgress::QXProgressEndProgressForWindow, key);
}

} // namespace

void QXProgress::setPresenter(std::shared_ptr<Presenter> shown)
{
    presenter() = std::move(shown);
}

void QXProgress::beginProgressForWindow(QWidget* window, const QString& title, bool animated)
{
    if (!window)
        return;
    // The request may run later, when the window no longer exists; the guarded pointer then reads
    // null and no panel is created.
    QPointer<QWidget> target(window);
    submit([target, title, animated] {
        if (!target)
            return;
        auto* panel = QXProgressWithPercentsWindow::progressWindowWithTitle(title);
        panel->setProgress(1.0);
        panel->setShowPercents(false);
        panel->forceHangAnimation();
        attach(panel, target, animated);
    });
}

void QXProgress::beginProgressWindow(QXProgressWindow* panel, QWidget* window, bool animated)
{
    if (!panel || !window) {
        delete panel;
        return;
    }
    // Both pointers are guarded, as either widget can be destroyed while the request waits. If
    // just the window went, the panel is deleted here.
    QPointer<QXProgressWindow> guardedPanel(panel);
    QPointer<QWidget> target(window);
    submit([guardedPanel, target, animated] {
        if (!target) {
            delete guardedPanel.data();
            return;
        }
        attach(guardedPanel, target, animated);
    });
}

void QXProgress::endProgressForWindow(QWidget* window, bool animated)
{
    QPointer<QWidget> target(window);
    // The plain address is kept beside the guarded pointer, which turns null with the window. A
    // null window is submitted as well, so its end is still posted.
    const void* key = window;
    submit([target, key, animated] { detach(target, key, animated); });
}

void QXProgress::setTitle(const QString& title, QWidget* window)
{
    if (!window)
        return;
    QPointer<QWidget> target(window);
    submit([target, title] {
        // Queued like begin and end, so a title set after a begin finds that begin's entry.
        // Without an overlay the title is dropped.
        if (Entry* entry = target ? entryFor(target.data()) : nullptr)
            if (entry->panel)
                entry->panel->setProgressTitle(title);
    });
}

bool QXProgress::isProgressActive(QWidget* window)
{
    // Even this query can erase entries of dead windows, hence the main thread rule.
    return window && entryFor(window) != nullptr;
}

QXProgressWithPercentsWindow* QXProgress::progressWindowForWindow(QWidget* window)
{
    Entry* entry = window ? entryFor(window) : nullptr;
    // Null also when the window shows a panel of another type, passed in through
    // beginProgressWindow.
    return entry ? dynamic_cast<QXProgressWithPercentsWindow*>(entry->panel.data()) : nullptr;
}

int QXProgress::activeOperationCount(QWidget* window)
{
    Entry* entry = window ? entryFor(window) : nullptr;
    return entry ? entry->count : 0;
}
