#pragma once

#include <QWidget>

// The brush panel's root view: when the pointer leaves it, the canvas is asked to set the
// tool's cursor again.
class QXBrushControlView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void leaveEvent(QEvent* event) override;
};
