/*
 * Connects the gradient geometry to a widget: it feeds in pointer events and key-step
 * notifications, paints the three lines and the centre thumb, and reports each edit through the
 * callback. Pointer positions pass through modelPoint() on the way in and widgetPoint() on the way
 * out, because the geometry has y up. Drag steps report as low resolution, while releases and key
 * steps report as full. Hover updates choose what a press will do, so they have to reach the view
 * before the press.
 */
#include "Classes/Masks/Gradient/QXGradientControlView.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Masks/QXMaskArtwork.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

QXGradientControlView::QXGradientControlView(QWidget* parent)
    : QXMaskControlView(parent)
{
    commonInit();
}

void QXGradientControlView::commonInit()
{
    if (!installMonitor())
        return;
    reset();
    observeKeySteps();
}

void QXGradientControlView::observeKeySteps()
{
    // Emptied first, so the list holds one observer per notification however often this runs.
    m_observers.clear();
    const auto add = [this](const QString& name, void (QXGradientControlView::*handler)(const QXNotification&)) {
        // The observer's callback tests a weak pointer, so a notification that arrives after the
        // view is destroyed does nothing.
        QPointer<QXGradientControlView> weak(this);
        m_observers.emplace_back(name, nullptr, [weak, handler](const QXNotification& n) {
            if (weak)
                (weak.data()->*handler)(n);
        });
    };
    add(QXUIReaction::kQXChangeGradientSize, &QXGradientControlView::changeSizeNotification);
    add(QXUIReaction::kQXChangeGradientRotate, &QXGradientControlView::changeRotateNotification);
    add(QXUIReaction::kQXGradientMoveMask, &QXGradientControlView::moveMask);
}

void QXGradientControlView::reset()
{
    resetExceptMode();
    // The mode is the one thing resetExceptMode() keeps, so a full reset has to clear it
    // separately.
    setGradientMode(false);
}

void QXGradientControlView::resetExceptMode()
{
    m_geometry.resetExceptMode();
    update();
}

// This setter and the two below repaint but do not call back, so values written in from outside
// are not reported as edits by the user.
void QXGradientControlView::setRelativeOrigin(QPointF origin)
{
    if (m_geometry.setRelativeOrigin(origin))
        update();
}

void QXGradientControlView::setRelativeHeight(double height)
{
    if (m_geometry.setRelativeHeight(height))
        update();
}

// The flag is ignored. The geometry does not say whether the tilt changed, so this repaints every
// time.
void QXGradientControlView::setTilt(double tilt, bool)
{
    m_geometry.setTilt(tilt);
    update();
}

void QXGradientControlView::sendCallbackForLowRes(bool lowRes)
{
    // The order is mode as 1 or 0, low resolution, tilt in radians, half-height, origin x and
    // origin y. The last three are fractions of the view, so the receiver can apply them to an
    // image of another size.
    if (m_callback)
        m_callback(m_gradientMode ? 1 : 0, lowRes, m_geometry.tilt(), m_geometry.relativeHeight(),
            m_geometry.relativeOrigin().x(), m_geometry.relativeOrigin().y());
}

void QXGradientControlView::updateStateForEvent(QPointF point)
{
    // Returning early leaves the previous state in place, not Idle.
    if (!window() || !userInteractionEnabled() || !isVisible())
        return;
    followPointer(point);
    m_geometry.updateStateForLocation(modelPoint(point), waitForBeginning());
    applyCursorForStateAndEvent(false);
}

QCursor QXGradientControlView::cursorForStateAndEvent(bool pressed) const
{
    using S = QXGradientControlGeometry;
    // Reads the live pointer position instead of an event's, so outside the view the result is the
    // plain arrow, even in the middle of a drag.
    const QPointF location = mapFromGlobal(QCursor::pos());
    QCursor cursor(Qt::ArrowCursor);
    if (rect().contains(location.toPoint()))
        switch (m_geometry.state()) {
        case S::Waiting:
            cursor = QCursor(pressed ? Qt::ClosedHandCursor : Qt::ArrowCursor);
            break;
        case S::Rotate: {
            const QPointF c = m_geometry.center();
            const QPointF p = modelPoint(location);
            // The pointer's angle is clockwise from up, and subtracting it from a full turn
            // reverses its direction. Straight above the centre gives 2π + π/4, directly to the
            // right 7π/4.
            cursor = qxcursors::rotationCursor(2 * M_PI - std::atan2(p.x() - c.x(), p.y() - c.y()) + M_PI / 4);
            break;
        }
        case S::Move:
        case S::StretchUp:
        case S::StretchDown:
            cursor = QCursor(pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
        default:
            break;
        }
    return cursor;
}

void QXGradientControlView::applyCursorForStateAndEvent(bool pressed)
{
    // Only where our window is the one in front under the pointer.
    qxcursors::qxSetForView(cursorForStateAndEvent(pressed), this, QCursor::pos());
}

void QXGradientControlView::leftMouseDown(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    // Only stores the anchor; the state is still the one from the last hover update.
    m_geometry.mouseDown(modelPoint(event->position()));
    applyCursorForStateAndEvent(true);
}

void QXGradientControlView::leftMouseDragged(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    // In the Idle state the geometry answers false, so dragging on empty space neither repaints
    // nor reports.
    if (m_geometry.mouseDragged(modelPoint(event->position()))) {
        update();
        sendCallbackForLowRes(true);
    }
    applyCursorForStateAndEvent(true);
}

void QXGradientControlView::leftMouseUp(QMouseEvent*)
{
    if (!userInteractionEnabled())
        return;
    // The release position is not used: the last drag step already holds the final values, and
    // this sends them again at full resolution. Any state but Waiting reports, even without a drag
    // in between.
    if (m_geometry.mouseUp())
        sendCallbackForLowRes(false);
    applyCursorForStateAndEvent(false);
}

void QXGradientControlView::keyStepDone()
{
    update();
    sendCallbackForLowRes(false);
}

void QXGradientControlView::changeSizeNotification(const QXNotification& n)
{
    // Without this test a missing step would read as 0, which would still centre an unplaced
    // gradient and report an edit.
    if (!n.userInfo.contains(QXUIReaction::kStepKey))
        return;
    m_geometry.changeSize(n.userInfo.value(QXUIReaction::kStepKey).toDouble());
    keyStepDone();
}

void QXGradientControlView::changeRotateNotification(const QXNotification& n)
{
    if (!n.userInfo.contains(QXUIReaction::kStepKey))
        return;
    m_geometry.changeRotate(n.userInfo.value(QXUIReaction::kStepKey).toDouble());
    keyStepDone();
}

void QXGradientControlView::moveMask(const QXNotification& n)
{
    if (!n.userInfo.contains(QXUIReaction::kMoveMaskKey))
        return;
    m_geometry.moveMask(n.userInfo.value(QXUIReaction::kMoveMaskKey).toPointF());
    keyStepDone();
}

void QXGradientControlView::resizeEvent(QResizeEvent* event)
{
    // The geometry keeps fractions, so the gradient scales with the view while its tilt stays.
    // Until the first resize it works with its default size of 100 by 100.
    m_geometry.setSize(QSizeF(size()));
    QXMaskControlView::resizeEvent(event);
}

void QXGradientControlView::drawLineFromPoint(QPainter& painter, QPointF from, QPointF to, const QColor& color)
{
    painter.setPen(QPen(color, 1));
    painter.drawLine(from, to);
}

void QXGradientControlView::drawTripleLineFromPoint(QPainter& painter, QPointF from, QPointF to) const
{
    // The side lines one point off across the line, in widget points.
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    // A unit vector at right angles to the line: (500, 0) gives (0, 1). A line of no length takes
    // a fixed direction, which avoids dividing by zero.
    const QPointF across = length > 0 ? QPointF(-along.y() / length, along.x() / length) : QPointF(0, 1);
    drawLineFromPoint(painter, from, to, Qt::white);
    // Black at alpha 51 of 255, a fifth opaque, on both sides keeps the white line visible over
    // bright images.
    drawLineFromPoint(painter, from - across, to - across, QColor(0, 0, 0, 51));
    drawLineFromPoint(painter, from + across, to + across, QColor(0, 0, 0, 51));
}

void QXGradientControlView::paintEvent(QPaintEvent*)
{
    if (waitForBeginning() || linesHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = m_geometry.relativeHeight() * height();
    // At zero half-height the three offsets coincide and a single line shows.
    for (const double offset : { 0.0, h, -h }) {
        const auto line = m_geometry.lineAtOffset(offset);
        drawTripleLineFromPoint(painter, widgetPoint(line.from), widgetPoint(line.to));
    }
    const QPixmap thumb = qxmaskartwork::imageNamed(QStringLiteral("move_thumb"));
    // The size in device-independent pixels centres the thumb correctly on high-density screens as
    // well. Rounding down puts it on whole points: centre 100.5 with a width of 20 starts at 90.
    const QSizeF thumbSize = thumb.deviceIndependentSize();
    const QPointF c = widgetPoint(m_geometry.center());
    painter.drawPixmap(QPointF(std::floor(c.x() - thumbSize.width() / 2), std::floor(c.y() - thumbSize.height() / 2)), thumb);
}
