#pragma once

#include <QColor>
#include <QWidget>

// A vertical two-colour swatch: the top colour at the top, grey for a missing colour,
// inside a border.
class GradientView : public QWidget {
public:
    explicit GradientView(QWidget* parent = nullptr)
        : QWidget(parent)
    { }

    QColor topColor() const { return m_topColor; }
    void setTopColor(const QColor& color);
    QColor bottomColor() const { return m_bottomColor; }
    void setBottomColor(const QColor& color);
    double borderWidth = 1;
    double cornerRadius = 3;
    QColor borderColor = QColor(0x14, 0x14, 0x14);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_topColor, m_bottomColor;
};
