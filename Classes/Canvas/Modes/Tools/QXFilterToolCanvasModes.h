#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

// The filter modes whose canvas part is the image view's mode and the active layer's news:
// the vignette's centre click (1001), the pipette's lens (1006), the lens-correction and
// transform filters' grid (1007, 1008).
class QXVignetteCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    // A click places the vignette's centre.
    bool smartZoomsOnClick() const override { return false; }
};

class QXPipetteCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    // The lens goes where the picture went.
    void followRegion(quint64 mode) override;
};

class QXLensFilterCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
};
