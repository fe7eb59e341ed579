#pragma once

#include "Classes/Canvas/Modes/QXCanvasMode.h"

// Dodge and burn (1003): strokes on the tool's own layer, made ready (without a history step)
// on entry; the filter catalogue closes. The strokes themselves are the canvas's drawing.
class QXDodgeBurnCanvasMode : public QXCanvasMode {
public:
    using QXCanvasMode::QXCanvasMode;
    void preEnter(quint64 mode, std::unique_ptr<QXTransitHold> hold) override;
    void preEscape(quint64 mode, std::shared_ptr<QXTransitHold> hold) override;
    bool drawsOnImageView() const override { return true; }
    double brushRadius() const override;
    // The strokes go to the tool's own layer, with no mask preview.
    bool drawStroke(const QPointF& point, double scale, qint64 drawingState) override;
    bool showsMaskPreviewWhileDrawing() const override { return false; }
};
