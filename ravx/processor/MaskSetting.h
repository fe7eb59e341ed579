#pragma once

namespace ravx {

// Density (0..100: how strongly the mask holds the layer back) and feather (0..100: blur
// of the mask edge, 100 = a tenth of the canvas's short side), in this order.
struct MaskSetting {
    float density = 100.0f;
    float feather = 0.0f;
    bool operator==(const MaskSetting&) const = default;
};

} // namespace ravx
