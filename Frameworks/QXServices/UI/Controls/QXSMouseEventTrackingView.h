#pragma once

#include <QMouseEvent>
#include <QWidget>

// A view that hands its subclass the left button's press, drag and release,
// the pointer's moves and its entering and leaving (tool overlays on the canvas).
class QXSMouseEventTrackingView : public QWidget {
public:
    explicit QXSMouseEventTrackingView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }

    // The pointer in this view's coordinates.
    QPointF mouseLocation() const { return mapFromGlobal(QCursor::pos()); }

protected:
    virtual void leftMouseDown(QMouseEvent*) { }
    virtual void leftMouseDragged(QMouseEvent*) { }
    virtual void leftMouseUp(QMouseEvent*) { }
    virtual void mouseMoved(QMouseEvent*) { }
    virtual void mouseEntered() { }
    virtual void mouseExited() { }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            leftMouseDown(event);
        else
            QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            leftMouseDragged(event);
        else
            mouseMoved(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            leftMouseUp(event);
        else
            QWidget::mouseReleaseEvent(event);
    }
    void enterEvent(QEnterEvent*) override { mouseEntered(); }
    void leaveEvent(QEvent*) override { mouseExited(); }
};
