#pragma once

#include "Frameworks/QXServices/UI/Controls/QXSMouseEventTrackingView.h"

// Told of the presses and drags a tracking view sees (the compare container for its line).
class QXSMouseEventTrackingViewDelegate {
public:
    virtual ~QXSMouseEventTrackingViewDelegate() = default;
    // `clickCount` 2 for the second press of a double click.
    virtual void mouseDown(QMouseEvent* event, int clickCount, QWidget* trackingView) = 0;
    virtual void mouseDragged(QMouseEvent* event, QWidget* trackingView) = 0;
};

// The before/after split line: an orange stripe with black edges, the whole width or
// `lineWidth` wide in the middle, under the left-right resize cursor.
class QXSSplitLineView : public QXSMouseEventTrackingView {
public:
    static inline const QColor kLineColor = QColor::fromRgbF(0.9922f, 0.7216f, 0.2549f, 1.0f);

    explicit QXSSplitLineView(QWidget* parent = nullptr);

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    void setDelegate(QXSMouseEventTrackingViewDelegate* delegate) { m_delegate = delegate; }
    // The stripe painted, in the view's coordinates.
    QRectF stripeRect() const;

protected:
    void leftMouseDown(QMouseEvent* event) override;
    void leftMouseDragged(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QXSMouseEventTrackingViewDelegate* m_delegate = nullptr;
    double m_lineWidth = 0;
};
