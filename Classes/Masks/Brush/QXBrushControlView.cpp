/*
 * Posts the cursor notification without a sender when the pointer leaves, then runs QWidget's own
 * handling.
 */
#include "Classes/Masks/Brush/QXBrushControlView.h"

#include "Classes/Service/Settings/QXBaseSettings.h"
#include "Platform/QXNotificationCenter.h"

void QXBrushControlView::leaveEvent(QEvent* event)
{
    QXNotificationCenter::defaultCenter().post(QXBaseSettings::QXCursorDidChangeNotification, nullptr);
    QWidget::leaveEvent(event);
}
