#include <gtest/gtest.h>

#include "ravx/core/Geometry.h"
#include "ravx/render/Sampler.h"

#include <cmath>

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

TEST(Geometry, CropTransformMapsCanvasIntoTheUprightCrop)
{
    CropDescription crop;
    crop.rect = { 100, 50, 200, 100 };
    auto p = crop.getAffineTransform().apply({ 100, 50 });
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_EQ(crop.roiForWorkingRoi({ 100, 50, 200, 100 }), (_Rect<float> { 0, 0, 200, 100 }));

    // A quarter turn about the crop centre: the centre stays at the crop's centre and the
    // frame's top-left corner (turned clockwise on screen) is the cropped origin.
    crop.angle = float(std::acos(0.0));
    p = crop.getAffineTransform().apply({ 200, 100 });
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 50, 1e-3);
    // Canvas point (250, 0) is 50 right and 100 up of the centre: after turning back by a quarter
    // it lies 100 left and 50 up, i.e. the cropped origin.
    p = crop.getAffineTransform().apply({ 250, 0 });
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);
    EXPECT_TRUE(CropDescriptionNone.getAffineTransform().isIdentity());
}

TEST(Geometry, RectIntersectionAndUnion)
{
    const _Rect<int> a { 0, 0, 10, 10 }, b { 5, 5, 10, 10 }, far { 20, 20, 1, 1 };
    EXPECT_EQ(a.intersected(b), (_Rect<int> { 5, 5, 5, 5 }));
    EXPECT_EQ(a.intersected(far), RectZero);
    EXPECT_EQ(a.united(b), (_Rect<int> { 0, 0, 15, 15 }));
    EXPECT_EQ(RectZero.united(b), b);
    EXPECT_TRUE(a.contains({ 1, 1, 9, 9 }));
    EXPECT_FALSE(a.contains(b));
}

TEST(Geometry, RenderMappingPlacesTheCropOnTheCanvas)
{
    // The renderer's domain → canvas mapping must agree with the crop transform's direction:
    // the cropped origin is the crop rectangle's corner on the canvas.
    CropDescription crop;
    crop.rect = { 100, 50, 200, 100 };
    const auto m = render::makeMapping({ 0, 0, 200, 100 }, { 200, 100 }, { 400, 300 }, crop);
    const auto p = m.canvasPoint(0, 0);
    EXPECT_NEAR(p.x, 100.5f, 1e-3);
    EXPECT_NEAR(p.y, 50.5f, 1e-3);
}
