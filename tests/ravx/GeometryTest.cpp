#include <gtest/gtest.h>

#include "ravx/core/Geometry.h"

using namespace ravx;

TEST(Geometry, FloatEqualityAdmitsOnlyIdenticalValues)
{
    struct Case { float a, b; bool equal; };
    const Case cases[] = {
        { 0.0f, 0.0f, true }, { 1.0f, 1.0f, true }, { 0.0f, 1e-30f, false },
        { 1.0f, 1.0000001f, false }, { -2.5f, -2.5f, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(Geometry, AffineAppendAndInverseRoundTrip)
{
    AffineTransform t;
    t.m11 = 2; t.m22 = 3; t.tX = 5; t.tY = -1;
    AffineTransform u = t;
    u.append(t.inverted());
    const auto p = u.apply({ 7, 11 });
    EXPECT_NEAR(p.x, 7, 1e-4);
    EXPECT_NEAR(p.y, 11, 1e-4);
}

TEST(Geometry, NoCropIsItsOwnValueAndKeepsRegions)
{
    EXPECT_TRUE(CropDescriptionNone == CropDescription {});
    const _Rect<float> r { 1, 2, 3, 4 };
    EXPECT_EQ(CropDescriptionNone.roiForWorkingRoi(r), r);
}
