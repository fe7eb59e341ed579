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
    const auto p = s.transformPointToImageCoordinateSystem({ 30, 40 });
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 20, 1e-5);
}

TEST(Settings, EqualityUsesTheFloatRuleAndEveryField)
{
    ImageTransformSettings a, b;
    EXPECT_EQ(a, b);
    b.roi.x = 1e-30f;
    EXPECT_NE(a, b);
    b = a;
    b.orientation = 6;
    EXPECT_NE(a, b);
}
