#pragma once

#include <QColor>
#include <QWidget>

// A panel behind floating controls. The desktop has no behind-window blur, so
// "blur" is a translucent dark fill where translucency is allowed and an
// opaque one otherwise; corners in `roundedCorners` (bit 0 top left, 1 top
// right, 2 bottom left, 3 bottom right) are rounded, and a border colour adds
// a hairline above the fill.
class QXBlurView : public QWidget {
public:
    enum Corner : quint32 { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };

    explicit QXBlurView(QWidget* parent = nullptr);

    bool blurEnabled() const { return m_blur; }
    void setBlurEnabled(bool on);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; } // stored for callers only
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    quint32 roundedCorners() const { return m_corners; }
    void setRoundedCorners(quint32 corners);
    bool drawsTranslucentFill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_blur = false;
    QColor m_backgroundColor;
    double m_cornerRadius = 0;
    QColor m_borderColor;
    double m_borderWidth = 1;
    quint32 m_corners = AllCorners;
};
