#pragma once

#include <QLineF>
#include <QList>
#include <QWidget>

// The composition grid over the canvas: lines every 40 points, one through the centre.
class QXGridView : public QWidget {
public:
    static constexpr double kStep = 40;

    explicit QXGridView(QWidget* parent = nullptr);
    bool isVisibleBeforeZoom() const { return m_visibleBeforeZoom; }
    void setIsVisibleBeforeZoom(bool visible) { m_visibleBeforeZoom = visible; }
    // The lines a drawing of `bounds` strokes (some may lie outside it).
    static QList<QLineF> horizontalLines(const QRectF& bounds, double step = kStep);
    static QList<QLineF> verticalLines(const QRectF& bounds, double step = kStep);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_visibleBeforeZoom = false;
};
