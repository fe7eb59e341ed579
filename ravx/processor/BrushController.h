#pragma once

#include "ravx/processor/BaseBrushController.h"
#include "ravx/processor/BaseLayer.h"
#include "ravx/processor/StrokeSnapshot.h"

#include <memory>

namespace ravx {

// Paints a layer's mask: dabs of a stroke (a stroke covers each pixel once, at the
// highest opacity any of its dabs gave it), linear and radial gradients, clear, fill and
// invert, density and feather. Every change keeps the layer's working mask, mask preview
// and their update rectangles in step. Used on the layer's processor queue.
class BrushController : public BaseBrushController {
public:
    // `createMaskWhenMissing`: the first dab gives a layer without a mask an empty one.
    BrushController(std::shared_ptr<BaseLayer> layer, const _Size<int>& canvasSize, bool createMaskWhenMissing = false);

    void beginStroke() override;
    void endStroke() override;
    bool cancelStroke() override;
    bool paint(const _Point<float>& relativePoint, const BrushSetting& setting) override;

    // Linear gradient across the line through `point` (relative, rows down) at −`rotation`
    // radians on the upright image, rising from 0 to 1 towards (sin, cos) of it; `blend` is
    // the distance from that line to either edge of the transition, as a fraction of the
    // canvas height. Within a stroke each call replaces the previous gradient. `subtract`
    // takes the gradient out of the mask instead of adding it. `applyToPreview`: a drag step,
    // kept as a live shape (LayerMask) that previews draw at their own size.
    void appendGradient(float blend, const _Point<float>& point, float rotation, bool applyToPreview, bool subtract);
    // Radial gradient: 1 inside the inner ellipse, 0 outside the outer (x radii as fractions
    // of the shorter side, y radius = x radius × aspectRatio), turned counter-clockwise by
    // `rotation` radians on the upright image.
    void appendRadialGradient(const _Point<float>& point, float rotation, float innerRadius, float outerRadius,
                              float aspectRatio, bool invert, bool applyToPreview);

    void clear();
    void setFill();
    void invert();
    void setMaskSetting(const MaskSetting& setting);
    void forceDensityFeatherApplying();

    const std::shared_ptr<BaseLayer>& layer() const { return m_layer; }

private:
    LayerMask* ensureMask(bool create);
    void drawShape(const MaskShape& shape, bool live);

    std::shared_ptr<BaseLayer> m_layer;
    bool m_createMask = false;
    bool m_inStroke = false;
    StrokeSnapshot<float> m_snapshot; // what the stroke's dabs painted over
    _Rect<int> m_strokeRect {};
};

} // namespace ravx
