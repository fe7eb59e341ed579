/*
 * Passes a widget's hover state to a view model through an event filter, and sets it once from the
 * pointer's present place when a model is bound.
 */
#include "Classes/Layers/Row/QXLayerStateView.h"

#include "Classes/Layers/Row/QXLayerViewModel.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>

QXLayerStateView::QXLayerStateView(QWidget* tracked)
    : QObject(tracked)
    , m_tracked(tracked)
{
    tracked->installEventFilter(this);
}

void QXLayerStateView::setLayerViewModel(QXLayerViewModel* model)
{
    m_model = model;
    if (model)
        updateTrackingAreas();
}

void QXLayerStateView::updateTrackingAreas()
{
    // A hidden widget counts as not hovered, whatever underMouse() still says.
    if (m_model)
        m_model->setIsOverLayerStateView(m_tracked->isVisible() && m_tracked->underMouse());
}

bool QXLayerStateView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tracked && m_model) {
        if (event->type() == QEvent::Enter)
            m_model->setIsOverLayerStateView(true);
        else if (event->type() == QEvent::Leave)
            m_model->setIsOverLayerStateView(false);
    }
    // The base returns false, so the row still receives its own event.
    return QObject::eventFilter(watched, event);
}
