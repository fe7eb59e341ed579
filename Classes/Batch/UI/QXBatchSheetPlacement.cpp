#include "Classes/Batch/UI/QXBatchSheetPlacement.h"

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
        if (auto* dialog = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child()))
            dialog->installEventFilter(this);
        return false;
    }
    // Qt has placed the dialog over its parent by the time it is shown.
    if (event->type() == QEvent::Show && watched != m_window) {
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
            dialog->move(dialog->pos() + QPoint(0, kSheetOffset));
            dialog->removeEventFilter(this);
        }
    }
    return false;
}
