/*
 * Puts the view in its drag state at construction and again on a parent change or show, before the
 * base class handles the event.
 */
#include "Classes/Tools/Gradient/QXAdjustableGradientControlView.h"

#include <QEvent>

QXAdjustableGradientControlView::QXAdjustableGradientControlView(QWidget* parent)
    : QXGradientControlView(parent)
{
    setWaitForBeginning(false);
    turnToDragState();
}

bool QXAdjustableGradientControlView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        setWaitForBeginning(false);
        turnToDragState();
    }
    return QXGradientControlView::event(event);
}
