/*
 * Fades a widget by drawing a cached picture of it at the current opacity. A change of opacity
 * only asks for a repaint; draw() decides whether the picture can be used again.
 */
#include "Classes/Canvas/Preview/QXFadingPictureEffect.h"

#include <QPainter>
#include <QWidget>

QXFadingPictureEffect::QXFadingPictureEffect(QWidget* widget)
    : QGraphicsEffect(widget)
    , m_widget(widget)
{
}

void QXFadingPictureEffect::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void QXFadingPictureEffect::draw(QPainter* painter)
{
    // The opacity effect's own rules: nothing when transparent, the widget itself when opaque.
    if (qFuzzyIsNull(m_opacity))
        return;
    if (qFuzzyIsNull(m_opacity - 1)) {
        drawSource(painter);
        return;
    }
    const QSize size = m_widget ? m_widget->size() : QSize();
    // The picture is in device pixels, so it is valid only for the transform and widget size it
    // was taken at.
    if (m_picture.isNull() || painter->worldTransform() != m_pictureWorld || size != m_pictureSize) {
        m_picture = sourcePixmap(Qt::DeviceCoordinates, &m_offset, QGraphicsEffect::NoPad);
        m_pictureWorld = painter->worldTransform();
        m_pictureSize = size;
    }
    if (m_picture.isNull())
        return;
    painter->save();
    painter->setOpacity(m_opacity);
    // Picture and offset are already in device coordinates; the world transform would apply twice.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(m_offset, m_picture);
    painter->restore();
}
