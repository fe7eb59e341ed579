#pragma once

namespace ravx {

// One brush dab: radius as a fraction of the canvas's shorter side, opacity and
// softness 0..1 (softness 0 a hard edge, 1 a falloff from the centre), in this order.
struct BrushSetting {
    float radius = 0.05f;
    float opacity = 1.0f;
    float softness = 0.5f;
};

} // namespace ravx
