#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

// Crop mode (7): no compare, no edited layer, the crop settings following the overlay; the image
// view enters its crop display once the picture without the crop has arrived, and the step
// waits for it. Leaving puts the settings' description back into the overlay.
class QXCropCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;

    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    void reset() override;
};
