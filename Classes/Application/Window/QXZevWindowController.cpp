/*
 * Changes two behaviours of the base window controller and passes the rest on to it. The
 * constructor installs an event filter on the top bar, which is how double clicks there reach
 * eventFilter(). positionSheet() alters the proposed place only while progress is active on the
 * window.
 */
#include "Classes/Application/Window/QXZevWindowController.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/UI/QXModifierFlags.h"

#include <QMouseEvent>

QXZevWindowController::QXZevWindowController(bool pluginMode)
    : QXWindowController(pluginMode)
{
    window()->topbarContainer()->installEventFilter(this);
}

QRect QXZevWindowController::positionSheet(const QRect& proposed) const
{
    if (!window() || !QXProgress::isProgressActive(window()))
        return QXWindowController::positionSheet(proposed);
    // Halving the height above the window's bottom edge hangs the sheet from mid-height.
    const int height = window()->height();
    const int fromBottom = height - proposed.y();
    QRect placed = proposed;
    // With a height of 800 and a proposed y of 100, fromBottom is 700 and the top moves to 450.
    placed.moveTop(height - fromBottom / 2);
    return placed;
}

bool QXZevWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && window() && watched == window()->topbarContainer()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool control = qxmodifiers::flagsFromQt(mouse->modifiers()) & qxmodifiers::kQXControlKeyMask;
        if (mouse->button() == Qt::LeftButton && !control) {
            window()->switchFitScreen();
            // Returning true consumes the event, so the top bar itself does not receive it.
            return true;
        }
    }
    return QXWindowController::eventFilter(watched, event);
}
