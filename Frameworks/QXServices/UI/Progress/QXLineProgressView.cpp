/*
 * Paints a rounded track, the filled part over it, and a flare that glides across the host
 * rectangle computed from the progress. A changed progress recomputes that host, stops the flare
 * and starts it again after a single-shot delay, while forcing the flare skips the delay. The
 * position animation writes the flare's place and asks for the repaint; the optional opacity
 * animation just stores its value for the next paint. Drawing clamps the progress, the host does
 * not.
 */
#include "Frameworks/QXServices/UI/Progress/QXLineProgressView.h"

#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QXLineProgressView::QXLineProgressView(QWidget* parent)
    : QWidget(parent)
    , m_color(qxColorWithHEXString(QStringLiteral("#fdb841")))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_delayedStart.setSingleShot(true);
    QObject::connect(&m_delayedStart, &QTimer::timeout, this, [this] { startHangAnimation(); });
    m_flareAnimation.setDuration(kFlareDurationMs);
    QObject::connect(
        &m_flareAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_flareX = value.toDouble();
            update();
        });
    QObject::connect(&m_flareAnimation, &QVariantAnimation::finished, this, [this] {
        // A continual pass ended: go again unless asked to stop.
        if (!m_continual)
            return;
        if (m_shouldBeStopped) {
            m_shouldBeStopped = false;
            return;
        }
        startHangAnimation();
    });
    // Opacity rises from 0 to 1 in 500 ms and falls back in the next 500, so one 2000 ms pass of
    // the flare pulses twice.
    m_opacityAnimation.setDuration(1000);
    m_opacityAnimation.setStartValue(0.0);
    m_opacityAnimation.setKeyValueAt(0.5, 1.0);
    m_opacityAnimation.setEndValue(0.0);
    m_opacityAnimation.setLoopCount(-1);
    // No update() here: the position animation runs at the same time and already repaints.
    QObject::connect(&m_opacityAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { m_flareOpacity = value.toDouble(); });
}

void QXLineProgressView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void QXLineProgressView::setProgress(double progress)
{
    // The passed value is ignored in continual mode, and the running pass is not disturbed.
    if (m_continual) {
        m_progress = 1.0;
        return;
    }
    // A repeated value must not restart the delay. Each new value does, so the flare appears once
    // progress has stood still for kRestartDelayMs.
    if (progress == m_progress && !std::isnan(progress))
        return;
    m_progress = progress;
    updateHangAnimationLayerAfterDelay(kRestartDelayMs);
    update();
}

double QXLineProgressView::filledWidth() const
{
    // NaN is tested first because std::clamp would let it through. At width 240, 0.5 gives 120 and
    // 1.5 gives 240.
    const double p = std::isnan(m_progress) ? 0.0 : std::clamp(m_progress, 0.0, 1.0);
    return width() * p;
}

void QXLineProgressView::stopHangAnimation()
{
    m_flareAnimation.stop();
    m_opacityAnimation.stop();
    m_delayedStart.stop();
    m_flareVisible = false;
    update();
}

void QXLineProgressView::updateHangAnimationLayerAfterDelay(int delayMs)
{
    // The flare runs over the filled part; the width is not clamped here.
    const double p = std::isnan(m_progress) ? 0.0 : m_progress;
    m_host = QRectF(0, 0, width() * p, height());
    // This has to come before the timer is started, since stopping also cancels a pending start.
    stopHangAnimation();
    if (delayMs == 0)
        startHangAnimation();
    else
        m_delayedStart.start(delayMs);
}

QPixmap QXLineProgressView::flareImage()
{
    if (!m_flare.isNull())
        return m_flare;
    // A soft bright spot, drawn once (an image of that name in the resources would replace it).
    QPixmap flare(QSize(60, 10) * 2);
    // 120 by 20 device pixels at ratio 2, so the painter below works in 60 by 10 logical units.
    flare.setDevicePixelRatio(2);
    flare.fill(Qt::transparent);
    QPainter painter(&flare);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(30, 5), 30);
    glow.setColorAt(0, QColor(255, 250, 235, 255));
    glow.setColorAt(0.25, QColor(255, 226, 160, 200));
    glow.setColorAt(1, QColor(255, 200, 100, 0));
    painter.scale(1, 10.0 / 60.0);
    painter.fillRect(QRectF(0, 0, 60, 60), glow);
    painter.end();
    m_flare = flare;
    return m_flare;
}

void QXLineProgressView::startHangAnimation()
{
    const double flareWidth = flareImage().deviceIndependentSize().width();
    m_flareVisible = true;
    m_flareAnimation.stop();
    m_flareAnimation.setStartValue(-0.5 * flareWidth);
    // Positions are those of the flare's centre. With a 60 wide flare and a 120 wide host at left
    // 0 it runs from -30 to 150, entering and leaving completely hidden by the clip.
    m_flareAnimation.setEndValue(m_host.left() + m_host.width() + 0.5 * flareWidth);
    // A single loop ends by itself, and the finished handler then starts the next pass with the
    // host as it is by then.
    m_flareAnimation.setLoopCount(m_continual ? 1 : -1);
    m_flareAnimation.start();
    if (m_animateOpacity)
        m_opacityAnimation.start();
    else
        m_flareOpacity = 1;
}

void QXLineProgressView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The flare host keeps its size, centred in the new bounds.
    const QSizeF size = m_host.size();
    m_host = QRectF(std::round((width() - size.width()) / 2), std::round((height() - size.height()) / 2),
        size.width(), size.height());
}

void QXLineProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(track, m_backgroundColor);
    const double filled = filledWidth();
    if (filled > 0) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 0, filled, height()), 2, 2);
        painter.fillPath(bar, m_color);
    }
    if (m_flareVisible && m_host.width() > 0) {
        const QPixmap flare = flareImage();
        const QSizeF size = flare.deviceIndependentSize();
        // Cuts the flare at the host's left and right ends; the added height keeps a flare taller
        // than the line from being cut by this clip.
        painter.setClipRect(m_host.adjusted(0, -size.height(), 0, size.height()));
        painter.setOpacity(m_flareOpacity);
        painter.drawPixmap(QRectF(QPointF(m_host.left() + m_flareX - size.width() / 2,
                                      m_host.center().y() - size.height() / 2),
                               size),
            flare, QRectF(flare.rect()));
    }
}
