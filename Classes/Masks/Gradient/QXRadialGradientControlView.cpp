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
    if (!installMonitor())
        return;
    reset();
    observeKeySteps();
}

void QXRadialGradientControlView::observeKeySteps()
{
    using G = QXRadialGradientControlGeometry;
    m_observers.clear();
    QPointer<QXRadialGradientControlView> weak(this);
    const auto step = [&](const QString& name, bool (G::*change)(double)) {
        m_observers.emplace_back(name, nullptr,
            whileAlive(weak, [change](auto* self, const QXNotification& n) { self->keyStep(n, change); }));
    };
    step(QXUIReaction::kQXChangeRadialGradientSize, &G::changeSize);
    step(QXUIReaction::kQXChangeRadialGradientFeather, &G::changeFeather);
    step(QXUIReaction::kQXChangeRadialGradientRotate, &G::changeRotate);
    step(QXUIReaction::kQXChangeRadialGradientHeight, &G::changeHeight);
    step(QXUIReaction::kQXChangeRadialGradientWidth, &G::changeWidth);
    m_observers.emplace_back(QXUIReaction::kQXRadialGradientMoveMask, nullptr,
        whileAlive(weak, [](auto* self, const QXNotification& n) { self->moveMask(n); }));
}

void QXRadialGradientControlView::reset()
{
    m_geometry.reset();
    setInverted(false);
    m_gradientMode = false;
    update();
}

void QXRadialGradientControlView::setInverted(bool inverted, bool silent)
{
    if (inverted == m_inverted)
        return;
    m_inverted = inverted;
    if (!silent && !waitForBeginning())
        sendCallbackForLowRes(false);
}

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
    setInverted(d.value(kQXFocusBlurUserInfoInvertedKey).toFloat() != 0);
    update();
}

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

void QXRadialGradientControlView::sendCallbackForLowRes(bool lowRes)
{
    if (m_callback)
        m_callback(m_inverted, m_gradientMode ? 1 : 0, lowRes, m_geometry.tilt(), m_geometry.relativeInnerRadiusX(),
            m_geometry.relativeOuterRadiusX(), m_geometry.aspectRatio(), m_geometry.relativeOrigin().x(),
            m_geometry.relativeOrigin().y());
}

void QXRadialGradientControlView::updateStateForWidgetPoint(QPointF point)
{
    if (!window() || !userInteractionEnabled() || m_cursorDisabled || !isVisible())
        return;
    m_geometry.setState(QXRadialGradientControlGeometry::Outside);
    if (followPointer(point))
        m_geometry.setState(m_geometry.hoverStateForLocation(modelPoint(point), waitForBeginning()));
    updateCursor(false);
}

void QXRadialGradientControlView::updateCursor(bool pressed)
{
    using S = QXRadialGradientControlGeometry;
    const QPointF location = mapFromGlobal(QCursor::pos());
    if (!rect().contains(location.toPoint())) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const double angle = m_geometry.angleOfCursor(modelPoint(location));
    const int state = m_geometry.state();
    if (state == S::Move)
        setCursor(pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else if (state == S::Rotate)
        setCursor(qxcursors::rotationCursor(angle + 3 * M_PI / 4));
    else if (state >= S::InnerTop && state <= S::OuterRight)
        setCursor(qxcursors::rescalingCursor(angle));
    else if (state == S::InnerOutline || state == S::OuterOutline)
        setCursor(qxcursors::resizingCursor(angle));
    else if (state == S::Waiting)
        setCursor(qxcursors::cursorWithImageName(QStringLiteral("img_cursor"), 0));
    else
        setCursor(Qt::ArrowCursor);
}

void QXRadialGradientControlView::leftMouseDown(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    m_geometry.mouseDown(modelPoint(event->position()));
    updateCursor(true);
}

void QXRadialGradientControlView::leftMouseDragged(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    updateCursor(true);
    m_geometry.mouseDragged(modelPoint(event->position()));
    update();
    sendCallbackForLowRes(true);
}

void QXRadialGradientControlView::leftMouseUp(QMouseEvent*)
{
    if (!userInteractionEnabled())
        return;
    if (m_geometry.mouseUpReports())
        sendCallbackForLowRes(false);
    updateCursor(false);
}

void QXRadialGradientControlView::keyStep(const QXNotification& n, bool (QXRadialGradientControlGeometry::*step)(double))
{
    if (!n.userInfo.contains(QXUIReaction::kStepKey))
        return;
    if ((m_geometry.*step)(n.userInfo.value(QXUIReaction::kStepKey).toDouble())) {
        update();
        sendCallbackForLowRes(false);
    }
}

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
    m_geometry.setSize(QSizeF(size()));
    QXMaskControlView::resizeEvent(event);
}

void QXRadialGradientControlView::drawOval(QPainter& painter, const QRectF& rect, double width, const QColor& color) const
{
    // The oval in control coordinates, taken through the control's turn and the y flip.
    QTransform transform;
    const QPointF c = widgetPoint(m_geometry.center());
    transform.translate(c.x(), c.y());
    transform.scale(1, -1);
    transform.rotateRadians(m_geometry.tilt());
    QPainterPath path;
    path.addEllipse(rect);
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(transform.map(path));
    painter.restore();
}

void QXRadialGradientControlView::paintEvent(QPaintEvent*)
{
    if (waitForBeginning() || linesHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = m_geometry.innerBorderRect();
    drawOval(painter, inner, 1, QColor::fromRgbF(1, 1, 1, 0.42f));
    drawOval(painter, inner.adjusted(1, 1, -1, -1), 1, QColor::fromRgbF(0, 0, 0, 0.25f));
    const QRectF outer = m_geometry.outerBorderRect();
    drawOval(painter, outer, 1, Qt::white);
    drawOval(painter, outer.adjusted(1.5, 1.5, -1.5, -1.5), 2, QColor::fromRgbF(0, 0, 0, 0.25f));
    const auto drawPoint = [&](const QString& name, QPointF controlPoint) {
        const QPixmap image = qxmaskartwork::imageNamed(name);
        const QSizeF s = image.deviceIndependentSize();
        const QPointF p = widgetPoint(m_geometry.transform(controlPoint));
        painter.drawPixmap(QPointF(p.x() - s.width() / 2, p.y() - s.height() / 2), image);
    };
    const QString small = QStringLiteral("control_sm");
    drawPoint(small, m_geometry.outerTopControlPoint());
    drawPoint(small, m_geometry.outerBottomControlPoint());
    drawPoint(small, m_geometry.outerLeftControlPoint());
    drawPoint(small, m_geometry.outerRightControlPoint());
    drawPoint(QStringLiteral("control_center"), m_geometry.centerControlPoint());
}
