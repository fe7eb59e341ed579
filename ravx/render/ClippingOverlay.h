#pragma once

#include "ravx/core/ImageData.h"

namespace ravx::render {

// The clipping displays over a result, judged on its channels as an 8-bit display shows
// them: a channel clips at white when it encodes to the top code (linear 0.99554, sRGB
// 254.5 / 255) and at black when it encodes to code 0 (linear 0.000152, sRGB 0.5 / 255).
// So float rounding of a pure white still counts as clipped and a deep shadow that still
// shows does not.
struct ClippingOverlay {
    static constexpr float kWhiteClip = 0.99554f;
    static constexpr float kBlackClip = 0.000152f;

    // Point overlays of the black and white sliders.
    enum PointType : int { None = 0, BlackPoint = 1, WhitePoint = 2 };

    bool hotPixels = false;  // clipped highlights in red
    bool coldPixels = false; // clipped shadows in blue
    int pointType = None;

    bool isActive() const { return hotPixels || coldPixels || pointType == BlackPoint || pointType == WhitePoint; }

    PixelRGB<float> apply(PixelRGB<float> p) const
    {
        const bool whiteR = p.r >= kWhiteClip, whiteG = p.g >= kWhiteClip, whiteB = p.b >= kWhiteClip;
        const bool blackR = p.r <= kBlackClip, blackG = p.g <= kBlackClip, blackB = p.b <= kBlackClip;
        // Black point: white where nothing clips; a clipped channel shows as its absence, so
        // a pixel black in every channel is black and one black in blue only is yellow.
        if (pointType == BlackPoint)
            p = { blackR ? 0.0f : 1.0f, blackG ? 0.0f : 1.0f, blackB ? 0.0f : 1.0f };
        // White point: black where nothing clips; the clipped channels light up.
        else if (pointType == WhitePoint)
            p = { whiteR ? 1.0f : 0.0f, whiteG ? 1.0f : 0.0f, whiteB ? 1.0f : 0.0f };
        else {
            // Any channel at white loses the colour; shadows are lost when every channel is black.
            if (hotPixels && (whiteR || whiteG || whiteB))
                return { 1, 0, 0 };
            if (coldPixels && blackR && blackG && blackB)
                return { 0, 0, 1 };
        }
        return p;
    }
};

} // namespace ravx::render
