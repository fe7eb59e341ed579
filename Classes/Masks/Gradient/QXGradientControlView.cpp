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
    m_observers.clear();
    const auto add = [this](const QString& name, void (QXGradientControlView::*handler)(const QXNotification&)) {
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
    setGradientMode(false);
}

void QXGradientControlView::resetExceptMode()
{
    m_geometry.resetExceptMode();
    update();
}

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

void QXGradientControlView::setTilt(double tilt, bool)
{
    m_geometry.setTilt(tilt);
    update();
}

void QXGradientControlView::sendCallbackForLowRes(bool lowRes)
{
    if (m_callback)
        m_callback(m_gradientMode ? 1 : 0, lowRes, m_geometry.tilt(), m_geometry.relativeHeight(),
            m_geometry.relativeOrigin().x(), m_geometry.relativeOrigin().y());
}

void QXGradientControlView::updateStateForWidgetPoint(QPointF point)
{
    if (!window() || !userInteractionEnabled() || !isVisible())
        return;
    followPointer(point);
    m_geometry.updateStateForLocation(modelPoint(point), waitForBeginning());
    updateCursor(false);
}

void QXGradientControlView::updateCursor(bool pressed)
{
    using S = QXGradientControlGeometry;
    const QPointF global = QCursor::pos();
    const QPointF location = mapFromGlobal(global);
    QCursor cursor(Qt::ArrowCursor);
    if (rect().contains(location.toPoint()))
        switch (m_geometry.state()) {
        case S::Waiting:
            cursor = QCursor(pressed ? Qt::ClosedHandCursor : Qt::ArrowCursor);
            break;
        case S::Rotate: {
            const QPointF c = m_geometry.center();
            const QPointF p = modelPoint(location);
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
    // Only where our window is the one in front under the pointer.
    qxcursors::qxSetForView(cursor, this, global);
}

void QXGradientControlView::leftMouseDown(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    m_geometry.mouseDown(modelPoint(event->position()));
    updateCursor(true);
}

void QXGradientControlView::leftMouseDragged(QMouseEvent* event)
{
    if (!userInteractionEnabled())
        return;
    if (m_geometry.mouseDragged(modelPoint(event->position()))) {
        update();
        sendCallbackForLowRes(true);
    }
    updateCursor(true);
}

void QXGradientControlView::leftMouseUp(QMouseEvent*)
{
    if (!userInteractionEnabled())
        return;
    if (m_geometry.mouseUp())
        sendCallbackForLowRes(false);
    updateCursor(false);
}

void QXGradientControlView::keyStepDone()
{
    update();
    sendCallbackForLowRes(false);
}

void QXGradientControlView::changeSizeNotification(const QXNotification& n)
{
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
    m_geometry.setSize(QSizeF(size()));
    QXMaskControlView::resizeEvent(event);
}

void QXGradientControlView::drawTripleLine(QPainter& painter, double offset) const
{
    const auto stroke = [&](double shift, const QColor& color) {
        const auto line = m_geometry.lineAtOffset(offset + shift);
        painter.setPen(QPen(color, 1));
        painter.drawLine(widgetPoint(line.from), widgetPoint(line.to));
    };
    stroke(0, Qt::white);
    stroke(-1, QColor(0, 0, 0, 51));
    stroke(1, QColor(0, 0, 0, 51));
}

void QXGradientControlView::paintEvent(QPaintEvent*)
{
    if (waitForBeginning() || linesHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = m_geometry.relativeHeight() * height();
    drawTripleLine(painter, 0);
    drawTripleLine(painter, h);
    drawTripleLine(painter, -h);
    const QPixmap thumb = qxmaskartwork::imageNamed(QStringLiteral("move_thumb"));
    const QSizeF thumbSize = thumb.deviceIndependentSize();
    const QPointF c = widgetPoint(m_geometry.center());
    painter.drawPixmap(QPointF(std::floor(c.x() - thumbSize.width() / 2), std::floor(c.y() - thumbSize.height() / 2)), thumb);
}
