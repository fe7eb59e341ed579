#pragma once

#include "Classes/Masks/Gradient/QXGradientControlView.h"

#include <QPixmap>

// The canvas's gradient-mask control in the graduated style: two band lines and a centre line
// cut around the centre mark, each a dark halo under a thin white line.
class QXGraduatedNDControlView : public QXGradientControlView {
public:
    explicit QXGraduatedNDControlView(QWidget* parent = nullptr);
    ~QXGraduatedNDControlView() override;

    // The inherited set-up, then this control's own pointer monitor; runs once.
    void commonInit();
    quint64 eventMonitor() const { return m_eventMonitor; }

    double shift() const { return m_shift; }
    // A new shift puts the centre at (0.5, 1 − shift).
    void setShift(double shift);
    using QXGradientControlView::setTilt;
    void setTilt(double tilt, bool needUpdateRelativeOrigin) override;

    // Kept for an angle display this view does not draw.
    bool angleOnlyAboveZero() const { return m_angleOnlyAboveZero; }
    void setAngleOnlyAboveZero(bool above) { m_angleOnlyAboveZero = above; }

    const QPixmap& centerControlImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_shift = 0;
    bool m_angleOnlyAboveZero = true;
    quint64 m_eventMonitor = 0;
    QPixmap m_centerControlImage;
};
