#include "Classes/Application/MainView/RightPanel/QXKeyboardListener.h"

#include "Platform/QXNotificationCenter.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QKeyEvent>

QXKeyboardListener& QXKeyboardListener::sharedInstance()
{
    // Kept for the life of the process, as its monitor is.
    static QXKeyboardListener* listener = new QXKeyboardListener;
    return *listener;
}

QXKeyboardListener::QXKeyboardListener()
{
    startListening();
}

QXKeyboardListener::~QXKeyboardListener()
{
    if (m_globalKeyMonitor)
        QXEventMonitor::shared().removeMonitor(m_globalKeyMonitor);
}

void QXKeyboardListener::startListening()
{
    m_globalKeyMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::KeyPress, QEvent::KeyRelease },
        [this](QObject*, QEvent* event) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Alt)
                return false;
            // The flags after the change: Option down on a press, up on a release.
            Qt::KeyboardModifiers flags = key->modifiers() & ~Qt::KeypadModifier;
            flags.setFlag(Qt::AltModifier, event->type() == QEvent::KeyPress);
            setOptionKeyPressed(flags == Qt::AltModifier);
            return false;
        });
}

void QXKeyboardListener::setOptionKeyPressed(bool pressed)
{
    if (pressed == m_optionKeyPressed)
        return;
    m_optionKeyPressed = pressed;
    QXNotificationCenter::defaultCenter().postOnMainThread(
        QXOptionKeyDidChangeStateNotification, this, { { QXOptionKeyDidChangeStateKey, pressed } });
}
