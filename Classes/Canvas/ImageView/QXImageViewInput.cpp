// Where the widget's input meets the image view: Qt's events become the view's input hooks,
// which the input handling (modes, drags, strokes, keys, cursors) fills.
#include "Classes/Canvas/ImageView/QXImageView.h"

#include <QKeyEvent>
#include <QMouseEvent>

void QXImageView::mousePressEvent(QMouseEvent* event)
{
    m_lastPointer = event->position();
    if (event->button() == Qt::RightButton)
        rightMouseDown(event);
    else if (event->button() == Qt::LeftButton)
        leftMouseDown(event);
    event->accept();
}

void QXImageView::mouseMoveEvent(QMouseEvent* event)
{
    m_lastPointer = event->position();
    if (event->buttons() & Qt::LeftButton)
        leftMouseDragged(event);
    event->accept();
}

void QXImageView::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastPointer = event->position();
    if (event->button() == Qt::LeftButton)
        leftMouseUp(event);
    event->accept();
}

void QXImageView::keyPressEvent(QKeyEvent* event)
{
    keyDown(event);
}

void QXImageView::keyReleaseEvent(QKeyEvent* event)
{
    keyUp(event);
}

void QXImageView::leftMouseDown(QMouseEvent*) { }
void QXImageView::leftMouseDragged(QMouseEvent*) { }
void QXImageView::leftMouseUp(QMouseEvent*) { }
void QXImageView::rightMouseDown(QMouseEvent*) { }

void QXImageView::keyDown(QKeyEvent* event)
{
    QGraphicsView::keyPressEvent(event);
}

void QXImageView::keyUp(QKeyEvent* event)
{
    QGraphicsView::keyReleaseEvent(event);
}
