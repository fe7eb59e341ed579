/*
 * Checks ImageTransformSettings by value: how a canvas point maps back to image coordinates in two
 * transform modes, and which fields take part in comparing two settings.
 */
#include <gtest/gtest.h>

#include "ravx/core/Settings.h"

using namespace ravx;

TEST(Settings, CanvasPointsGoBackThroughTheLayerTransformOnly)
{
    ImageTransformSettings s;
    s.transform.m11 = 2;
    s.transform.m22 = 2;
    s.transform.tX = 10;
    s.crop.rect = { 5, 5, 50, 50 };
    // Mode 0: the texture is the canvas.
    EXPECT_EQ(s.transformPointToImageCoordinateSystem({ 30, 40 }), (_Point<float> { 30, 40 }));
    s.transformMode = 1;
    // Inverts scale and offset: x = (30 - 10) / 2 = 10 and y = 40 / 2 = 20. The crop's origin of
    // 5, 5 must not shift either result.
    const auto p = s.transformPointToImageCoordinateSystem({ 30, 40 });
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 20, 1e-5);
}

TEST(Settings, EqualityCoversTheCanvasNotTheView)
{
    ImageTransformSettings a, b;
    EXPECT_EQ(a, b);
    b.roi = { 10, 10, 100, 100 };
    b.outputSize = { 50, 50 };
    EXPECT_EQ(a, b); // a pan, zoom or new output size keeps whole-canvas renditions
    struct Change { const char* what; void (*apply)(ImageTransformSettings&); };
    // The 1e-30f entries compare unequal only if those fields are matched exactly, without a
    // tolerance.
    const Change changes[] = {
        { "canvas", [](ImageTransformSettings& s) { s.canvasSize = { 1, 1 }; } },
        { "mode", [](ImageTransformSettings& s) { s.transformMode = 1; } },
        { "transform", [](ImageTransformSettings& s) { s.transform.tX = 1e-30f; } },
        { "crop angle", [](ImageTransformSettings& s) { s.crop.angle = 1e-30f; } },
        { "orientation", [](ImageTransformSettings& s) { s.orientation = 6; } },
    };
    for (const auto& c : changes) {
        // A new copy each time, so one field alone must break equality.
        ImageTransformSettings changed = a;
        c.apply(changed);
        EXPECT_NE(a, changed) << c.what;
    }
}
