#include "Classes/Batch/UI/QXBatchSheetPlacement.h"

#include "Platform/QXDispatch.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QWidget>

QXBatchSheetPlacement::QXBatchSheetPlacement(QWidget* window)
    : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool QXBatchSheetPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::ChildAdded) {
        // Still being made at this point: whether it is a dialog is asked when it shows.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
        return false;
    }
    // Qt has placed the dialog over its parent by the time it is shown.
    if (event->type() == QEvent::Show && watched != m_window) {
        // The dialog centres itself in its own show handling, after this filter.
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
            qxdispatch::afterMs(0,
                whileAlive(dialog, [](auto* shown) { shown->move(shown->pos() + QPoint(0, kSheetOffset)); }));
        }
        watched->removeEventFilter(this);
    }
    return false;
}
