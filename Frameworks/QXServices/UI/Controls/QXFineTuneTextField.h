#pragma once

#include <QLabel>

#include <functional>

// A value text that is dragged sideways to nudge its value: every `stepWidth`
// points of horizontal drag call the handler once with +1 or -1 (Shift: ±10).
class QXFineTuneTextField : public QLabel {
public:
    explicit QXFineTuneTextField(QWidget* parent = nullptr);

    void setChangeHandler(std::function<void(qint64 delta)> handler) { m_handler = std::move(handler); }
    void setStepWidth(int points) { m_stepWidth = std::max(1, points); }
    int stepWidth() const { return m_stepWidth; }
    // Instead of whole steps: every point of drag calls the handler with `perPoint` (Shift: ten times
    // as much), for values that want a finer pace than a step.
    void setValueChangeHandler(std::function<void(double delta)> handler, double perPoint)
    {
        m_valueHandler = std::move(handler);
        m_perPoint = perPoint;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(qint64)> m_handler;
    std::function<void(double)> m_valueHandler;
    double m_perPoint = 1;
    int m_stepWidth = 4;
    bool m_dragging = false;
    double m_anchorX = 0;
};
