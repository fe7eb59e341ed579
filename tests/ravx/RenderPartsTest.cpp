#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"

#include <cmath>

using namespace ravx;

namespace {

constexpr auto effect = ravxtest::effectWithFirstValue;

// A picture under structure and sharpen, whose every output pixel reads its neighbours.
struct Stack {
    ImageProcessor processor;
    std::shared_ptr<ImageLayer> picture = std::make_shared<ImageLayer>(ravxtest::patternImage(600, 400));
    Stack()
    {
        processor.addLayer(picture);
        auto filters = std::make_shared<AdjustmentLayer>();
        filters->addEffect(effect("RAVXStructureEffect", 80));
        filters->addEffect(effect("RAVXSharpenEffect", 100));
        processor.addLayer(filters);
    }
};

// A region at 100 %, as the canvas asks for it after a move.
ImageProcessorSettings region(float x)
{
    ImageProcessorSettings s;
    s.roi = { x, 20, 540, 360 };
    s.fitSize = { 540, 360 };
    return s;
}

RGBImageData crop(const RGBImageData& image, const _Rect<int>& r)
{
    RGBImageData out(r.size());
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            out.at(x, y) = image.at(r.x + x, r.y + y);
    return out;
}

} // namespace

// The strips a moved view lacks, rendered alone, are the pixels of a whole render of the new
// region there (the filters' reach included), and the last result stays the one shown before.
TEST(RenderParts, PartsEqualAWholeRenderAndLeaveTheLastResult)
{
    Stack whole;
    const auto expected = ravxtest::render(whole.processor, region(40));
    ASSERT_TRUE(expected);

    Stack moved;
    ASSERT_TRUE(moved.processor.startProcessing(region(30)));
    const auto last = moved.processor.getLastResult();
    const std::vector<_Rect<int>> rects { { 0, 0, 540, 7 }, { 530, 7, 10, 353 }, { 0, 353, 540, 7 } };
    const auto parts = moved.processor.renderParts(region(40), rects);
    ASSERT_EQ(parts.size(), rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        ASSERT_EQ(parts[i]->size(), rects[i].size()) << i;
        // Tiles that start at other edges may round a neighbourhood sum differently.
        EXPECT_LE(ravxtest::maxDifference(*parts[i], crop(*expected, rects[i])), 1.0f / 65535) << i;
    }
    EXPECT_EQ(moved.processor.getLastResult(), last);

    // The layers follow the new region: its original pixels are a crop of the whole.
    const auto own = moved.picture->getWorkingImage();
    ASSERT_TRUE(own);
    for (const auto& r : rects) {
        const auto part = moved.picture->getWorkingImage(r);
        ASSERT_TRUE(part);
        EXPECT_EQ(ravxtest::maxDifference(*part, crop(*own, r)), 0.0f);
    }
    EXPECT_FALSE(moved.picture->getWorkingImage({ 530, 0, 20, 10 })) << "beyond the output";
}

// No parts where they could not join the render they belong to.
TEST(RenderParts, NoneWhenTheyCannotBeRenderedAlone)
{
    Stack stack;
    const std::vector<_Rect<int>> band { { 0, 0, 540, 7 } };
    ImageProcessorSettings proxy = region(40);
    proxy.fitSize = { 1080, 720 };
    proxy.quickPreview = true;
    ImageProcessorSettings interrupted = region(40);
    interrupted.interruption = std::make_shared<std::atomic<bool>>(true);
    ImageProcessorSettings exported = region(40);
    exported.isExport = true;
    const struct {
        const char* name;
        ImageProcessorSettings settings;
        std::vector<_Rect<int>> rects;
    } cases[] = {
        { "a quick preview's proxy", proxy, band },
        { "interrupted", interrupted, band },
        { "an export", exported, band },
        { "a part beyond the output", region(40), { { 500, 0, 50, 7 } } },
        { "no part", region(40), {} },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(stack.processor.renderParts(c.settings, c.rects).empty()) << c.name;
}
