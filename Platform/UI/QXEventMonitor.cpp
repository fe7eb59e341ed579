#include "Platform/UI/QXEventMonitor.h"

#include "Platform/QXRunLoop.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

QXEventMonitor& QXEventMonitor::shared()
{
    static QPointer<QXEventMonitor> instance;
    if (!instance)
        instance = new QXEventMonitor(QCoreApplication::instance());
    return *instance;
}

QXEventMonitor::QXEventMonitor(QObject* parent)
    : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

quint64 QXEventMonitor::addLocalMonitor(const QSet<QEvent::Type>& types, Handler handler, bool beforeOthers)
{
    const quint64 token = m_nextToken++;
    m_monitors.emplace(token, Monitor { types, std::move(handler), beforeOthers });
    return token;
}

void QXEventMonitor::removeMonitor(quint64 token)
{
    m_monitors.erase(token);
}

int QXEventMonitor::openMenuCount() const
{
    int count = 0;
    for (const QPointer<QMenu>& menu : m_openMenus)
        count += (menu && menu->isVisible()) ? 1 : 0;
    return count;
}

void QXEventMonitor::updateTracking(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_buttonHeld = true;
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // The event's own buttons: an event sent straight to a widget leaves the application's
        // button state behind (and the hover it brings carries no buttons), so a drag of sent
        // events would lose its tracking at its first move. Every real pointer move reaches the
        // window as a mouse move, so a release that never reached us (a window closed under
        // the pointer) cannot leave the flag up.
        m_buttonHeld = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        break;
    case QEvent::Enter:
    case QEvent::ApplicationStateChange:
        m_buttonHeld = QGuiApplication::mouseButtons() != Qt::NoButton;
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // Only menus run a tracking loop; popovers leave the run loop free, as they did before.
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            m_openMenus.removeIf([menu](const QPointer<QMenu>& open) { return !open || open == menu; });
            if (event->type() == QEvent::Show)
                m_openMenus.append(menu);
        } else {
            return;
        }
        break;
    default:
        return;
    }
    // A menu destroyed while open counts no more.
    m_openMenus.removeIf([](const QPointer<QMenu>& open) { return !open || !open->isVisible(); });
    const bool tracking = m_buttonHeld || !m_openMenus.isEmpty();
    if (tracking != qxrunloop::isTracking())
        qxrunloop::setTracking(tracking);
}

bool QXEventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    updateTracking(watched, event);
    if (m_monitors.empty())
        return false;
    // Handlers may add or remove monitors while they run.
    std::vector<quint64> tokens;
    tokens.reserve(m_monitors.size());
    for (auto it = m_monitors.rbegin(); it != m_monitors.rend(); ++it)
        if (it->second.beforeOthers && (it->second.types.isEmpty() || it->second.types.contains(event->type())))
            tokens.push_back(it->first);
    for (const auto& [token, monitor] : m_monitors)
        if (!monitor.beforeOthers && (monitor.types.isEmpty() || monitor.types.contains(event->type())))
            tokens.push_back(token);
    for (quint64 token : tokens) {
        auto it = m_monitors.find(token);
        if (it == m_monitors.end())
            continue;
        Handler handler = it->second.handler;
        if (handler && handler(watched, event))
            return true;
    }
    return false;
}
