#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QTransform>

// A widget faded by an opacity as the painter's opacity effect fades it, from one picture of the
// widget taken when the fade begins: that effect draws the widget again for every new opacity,
// and again whenever anything beneath it repaints. The widget must not change while it fades
// (a new picture is taken only when it moves or is resized).
class QXFadingPictureEffect : public QGraphicsEffect {
public:
    explicit QXFadingPictureEffect(QWidget* widget);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> m_widget;
    double m_opacity = 1.0;
    QPixmap m_picture;
    QPoint m_offset;
    QTransform m_pictureWorld;
    QSize m_pictureSize;
};
