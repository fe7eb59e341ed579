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
    // Every input event of ours carries the modifier state, so a change made while
    // another application was in front is learnt at the next move or key.
    m_globalKeyMonitor = QXEventMonitor::shared().addLocalMonitor({ QEvent::KeyPress, QEvent::KeyRelease,
                                                                      QEvent::MouseMove, QEvent::MouseButtonPress,
                                                                      QEvent::MouseButtonRelease, QEvent::Wheel },
        [this](QObject*, QEvent* event) {
            const auto* input = static_cast<QInputEvent*>(event);
            bool alt = input->modifiers().testFlag(Qt::AltModifier);
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
                // The state after the change: the Option key's own event may report the one before it.
                if (static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Alt)
                    alt = event->type() == QEvent::KeyPress;
            }
            setOptionKeyPressed(alt);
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
