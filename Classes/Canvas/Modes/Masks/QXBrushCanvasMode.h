#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

// The brush mask mode (1): strokes on the edited layer's mask (the active layer when none is
// edited), its brush controller made on entry; leaving ends the drawing and reports whether a
// stroke was applied or cancelled. The strokes themselves are the canvas's drawing.
class QXBrushCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    bool hasBrushMenu() const override { return true; }
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    bool drawsOnImageView() const override { return true; }
    double brushRadius() const override;
    double cursorSoftness() const override;
    // Drawing shows no progress over the stroke.
    bool showsProgress() const override { return false; }
    bool usesMaskBrushController() const override { return true; }
    bool leavesWhenEditedLayerGoes() const override { return true; }
};
