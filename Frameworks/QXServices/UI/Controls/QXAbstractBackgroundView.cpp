#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

QXAbstractBackgroundView::QXAbstractBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void QXAbstractBackgroundView::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void QXAbstractBackgroundView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void QXAbstractBackgroundView::setUserInteractionEnabled(bool enabled)
{
    if (enabled == m_userInteractionEnabled)
        return;
    m_userInteractionEnabled = enabled;
    filterChildren(this, !enabled);
}

void QXAbstractBackgroundView::filterChildren(QObject* root, bool install)
{
    for (QObject* child : root->children()) {
        if (!child->isWidgetType())
            continue;
        if (install)
            child->installEventFilter(this);
        else
            child->removeEventFilter(this);
        filterChildren(child, install);
    }
}

void QXAbstractBackgroundView::childEvent(QChildEvent* event)
{
    if (!m_userInteractionEnabled && event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
        filterChildren(event->child(), true);
    }
    QWidget::childEvent(event);
}

namespace {
bool isPointerEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

bool QXAbstractBackgroundView::event(QEvent* event)
{
    if (!m_userInteractionEnabled && isPointerEvent(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool QXAbstractBackgroundView::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_userInteractionEnabled && isPointerEvent(event->type())) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QXAbstractBackgroundView::paintEvent(QPaintEvent* event)
{
    if (!m_backgroundColor.isValid() || m_backgroundColor.alpha() == 0)
        return;
    QPainter painter(this);
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.fillPath(path, m_backgroundColor);
        return;
    }
    // A plain rectangle: only what needs repainting, on whole pixels (a large view beneath
    // others is asked for small parts of itself on every frame above it).
    for (const QRect& part : event->region())
        painter.fillRect(part, m_backgroundColor);
}
