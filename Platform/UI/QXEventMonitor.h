#pragma once

#include <QEvent>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>

// Watches the input of this application only: one event filter on the
// application object replaces the system-wide monitors the original used,
// which the desktop neither offers nor should. It also keeps the run loop's
// tracking flag: true while a mouse button is held or a menu is open, so work
// deferred to "the next pass" never runs in the middle of a drag.
class QXEventMonitor : public QObject {
public:
    // Answer true to swallow the event.
    using Handler = std::function<bool(QObject* receiver, QEvent* event)>;

    // Created on first use, owned by the application object.
    static QXEventMonitor& shared();

    // `types` empty means every event. Handlers run on the main thread in the order added;
    // those added `beforeOthers` run ahead of every other, the latest first (a modal gesture,
    // such as a polygon being drawn, that must see keys before the window's key equivalents).
    quint64 addLocalMonitor(const QSet<QEvent::Type>& types, Handler handler, bool beforeOthers = false);
    void removeMonitor(quint64 token);
    int monitorCount() const { return int(m_monitors.size()); }

    // Open menus and pop-ups right now (nested menus count each).
    int openMenuCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit QXEventMonitor(QObject* parent);
    void updateTracking(QObject* watched, QEvent* event);

    struct Monitor {
        QSet<QEvent::Type> types;
        Handler handler;
        bool beforeOthers = false;
    };
    std::map<quint64, Monitor> m_monitors;
    quint64 m_nextToken = 1;
    QList<QPointer<QMenu>> m_openMenus;
    bool m_buttonHeld = false;
};
