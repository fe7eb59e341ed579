/*
 * Paints a plain or rounded background and can switch off pointer input for itself and the widgets
 * inside it. For input, event() swallows what reaches the view, while event filters on the
 * descendants swallow theirs, with childEvent() extending this to children added later. For
 * painting, a square-cornered background leaves out the parts that siblings stacked above will
 * cover. Such widgets have to be announced through markPaintsEveryPixel().
 */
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
    // A filter sees only the events of the object it is installed on, so each widget at every
    // depth needs its own.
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
    // This event reports direct children only, so whatever the new child already contains is
    // walked too. The child may still be under construction, hence nothing beyond QObject calls on
    // it.
    if (!m_userInteractionEnabled && event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
        filterChildren(event->child(), true);
    }
    QWidget::childEvent(event);
}

namespace {
// Key events are not among these, so children with focus still get typing while pointer input is
// off.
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
        // Accepting matters as much as returning true: Qt offers an ignored pointer event to the
        // parent widget next.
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
    // others is asked for small parts of itself on every frame above it), and not what widgets
    // above it that paint every pixel cover (the canvas): they paint over it in the same pass.
    QRegion region = event->region();
    subtractOpaqueWidgetsAbove(region);
    for (const QRect& part : region)
        painter.fillRect(part, m_backgroundColor);
}

namespace {

// Both this property and WA_OpaquePaintEvent are required, so a widget that sets only the Qt
// attribute is not taken to cover what lies beneath it.
const char* const kPaintsEveryPixel = "qxPaintsEveryPixel";

// Takes from `region` (in the coordinates `origin` is given in) what `widget`, placed at
// `origin`, paints over within `clip`, looked for in the subtree that meets the region only.
void subtractOpaque(const QWidget& widget, const QPoint& origin, const QRect& clip, QRegion& region)
{
    // A graphics effect can change or fade what the widget draws, so its area cannot be counted as
    // covered.
    if (!widget.isVisible() || widget.isWindow() || widget.graphicsEffect())
        return;
    // Children are clipped to their parents, so the area shrinks at each level. A widget 100 wide
    // at x = 80 in a view 120 wide covers just 40 of its columns.
    const QRect area = QRect(origin, widget.size()).intersected(clip);
    if (area.isEmpty() || !region.intersects(area))
        return;
    if (widget.testAttribute(Qt::WA_OpaquePaintEvent) && widget.property(kPaintsEveryPixel).toBool()) {
        const QRegion mask = widget.mask();
        // An empty mask means none is set, and the whole area counts. A mask is in the widget's
        // own coordinates and has to be moved to the origin first.
        region -= mask.isEmpty() ? QRegion(area) : mask.translated(origin).intersected(area);
        return;
    }
    for (const QObject* child : widget.children())
        if (child->isWidgetType()) {
            const auto* sub = static_cast<const QWidget*>(child);
            // A child's position is relative to its parent, so adding it to the origin keeps
            // everything in the coordinates of the background view.
            subtractOpaque(*sub, origin + sub->pos(), area, region);
        }
}

} // namespace

void QXAbstractBackgroundView::markPaintsEveryPixel(QWidget* widget)
{
    // The caller promises that the widget fills its whole area at each paint. Any pixel it leaves
    // out would show no background, because the view beneath skips that area.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setProperty(kPaintsEveryPixel, true);
}

void QXAbstractBackgroundView::subtractOpaqueWidgetsAbove(QRegion& region) const
{
    const QWidget* parent = parentWidget();
    // Without a parent, or as a window of its own, the view has no siblings that could cover it.
    if (!parent || isWindow())
        return;
    // Siblings later in the list are stacked above this view.
    const QObjectList& siblings = parent->children();
    const qsizetype from = siblings.indexOf(const_cast<QXAbstractBackgroundView*>(this));
    if (from < 0)
        return;
    // Stops as soon as nothing is left to paint.
    for (qsizetype i = from + 1; i < siblings.size() && !region.isEmpty(); ++i)
        if (siblings[i]->isWidgetType()) {
            const auto* sibling = static_cast<const QWidget*>(siblings[i]);
            // Both positions are relative to the shared parent, so their difference is the
            // sibling's place in this view: a sibling at x = 30 over a view at x = 10 starts at
            // 20.
            subtractOpaque(*sibling, sibling->pos() - pos(), rect(), region);
        }
}
