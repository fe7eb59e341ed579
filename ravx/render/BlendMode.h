#pragma once

namespace ravx {

// Blend modes by engine number (the layer menu's identifiers map onto these).
enum BlendModeType : int {
    BlendModeNormal = 0,
    BlendModeMultiply = 1,
    BlendModeColorBurn = 2,
    BlendModeScreen = 3,
    BlendModeOverlay = 4,
    BlendModeSoftLight = 5,
    BlendModeDarken = 6,
    BlendModeHardLight = 7,
    BlendModeLighten = 8,
    BlendModeDifference = 9,
    BlendModeSubtract = 10,
    BlendModeLuminosity = 11,
    BlendModeHue = 12,
    BlendModeColor = 13,
};
inline constexpr int BlendModeCount = 14;

namespace render {

// Rows of one composite: base (the image below), top (the layer's pixels), and the
// per-pixel weight (opacity × mask × coverage; null means `opacity` everywhere).
struct BlendRow {
    const float* base[3];
    const float* top[3];
    const float* weight;
    float opacity;
    float* out[3];
    int n;
};

// out = base + (B(base, top) − base) × weight, with B the mode's formula (separable
// modes per channel; Luminosity, Hue and Color through luminance and saturation).
void blendRow(BlendModeType mode, const BlendRow& row);

// One pixel of the same composite, for reference and for scattered use.
void blendPixel(BlendModeType mode, const float base[3], const float top[3], float weight, float out[3]);

} // namespace render
} // namespace ravx
