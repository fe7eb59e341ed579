#pragma once

#include <QPainter>
#include <QWidget>

// A table row whose selection is a soft vertical gradient of warm greys.
class QXZevTableRowView : public QWidget {
public:
    explicit QXZevTableRowView(QWidget* parent = nullptr)
        : QWidget(parent)
    { }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        QLinearGradient gradient(0, height(), 0, 0); // upwards, as the angle of 90 degrees
        gradient.setColorAt(0.1, QColor::fromRgbF(0.75f, 0.75f, 0.7f));
        gradient.setColorAt(0.9, QColor::fromRgbF(0.64f, 0.64f, 0.59f));
        painter.fillRect(rect(), gradient);
    }

private:
    bool m_selected = false;
};
