#pragma once

#include "Classes/Masks/Gradient/QXGradientControlView.h"

// The tuning control's gradient view: it shows the filter's band at once, so it goes to its drag
// state whenever it is put into a view or shown, never waiting for a first drag to draw one.
class QXAdjustableGradientControlView : public QXGradientControlView {
public:
    explicit QXAdjustableGradientControlView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
