#pragma once

#include <QColor>
#include <QWidget>

// The run's progress bar: a track with rounded ends, filled from the left.
class QXZevraneBatchProgressIndicator : public QWidget {
public:
    explicit QXZevraneBatchProgressIndicator(QWidget* parent = nullptr);

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    double currentValue() const { return m_current; }
    void setMinValue(double value);
    void setMaxValue(double value);
    void setCurrentValue(double value);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    QColor progressColor() const { return m_track; }
    void setProgressColor(const QColor& color);
    // The filled width for the current values; 0 for an empty range.
    double filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_min = 0, m_max = 0, m_current = 0;
    QColor m_fill, m_track;
};
