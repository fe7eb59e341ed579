#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/BrushController.h"
#include "ravx/processor/ImageProcessor.h"
#include "ravx/processor/MaskShape.h"

#include <cmath>
#include <functional>

using namespace ravx;

namespace {

constexpr auto effect = ravxtest::effectWithFirstValue;

// A 600 × 400 picture whose filters (sublayers) brighten it under an empty mask and, when
// asked, sharpen it above that; or the same as layers of their own over the picture, with a
// dehaze (statistics of the whole picture below it) on top when asked.
struct Stack {
    ImageProcessor processor;
    std::shared_ptr<AdjustmentLayer> masked = std::make_shared<AdjustmentLayer>();
    std::shared_ptr<AdjustmentLayer> above = std::make_shared<AdjustmentLayer>();
    BrushController brush;
    explicit Stack(bool filters, bool sharpenAbove = true, bool dehazeAbove = false)
        : brush(masked, { 600, 400 })
    {
        processor.addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(600, 400)));
        masked->setLevel(filters ? 1 : 0);
        masked->addEffect(effect("RAVXDevelopCommonEffectID", 1.5f));
        processor.addLayer(masked);
        masked->createMaskWithSize({ 600, 400 }, 0.0f);
        above->setLevel(filters ? 1 : 0);
        if (sharpenAbove)
            above->addEffect(effect("RAVXSharpenEffect", 100));
        if (dehazeAbove)
            above->addEffect(effect("RAVXDehazeEffect", 60));
        if (sharpenAbove || dehazeAbove)
            processor.addLayer(above);
        brush.beginStroke();
    }
};

// The canvas's preview: a region at about a third of the canvas, where drag steps stay shapes.
ImageProcessorSettings preview()
{
    ImageProcessorSettings s;
    s.roi = { 30, 20, 540, 360 };
    s.fitSize = { 180, 120 };
    return s;
}

// What a render of the same state from nothing gives.
std::shared_ptr<RGBImageData> fresh(const ImageProcessor& processor)
{
    ImageProcessor copy(processor);
    ImageProcessorSettings s = preview();
    s.useCache = false;
    return ravxtest::render(copy, s);
}

// The thumbnail of that render.
std::shared_ptr<const RGBImageData> freshThumbnail(const ImageProcessor& processor)
{
    ImageProcessor copy(processor);
    ImageProcessorSettings s = preview();
    s.useCache = false;
    return copy.startProcessing(s) ? copy.getLastResultThumbnail() : nullptr;
}

bool whole(const _Rect<int>& r) { return r == _Rect<int> { 0, 0, 180, 120 }; }

void linear(BrushController& b, float y) { b.appendGradient(0.05f, { 0.5f, y }, 0.3f, true, false); }
void radial(BrushController& b, float r) { b.appendRadialGradient({ 0.45f, 0.5f }, 0.4f, r * 0.5f, r, 1.3f, false, true); }
void inverted(BrushController& b, float r) { b.appendRadialGradient({ 0.6f, 0.4f }, -0.2f, r * 0.3f, r, 0.8f, true, true); }

} // namespace

// A drag step of a gradient or radial mask renders only where the mask changed, spread by the
// filters above it, over the last result, and gives the picture (and the thumbnail, asked after
// every step or only after some) a whole render gives.
TEST(MaskChangeReuse, ADragStepRendersOnlyWhatItReachesAndEqualsAWholeRender)
{
    struct Case {
        const char* name;
        bool filters, sharpenAbove;
        std::function<void(BrushController&, float)> draw;
        float first, second;
    };
    const Case cases[] = {
        { "gradient", true, true, linear, 0.4f, 0.42f },
        { "radial", true, true, radial, 0.2f, 0.22f },
        { "radial inverted", true, true, inverted, 0.25f, 0.23f },
        { "nothing above the masked filter", true, false, linear, 0.6f, 0.58f },
        { "layers of their own", false, true, radial, 0.15f, 0.17f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stack stack(c.filters, c.sharpenAbove);
        ASSERT_TRUE(stack.processor.startProcessing(preview()));
        ASSERT_TRUE(stack.processor.getLastResultThumbnail());
        c.draw(stack.brush, c.first);
        ASSERT_TRUE(stack.processor.startProcessing(preview()));
        const float delta = c.second - c.first;
        int index = 0;
        for (float step : { c.second, c.second + delta, c.second + 2 * delta, c.second + 3 * delta }) {
            c.draw(stack.brush, step);
            ASSERT_TRUE(stack.processor.startProcessing(preview()));
            const _Rect<int> rendered = stack.processor.lastRenderedRect();
            EXPECT_FALSE(rendered.isEmpty());
            EXPECT_LT(rendered.width * rendered.height, 180 * 120 * 3 / 4);
            const auto expected = fresh(stack.processor);
            ASSERT_TRUE(expected);
            EXPECT_EQ(ravxtest::maxDifference(*stack.processor.getLastResult(), *expected), 0.0f);
            // The thumbnail skipped on the second step: the third's covers both steps' changes.
            if (index++ == 1)
                continue;
            const auto thumbnail = stack.processor.getLastResultThumbnail();
            const auto expectedThumbnail = freshThumbnail(stack.processor);
            ASSERT_TRUE(thumbnail && expectedThumbnail);
            EXPECT_EQ(ravxtest::maxDifference(*thumbnail, *expectedThumbnail), 0.0f) << "step " << index;
        }
        EXPECT_TRUE(stack.masked->maskStore()->hasLiveShape());
    }
}

// Anything but the mask changed with it, or a change that can reach every pixel, renders the
// whole picture, which equals a render from nothing.
TEST(MaskChangeReuse, AnyOtherChangeRendersTheWholePicture)
{
    struct Case {
        const char* name;
        bool filters, dehazeAbove;
        std::function<void(Stack&)> change;
        bool wholeAfter = false; // the next step renders everything too
    };
    const Case cases[] = {
        { "a parameter of the masked filter", true, false,
          [](Stack& s) { s.masked->effects().front()->setParameters(effect("RAVXDevelopCommonEffectID", 0.7f)->getCurrentParameters()); } },
        { "a parameter above", true, false,
          [](Stack& s) { s.above->effects().front()->setParameters(effect("RAVXSharpenEffect", 30)->getCurrentParameters()); } },
        { "the masked filter's opacity", true, false, [](Stack& s) { s.masked->setOpacity(0.5f); } },
        { "a layer added", true, false, [](Stack& s) {
             auto layer = std::make_shared<AdjustmentLayer>();
             layer->setLevel(1);
             layer->addEffect(effect("RAVXDevelopCommonEffectID", 0.5f));
             s.processor.addLayer(layer);
         } },
        { "a layer removed", true, false, [](Stack& s) { s.processor.removeLayer(s.above); } },
        // With a setting, a shape is drawn in full at once.
        { "the mask's density", true, false, [](Stack& s) { s.brush.setMaskSetting({ 50, 0 }); }, true },
        { "the mask replaced", true, false, [](Stack& s) { s.masked->createMaskWithSize({ 600, 400 }, 0.0f); } },
        { "statistics of the picture above", false, true, [](Stack&) { }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stack stack(c.filters, true, c.dehazeAbove);
        linear(stack.brush, 0.4f);
        ASSERT_TRUE(stack.processor.startProcessing(preview()));
        linear(stack.brush, 0.42f);
        ASSERT_TRUE(stack.processor.startProcessing(preview()));
        EXPECT_EQ(whole(stack.processor.lastRenderedRect()), c.dehazeAbove);

        linear(stack.brush, 0.44f);
        c.change(stack);
        ASSERT_TRUE(stack.processor.startProcessing(preview()));
        EXPECT_TRUE(whole(stack.processor.lastRenderedRect()));
        const auto expected = fresh(stack.processor);
        ASSERT_TRUE(expected);
        EXPECT_EQ(ravxtest::maxDifference(*stack.processor.getLastResult(), *expected), 0.0f);

        // The next step of the mask alone is cheap again.
        linear(stack.brush, 0.46f);
        ASSERT_TRUE(stack.processor.startProcessing(preview()));
        EXPECT_EQ(whole(stack.processor.lastRenderedRect()), c.wholeAfter);
        EXPECT_EQ(ravxtest::maxDifference(*stack.processor.getLastResult(), *fresh(stack.processor)), 0.0f);
    }
}

// Every pixel where two shapes over the same mask give different values lies in the reported
// rectangle; a shape over the mask as it was changes it only there too.
TEST(MaskChangeReuse, ShapeChangeRectHoldsEveryPixelThatChanges)
{
    const _Size<int> canvas { 96, 64 };
    const auto line = [](float cx, float cy, float angle, float width) {
        return MaskShape(LinearGradientShape { cx, cy, std::sin(angle), -std::cos(angle), width, false });
    };
    const auto ellipse = [](float cx, float cy, float angle, float inner, float outer, bool invert) {
        return MaskShape(RadialGradientShape { cx, cy, std::cos(angle), std::sin(angle), 40, 25, inner, outer, invert });
    };
    struct Case {
        const char* name;
        std::optional<MaskShape> before;
        MaskShape after;
        bool everywhere;
    };
    const Case cases[] = {
        { "line moved", line(40, 30, 0.3f, 8), line(44, 33, 0.3f, 8), false },
        { "line turned", line(40, 30, 0.3f, 8), line(40, 30, 0.5f, 8), false },
        { "line widened", line(40, 30, 1.2f, 8), line(40, 30, 1.2f, 20), false },
        { "line over the mask", std::nullopt, line(70, 30, 1.57f, 6), false },
        { "ellipse moved", ellipse(30, 30, 0.4f, 0.3f, 0.6f, false), ellipse(34, 28, 0.4f, 0.3f, 0.6f, false), false },
        { "ellipse grown", ellipse(30, 30, 0.4f, 0.3f, 0.6f, false), ellipse(30, 30, 0.4f, 0.35f, 0.8f, false), false },
        { "ellipse inverted, moved", ellipse(50, 30, 1.0f, 0.2f, 0.5f, true), ellipse(52, 31, 1.0f, 0.2f, 0.5f, true),
          false },
        { "ellipse over the mask", std::nullopt, ellipse(20, 20, 0, 0.2f, 0.4f, false), false },
        { "inverted ellipse over the mask", std::nullopt, ellipse(20, 20, 0, 0.2f, 0.4f, true), true },
        { "ellipse inverted by the step", ellipse(50, 30, 0, 0.2f, 0.5f, false), ellipse(50, 30, 0, 0.2f, 0.5f, true), true },
        { "line after ellipse", ellipse(50, 30, 0, 0.2f, 0.5f, false), line(40, 30, 0.3f, 8), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _Rect<int> r = shapeChangeRect(c.before, c.after, canvas);
        if (c.everywhere) {
            EXPECT_EQ(r, (_Rect<int> { 0, 0, 96, 64 }));
            continue;
        }
        EXPECT_LT(r.width * r.height, 96 * 64);
        int changed = 0;
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f, base = (x * 7 + y * 3) % 5 * 0.2f;
                const float was = c.before ? std::visit([&](const auto& f) { return f(px, py, base); }, *c.before) : base;
                const float now = std::visit([&](const auto& f) { return f(px, py, base); }, c.after);
                if (was != now) {
                    ++changed;
                    EXPECT_TRUE(x >= r.x && y >= r.y && x < r.right() && y < r.bottom()) << x << "," << y;
                }
            }
        EXPECT_GT(changed, 0);
    }
    EXPECT_EQ(shapeChangeRect(line(40, 30, 0.3f, 8), line(40, 30, 0.3f, 8), canvas), RectZero);
}
