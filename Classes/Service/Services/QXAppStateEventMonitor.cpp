/*
 * Watches application events for changes of the modifier keys and for tablet pens coming near or
 * leaving, and passes them to the app state as QXInputEvent values. It filters from construction
 * to destruction, so the app state must stay valid for that long.
 */
#include "QXAppStateEventMonitor.h"

#include "QXAppStateService.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabletEvent>

QXAppStateEventMonitor::QXAppStateEventMonitor(QXAppStateService* appState) : m_appState(appState)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

QXAppStateEventMonitor::~QXAppStateEventMonitor()
{
    // The application object may be gone by now, so its presence is tested again.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool QXAppStateEventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key event reaches several receivers; report each modifier change once.
        Qt::KeyboardModifiers modifiers = key->modifiers();
        // Alt's own flag follows the event type instead of the reported modifiers: a press counts
        // as held, a release as let go.
        if (key->key() == Qt::Key_Alt)
            modifiers.setFlag(Qt::AltModifier, event->type() == QEvent::KeyPress);
        if (modifiers != m_lastModifiers) {
            // Remembered before the call, so the same key event arriving at the next receiver is
            // not reported again.
            m_lastModifiers = modifiers;
            QXInputEvent input;
            input.kind = QXInputEvent::Kind::FlagsChanged;
            input.modifiers = modifiers;
            m_appState->flagsChanged(input);
        }
        break;
    }
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity: {
        const auto* tablet = static_cast<QTabletEvent*>(event);
        QXInputEvent input;
        input.kind = QXInputEvent::Kind::Proximity;
        input.enteringProximity = event->type() == QEvent::TabletEnterProximity;
        input.pointerType = tablet->pointerType() == QPointingDevice::PointerType::Eraser ? QXInputEvent::PointerEraser
            : tablet->pointerType() == QPointingDevice::PointerType::Pen                   ? QXInputEvent::PointerPen
                                                                                            : QXInputEvent::PointerUnknown;
        m_appState->proximityChanged(input);
        break;
    }
    default:
        break;
    }
    // The base filter returns false, so the events still reach their receivers.
    return QObject::eventFilter(watched, event);
}
