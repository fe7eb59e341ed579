/*
 * Draws the radial gradient control and turns pointer input and key steps into geometry edits that
 * go out through the callback. A button-free move sets the geometry's state in
 * updateStateForEvent, and the press and drag that follow act on that state, so the hover test has
 * to come first. Drag steps report in low resolution and repaint only the area they touch; the
 * release and the key steps report in full quality. Points are flipped to y-up on the way into the
 * geometry and flipped back for painting.
 */
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"

#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Masks/QXMaskArtwork.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

QXRadialGradientControlView::QXRadialGradientControlView(QWidget* parent)
    : QXMaskControlView(parent)
{
    commonInit();
}

void QXRadialGradientControlView::commonInit()
{
    // A second call finds the monitor in place and returns, so it neither resets the shape nor
    // registers the handlers again.
    if (!installMonitor())
        return;
    reset();
    observeKeySteps();
}

void QXRadialGradientControlView::observeKeySteps()
{
    m_observers.clear();
    QPointer<QXRadialGradientControlView> weak(this);
    // No sender is named, so the steps are matched by notification name alone.
    const auto observe = [&](const QString& name, void (QXRadialGradientControlView::*handler)(const QXNotification&)) {
        m_observers.emplace_back(name, nullptr,
            whileAlive(weak, [handler](auto* self, const QXNotification& n) { (self->*handler)(n); }));
    };
    observe(QXUIReaction::kQXChangeRadialGradientSize, &QXRadialGradientControlView::changeSizeNotification);
    observe(QXUIReaction::kQXChangeRadialGradientFeather, &QXRadialGradientControlView::changeFeatherNotification);
    observe(QXUIReaction::kQXChangeRadialGradientRotate, &QXRadialGradientControlView::changeRotateNotification);
    observe(QXUIReaction::kQXChangeRadialGradientHeight, &QXRadialGradientControlView::changeHeightNotification);
    observe(QXUIReaction::kQXChangeRadialGradientWidth, &QXRadialGradientControlView::changeWidthNotification);
    observe(QXUIReaction::kQXRadialGradientMoveMask, &QXRadialGradientControlView::moveMask);
}

// The geometry is reset first, so a report that setInverted may send already carries the default
// shape.
void QXRadialGradientControlView::reset()
{
    m_geometry.reset();
    setInverted(false);
    m_gradientMode = false;
    update();
}

// Reports a real change only, and not while the control still waits for its first press. No
// repaint is needed, because the drawing does not depend on this flag.
void QXRadialGradientControlView::setInverted(bool inverted, bool silent)
{
    if (inverted == m_inverted)
        return;
    m_inverted = inverted;
    if (!silent && !waitForBeginning())
        sendCallbackForLowRes(false);
}

// An empty map stands for the defaults. In a map with entries a missing key reads as 0, so the
// caller has to supply the radii and the aspect ratio: the geometry later divides by the inner
// radius and by the ratio.
void QXRadialGradientControlView::configureWithDictionary(const QVariantMap& d)
{
    if (d.isEmpty()) {
        reset();
        return;
    }
    m_geometry.setTilt(d.value(kQXFocusBlurUserInfoTiltKey).toFloat());
    m_geometry.setRelativeOrigin(QPointF(d.value(kQXFocusBlurUserInfoRelativeOriginXKey).toFloat(),
        d.value(kQXFocusBlurUserInfoRelativeOriginYKey).toFloat()));
    m_geometry.setRelativeInnerRadiusX(d.value(kQXFocusBlurUserInfoInnerRadiusKey).toFloat());
    m_geometry.setAspectRatio(d.value(kQXFocusBlurUserInfoAspectRatioKey).toFloat());
    m_geometry.setRelativeOuterRadiusX(d.value(kQXFocusBlurUserInfoOuterRadiusKey).toFloat());
    // Set after the geometry, so a report from it carries the whole new shape. A value other than
    // zero means inverted.
    setInverted(d.value(kQXFocusBlurUserInfoInvertedKey).toFloat() != 0);
    update();
}

// Repaints without calling back, unlike a drag or a key step; the same holds for
// setRelativeOrigin.
void QXRadialGradientControlView::setTilt(double tilt)
{
    m_geometry.setTilt(tilt);
    update();
}

void QXRadialGradientControlView::setRelativeOrigin(QPointF origin)
{
    m_geometry.setRelativeOrigin(origin);
    update();
}

// Radii and origin go out as relative values, so the receiver does not depend on the size of this
// view. The tilt is in radians.
void QXRadialGradientControlView::sendCallbackForLowRes(bool lowRes)
{
    if (m_callback)
        m_callback(m_inverted, m_gradientMode ? 1 : 0, lowRes, m_geometry.tilt(), m_geometry.relativeInnerRadiusX(),
            m_geometry.relativeOuterRadiusX(), m_geometry.aspectRatio(), m_geometry.relativeOrigin().x(),
            m_geometry.relativeOrigin().y());
}

void QXRadialGradientControlView::updateStateForEvent(QPointF point)
{
    if (!window() || !userInteractionEnabled() || m_cursorDisabled || !isVisible())
        return;
    // Outside is the default because the geometry's hover test assumes a point within the bounds;
    // it runs only when followPointer finds the pointer inside.
    m_geometry.setState(QXRadialGradientControlGeometry::Outside);
    if (followPointer(point))
        m_geometry.setState(m_geometry.hoverStateForLocation(modelPoint(point), waitForBeginning()));
    setCursor(cursorForStateAndEvent(false));
}

QCursor QXRadialGradientControlView::handCursor(bool pressed)
{
    return QCursor(pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

// Uses the pointer's current position, not that of an event, so a drag that leaves the view shows
// the arrow. The state still comes from the last hover test or drag step.
QCursor QXRadialGradientControlView::cursorForStateAndEvent(bool pressed) const
{
    using S = QXRadialGradientControlGeometry;
    const QPointF location = mapFromGlobal(QCursor::pos());
    if (!rect().contains(location.toPoint()))
        return QCursor(Qt::ArrowCursor);
    const double angle = m_geometry.angleOfCursor(modelPoint(location));
    const int state = m_geometry.state();
    if (state == S::Move)
        return handCursor(pressed);
    if (state == S::Rotate)
        return qxcursors::rotationCursor(angle + 3 * M_PI / 4);
    // Relies on the order of the enum: the values from InnerTop (3) to OuterRight (10) are exactly
    // the eight handles.
    if (state >= S::InnerTop && state <= S::OuterRight)
        return qxcursors::rescalingCursor(angle);
    if (state == S::InnerOutline || state == S::OuterOutline)
        return qxcursors::resizingCursor(angle);
    if (state == S::Waiting)
        return qxcursors::cursorWithImageName(QStringLiteral("img_cursor"), 0);
    return QCursor(Qt::ArrowCursor);
}

// Acts on the state left by the last hover test. It neither repaints nor reports, even when it
// places a new ellipse; that begins with the first drag step.
void QXRadialGradientControlView::leftMouseDown(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    m_geometry.mouseDown(modelPoint(event->position()));
    setCursor(cursorForStateAndEvent(true));
}

void QXRadialGradientControlView::leftMouseDragged(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    setCursor(cursorForStateAndEvent(true));
    // The control covers the canvas: what it repaints repaints the picture below it.
    const QRect before = paintedBounds();
    m_geometry.mouseDragged(modelPoint(event->position()));
    // The old area is repainted to erase the lines and the new one to draw them. An empty
    // rectangle from paintedBounds adds nothing to the union.
    update(before.united(paintedBounds()));
    sendCallbackForLowRes(true);
}

void QXRadialGradientControlView::leftMouseUp(QMouseEvent*)
{
    if (!userInteractionEnabled())
        return;
    // A click without a drag leaves the state at Waiting and reports nothing. The first drag step
    // changes it to InnerOutline, so the release after a real drag does report.
    if (m_geometry.mouseUpReports())
        sendCallbackForLowRes(false);
    setCursor(cursorForStateAndEvent(false));
}

void QXRadialGradientControlView::changeSizeNotification(const QXNotification& n)
{
    keyStep(n, &QXRadialGradientControlGeometry::changeSize);
}

void QXRadialGradientControlView::changeFeatherNotification(const QXNotification& n)
{
    keyStep(n, &QXRadialGradientControlGeometry::changeFeather);
}

void QXRadialGradientControlView::changeRotateNotification(const QXNotification& n)
{
    keyStep(n, &QXRadialGradientControlGeometry::changeRotate);
}

void QXRadialGradientControlView::changeHeightNotification(const QXNotification& n)
{
    keyStep(n, &QXRadialGradientControlGeometry::changeHeight);
}

void QXRadialGradientControlView::changeWidthNotification(const QXNotification& n)
{
    keyStep(n, &QXRadialGradientControlGeometry::changeWidth);
}

// Common path of the five steps that carry a single number. A notification without the step key is
// ignored, and a step the geometry refuses at a limit causes neither a repaint nor a report.
void QXRadialGradientControlView::keyStep(const QXNotification& n, bool (QXRadialGradientControlGeometry::*step)(double))
{
    if (!n.userInfo.contains(QXUIReaction::kStepKey))
        return;
    if ((m_geometry.*step)(n.userInfo.value(QXUIReaction::kStepKey).toDouble())) {
        update();
        sendCallbackForLowRes(false);
    }
}

// Handled apart from keyStep because its value is a point, not a number.
void QXRadialGradientControlView::moveMask(const QXNotification& n)
{
    if (!n.userInfo.contains(QXUIReaction::kMoveMaskKey))
        return;
    m_geometry.moveMask(n.userInfo.value(QXUIReaction::kMoveMaskKey).toPointF());
    update();
    sendCallbackForLowRes(false);
}

void QXRadialGradientControlView::resizeEvent(QResizeEvent* event)
{
    // The geometry keeps relative radii, so the ellipses grow with the view: 0.2 is 40 points at a
    // shorter side of 200 and 60 at 300.
    m_geometry.setSize(QSizeF(size()));
    QXMaskControlView::resizeEvent(event);
}

QTransform QXRadialGradientControlView::ovalTransform() const
{
    // Control coordinates taken through the control's turn and the y flip.
    QTransform transform;
    const QPointF c = widgetPoint(m_geometry.center());
    // QTransform applies the last call first: a point is turned, then flipped, then moved to the
    // centre. Flipping before turning would reverse the direction of the tilt.
    transform.translate(c.x(), c.y());
    transform.scale(1, -1);
    transform.rotateRadians(m_geometry.tilt());
    return transform;
}

// Has to cover whatever paintEvent draws, under the same conditions and with the same images.
// Something drawn outside these bounds would leave traces behind during a drag.
QRect QXRadialGradientControlView::paintedBounds() const
{
    if (waitForBeginning() || linesHidden())
        return {};
    const QTransform transform = ovalTransform();
    // The lines are at most 2 wide about the ovals, and smoothed a pixel beyond.
    QRectF bounds = transform.mapRect(m_geometry.outerBorderRect()).united(transform.mapRect(m_geometry.innerBorderRect()));
    bounds.adjust(-3, -3, 3, 3);
    const auto addPoint = [&](const QString& name, QPointF controlPoint) {
        const QSizeF s = qxmaskartwork::imageNamed(name).deviceIndependentSize();
        const QPointF p = widgetPoint(m_geometry.transform(controlPoint));
        bounds |= QRectF(p.x() - s.width() / 2 - 1, p.y() - s.height() / 2 - 1, s.width() + 2, s.height() + 2);
    };
    for (const QPointF& point : { m_geometry.outerTopControlPoint(), m_geometry.outerBottomControlPoint(),
             m_geometry.outerLeftControlPoint(), m_geometry.outerRightControlPoint() })
        addPoint(QStringLiteral("control_sm"), point);
    addPoint(QStringLiteral("control_center"), m_geometry.centerControlPoint());
    // Rounds outward, so pixels covered only in part are included.
    return bounds.toAlignedRect();
}

// The rectangle is in control coordinates, upright about the centre. A rectangle cannot describe a
// turned ellipse, so the oval becomes a path and the path is mapped.
void QXRadialGradientControlView::drawOvalInRect(QPainter& painter, const QRectF& rect, double width, const QColor& color) const
{
    const QTransform transform = ovalTransform();
    QPainterPath path;
    path.addEllipse(rect);
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(transform.map(path));
    painter.restore();
}

void QXRadialGradientControlView::drawInnerCircleWithBorderWith(QPainter& painter, double borderWidth, double lineWidth) const
{
    const QRectF inner = m_geometry.innerBorderRect();
    // Half of both widths puts the dark line edge to edge with the light one, on its inner side:
    // widths of 1 and 1 give an inset of 1.
    const double inset = (borderWidth + lineWidth) / 2;
    drawOvalInRect(painter, inner, borderWidth, QColor::fromRgbF(1, 1, 1, 0.42f));
    drawOvalInRect(painter, inner.adjusted(inset, inset, -inset, -inset), lineWidth, QColor::fromRgbF(0, 0, 0, 0.25f));
}

void QXRadialGradientControlView::drawOuterCircleWithBorderWith(QPainter& painter, double borderWidth, double lineWidth) const
{
    const QRectF outer = m_geometry.outerBorderRect();
    // Same rule as for the inner oval; widths of 1 and 2 give 1.5.
    const double inset = (borderWidth + lineWidth) / 2;
    drawOvalInRect(painter, outer, borderWidth, Qt::white);
    drawOvalInRect(painter, outer.adjusted(inset, inset, -inset, -inset), lineWidth, QColor::fromRgbF(0, 0, 0, 0.25f));
}

// Only the position turns with the control; the image stays upright. Centring uses the
// device-independent size, so a high-density pixmap is not shifted by its extra pixels.
void QXRadialGradientControlView::drawControlPointFromResource(QPainter& painter, const QString& name, QPointF controlPoint) const
{
    const QPixmap image = qxmaskartwork::imageNamed(name);
    const QSizeF s = image.deviceIndependentSize();
    const QPointF p = widgetPoint(m_geometry.transform(controlPoint));
    painter.drawPixmap(QPointF(p.x() - s.width() / 2, p.y() - s.height() / 2), image);
}

void QXRadialGradientControlView::paintEvent(QPaintEvent*)
{
    // The same test makes paintedBounds empty, and the two must stay in step.
    if (waitForBeginning() || linesHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawInnerCircleWithBorderWith(painter, 1, 1);
    drawOuterCircleWithBorderWith(painter, 1, 2);
    const QString small = QStringLiteral("control_sm");
    // Drawn after the ovals, so the handles lie on top of the lines. The four inner handles react
    // to the pointer but have no image.
    for (const QPointF& point : { m_geometry.outerTopControlPoint(), m_geometry.outerBottomControlPoint(),
             m_geometry.outerLeftControlPoint(), m_geometry.outerRightControlPoint() })
        drawControlPointFromResource(painter, small, point);
    drawControlPointFromResource(painter, QStringLiteral("control_center"), m_geometry.centerControlPoint());
}
