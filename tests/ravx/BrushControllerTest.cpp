#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/BrushController.h"
#include "ravx/processor/ImageProcessor.h"

#include <cmath>

using namespace ravx;

namespace {

// A w × h picture and a brightening layer over it with an empty mask.
struct MaskedDocument {
    ImageProcessor processor;
    std::shared_ptr<AdjustmentLayer> layer = std::make_shared<AdjustmentLayer>();
    MaskedDocument(int w, int h)
    {
        processor.addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(w, h)));
        auto develop = EffectFactory::instance()->makeEffectWithID("RAVXDevelopCommonEffectID");
        auto p = develop->getCurrentParameters();
        p[0].setValue(1.5f);
        develop->setParameters(p);
        layer->addEffect(develop);
        processor.addLayer(layer);
        layer->createMaskWithSize({ w, h }, 0.0f);
    }
};

struct Document : MaskedDocument {
    Document() : MaskedDocument(160, 120)
    {
        // A sharpen above the masked layer spreads a change by its margin.
        auto sharpen = EffectFactory::instance()->makeEffectWithID("RAVXSharpenEffect");
        auto q = sharpen->getCurrentParameters();
        q[0].setValue(100);
        sharpen->setParameters(q);
        auto top = std::make_shared<AdjustmentLayer>();
        top->addEffect(sharpen);
        processor.addLayer(top);
        // One painted pixel far from the dab makes the mask non-empty, so it restricts.
        layer->maskStore()->mutableRaster().at(0, 0) = 1.0f;
        layer->maskStore()->rasterChanged({ 0, 0, 1, 1 });
    }
};

bool inside(int x, int y, const _Rect<int>& r) { return x >= r.x && y >= r.y && x < r.right() && y < r.bottom(); }

} // namespace

TEST(BrushController, StrokeChangesOnlyPixelsInsideItsReportedUpdateRectangle)
{
    Document doc;
    ImageProcessorSettings s;
    s.roi = { 20, 10, 120, 100 };
    s.fitSize = { 60, 50 };
    ASSERT_TRUE(doc.processor.startProcessing(s));
    const auto before = doc.processor.getLastResult();
    const auto maskBefore = *doc.layer->mask();
    ASSERT_TRUE(doc.layer->workingMask());
    doc.layer->getWorkingMaskUpdateRect(); // the canvas starts from this preview

    BrushController brush(doc.layer, doc.processor.canvasSize());
    brush.beginStroke();
    EXPECT_TRUE(brush.paint({ 0.5f, 0.5f }, { 0.05f, 1.0f, 0.3f }));
    EXPECT_TRUE(brush.paint({ 0.55f, 0.5f }, { 0.05f, 1.0f, 0.3f }));
    brush.endStroke();

    const _Rect<int> working = doc.layer->getWorkingMaskUpdateRect();
    ASSERT_FALSE(working.isEmpty());
    EXPECT_TRUE(doc.layer->getWorkingMaskUpdateRect().isEmpty()); // reading resets it
    const _Rect<int> update
        = doc.processor.getResultImageUpdateRectForUpdateRectInLayer(doc.layer, working, s.roi, s.fitSize);
    ASSERT_FALSE(update.isEmpty());
    EXPECT_LT(update.width * update.height, 60 * 50 / 2);

    // The mask changed only around the dabs.
    const auto& mask = *doc.layer->mask();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (mask.at(x, y) != maskBefore.at(x, y)) {
                EXPECT_NEAR(x, 84, 11);
                EXPECT_NEAR(y, 60, 7);
            }

    // A full fresh render differs from the old one only inside the reported rectangle.
    ImageProcessorSettings fresh = s;
    fresh.useCache = false;
    ASSERT_TRUE(doc.processor.startProcessing(fresh));
    const auto after = doc.processor.getLastResult();
    int changed = 0;
    for (int y = 0; y < after->height(); ++y)
        for (int x = 0; x < after->width(); ++x) {
            const auto& a = after->at(x, y);
            const auto& b = before->at(x, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 1e-6f) {
                ++changed;
                EXPECT_TRUE(inside(x, y, update)) << x << "," << y;
            }
        }
    EXPECT_GT(changed, 10);

    // Rendering only the rectangle gives the same picture as the full render.
    // The canvas road: the previous preview, refreshed inside the rectangle only.
    ImageProcessorSettings partial = s;
    partial.updateRect = update;
    ASSERT_TRUE(doc.processor.startProcessing(partial));
    EXPECT_LT(ravxtest::maxDifference(*doc.processor.getLastResult(), *after), 1e-5f);
}

TEST(BrushController, ModesGradientsAndWholeMaskOperations)
{
    Document doc;
    BrushController brush(doc.layer, { 160, 120 });
    const auto at = [&](int x, int y) { return doc.layer->mask()->at(x, y); };
    brush.setFill();
    EXPECT_FLOAT_EQ(at(80, 60), 1.0f);
    brush.setBrushMode(BrushModeErase);
    brush.paint({ 0.5f, 0.5f }, { 0.1f, 1.0f, 0.0f });
    EXPECT_FLOAT_EQ(at(80, 60), 0.0f);
    brush.setBrushMode(BrushModeDodgeBurn);
    brush.paint({ 0.5f, 0.5f }, { 0.1f, 1.0f, 0.0f });
    EXPECT_FLOAT_EQ(at(80, 60), 0.5f);
    brush.setBrushMode(7); // unknown modes leave it
    EXPECT_EQ(brush.getBrushMode(), BrushModeDodgeBurn);

    // Overlapping dabs of one stroke do not build up beyond their opacity.
    brush.clear();
    brush.setBrushMode(BrushModePaint);
    brush.beginStroke();
    for (int i = 0; i < 5; ++i)
        brush.paint({ 0.5f, 0.5f }, { 0.1f, 0.4f, 0.0f });
    EXPECT_NEAR(at(80, 60), 0.4f, 1e-6);
    // Cancelling undoes the stroke.
    EXPECT_TRUE(brush.cancelStroke());
    EXPECT_FLOAT_EQ(at(80, 60), 0.0f);

    brush.invert();
    EXPECT_FLOAT_EQ(at(3, 3), 1.0f);
    brush.clear();
    // A linear gradient turned a quarter (radians): its lines stand upright, 0 on the left, 1 on
    // the right, over 2 × 0.2 of the height; within a stroke a second call replaces the first.
    const float quarter = float(M_PI / 2);
    brush.beginStroke();
    brush.appendGradient(0.2f, { 0.5f, 0.5f }, quarter, true, false);
    brush.appendGradient(0.2f, { 0.25f, 0.5f }, quarter, false, false);
    brush.endStroke();
    EXPECT_FLOAT_EQ(at(2, 60), 0.0f);
    EXPECT_FLOAT_EQ(at(157, 60), 1.0f);
    EXPECT_NEAR(at(40, 60), 0.5f, 0.05f);
    brush.clear();
    brush.appendRadialGradient({ 0.5f, 0.5f }, 0, 0.1f, 0.3f, 1.0f, false, false);
    EXPECT_FLOAT_EQ(at(80, 60), 1.0f);
    EXPECT_FLOAT_EQ(at(2, 2), 0.0f);
    // An ellipse twice as high as wide (inner x radius 12 pixels), then turned a quarter.
    brush.clear();
    brush.appendRadialGradient({ 0.5f, 0.5f }, 0, 0.1f, 0.3f, 2.0f, false, false);
    EXPECT_FLOAT_EQ(at(80, 40), 1.0f);
    EXPECT_LT(at(100, 60), 0.9f);
    brush.clear();
    brush.appendRadialGradient({ 0.5f, 0.5f }, quarter, 0.1f, 0.3f, 2.0f, false, false);
    EXPECT_FLOAT_EQ(at(100, 60), 1.0f);
    EXPECT_LT(at(80, 40), 0.9f);

    // Density and feather act on what the layer sees, and bake into the raster on demand.
    brush.setMaskSetting({ 50, 0 });
    EXPECT_NEAR(doc.layer->maskStore()->effective()->at(2, 2), 0.5f, 1e-6);
    brush.forceDensityFeatherApplying();
    EXPECT_NEAR(at(2, 2), 0.5f, 1e-6);
    EXPECT_EQ(doc.layer->maskStore()->setting(), MaskSetting {});
}

namespace {

using Draw = void (*)(BrushController&, bool live);

float maskDifference(const MaskImage& a, const MaskImage& b)
{
    if (a.size() != b.size())
        return 1e30f;
    float d = 0;
    for (size_t i = 0; i < a.pixelCount(); ++i)
        d = std::max(d, std::fabs(a.data()[i] - b.data()[i]));
    return d;
}

} // namespace

// A drag step keeps its gradient as a shape: previews evaluate it at their own size, within a
// level of what the mask drawn in full and downscaled gives; a full-size render draws it in full,
// pixel for pixel as a gradient drawn in full at once.
TEST(BrushController, ADragStepShowsInPreviewsAsTheMaskDrawnInFull)
{
    const std::pair<const char*, Draw> cases[] = {
        { "linear", [](BrushController& b, bool live) { b.appendGradient(0.1f, { 0.4f, 0.6f }, 0.5f, live, false); } },
        { "radial", [](BrushController& b, bool live) {
             b.appendRadialGradient({ 0.5f, 0.45f }, 0.35f, 0.1f, 0.35f, 1.4f, false, live);
         } },
        { "radial inverted", [](BrushController& b, bool live) {
             b.appendRadialGradient({ 0.3f, 0.5f }, -0.7f, 0.05f, 0.2f, 0.7f, true, live);
         } },
    };
    for (const auto& [name, draw] : cases) {
        SCOPED_TRACE(name);
        MaskedDocument live(1200, 800), full(1200, 800);
        BrushController a(live.layer, { 1200, 800 }), b(full.layer, { 1200, 800 });
        a.beginStroke();
        b.beginStroke();
        draw(a, true);
        draw(b, false);
        LayerMask* store = live.layer->maskStore();
        EXPECT_TRUE(store->hasLiveShape());

        // The canvas's preview (about 0.28 of the canvas, as 1700 px of 6000) and the mask's own.
        ImageProcessorSettings preview;
        preview.fitSize = { 340, 340 };
        const auto shown = ravxtest::render(live.processor, preview);
        const auto expected = ravxtest::render(full.processor, preview);
        ASSERT_TRUE(shown && expected);
        EXPECT_LT(ravxtest::maxDifference(*shown, *expected), 2.0f / 255);
        EXPECT_LT(maskDifference(*live.layer->maskPreview(), *full.layer->maskPreview()), 1.0f / 255);
        EXPECT_FALSE(store->isEmpty());
        EXPECT_TRUE(store->hasLiveShape()); // none of this drew the full-size mask

        // Full size: drawn in full, the same pixels.
        const auto exported = ravxtest::render(live.processor);
        const auto reference = ravxtest::render(full.processor);
        ASSERT_TRUE(exported && reference);
        EXPECT_FALSE(store->hasLiveShape());
        EXPECT_EQ(ravxtest::maxDifference(*exported, *reference), 0.0f);
        EXPECT_EQ(maskDifference(*live.layer->mask(), *full.layer->mask()), 0.0f);
        a.endStroke();
        b.endStroke();
    }
}

// Within a stroke each step replaces the one before, live or not; a cancel goes back to the
// mask the stroke found; a dab, a density setting or reading the raster draws a live step first.
TEST(BrushController, DragStepsReplaceEachOtherAndSettleWhenTheMaskIsNeeded)
{
    // Upright lines, rising to the right.
    const auto linear = [](BrushController& b, float x, bool live) {
        b.appendGradient(0.2f, { x, 0.5f }, float(M_PI / 2), live, false);
    };
    Document reference;
    BrushController r(reference.layer, { 160, 120 });
    r.beginStroke();
    linear(r, 0.25f, false);
    r.endStroke();
    const MaskImage expected = *reference.layer->mask();

    Document doc;
    LayerMask* store = doc.layer->maskStore();
    BrushController brush(doc.layer, { 160, 120 });
    brush.beginStroke();
    linear(brush, 0.7f, true);
    linear(brush, 0.5f, false); // the release of one drag
    linear(brush, 0.25f, true); // the next drag starts from the stroke's base again
    brush.endStroke();
    EXPECT_TRUE(store->hasLiveShape());
    EXPECT_EQ(maskDifference(*doc.layer->mask(), expected), 0.0f);
    EXPECT_FALSE(store->hasLiveShape());

    brush.beginStroke();
    linear(brush, 0.6f, true);
    EXPECT_TRUE(brush.cancelStroke());
    EXPECT_FALSE(store->hasLiveShape());
    EXPECT_EQ(maskDifference(*doc.layer->mask(), expected), 0.0f);

    // A subtracted gradient over an empty mask leaves it empty; the live judgement says so.
    doc.layer->createMaskWithSize({ 160, 120 }, 0.0f);
    store = doc.layer->maskStore();
    BrushController fresh(doc.layer, { 160, 120 });
    fresh.beginStroke();
    fresh.appendGradient(0.2f, { 0.5f, 0.5f }, float(M_PI / 2), true, true);
    EXPECT_TRUE(store->isEmpty());
    fresh.appendGradient(0.2f, { 0.5f, 0.5f }, float(M_PI / 2), true, false);
    EXPECT_FALSE(store->isEmpty());
    // A dab lands on the gradient drawn in full.
    fresh.paint({ 0.1f, 0.5f }, { 0.05f, 1.0f, 0.0f });
    EXPECT_FALSE(store->hasLiveShape());
    EXPECT_FLOAT_EQ(doc.layer->mask()->at(16, 60), 1.0f);
    EXPECT_FLOAT_EQ(doc.layer->mask()->at(157, 60), 1.0f);
    fresh.endStroke();
    // A density setting acts on the gradient drawn in full.
    fresh.appendRadialGradient({ 0.5f, 0.5f }, 0, 0.1f, 0.3f, 1.0f, false, true);
    fresh.setMaskSetting({ 50, 0 });
    EXPECT_FALSE(store->hasLiveShape());
    EXPECT_NEAR(store->effective()->at(80, 60), 1.0f, 1e-6);
}

// The mask's emptiness follows each change, whether a small change settles it or a scan must:
// paint makes it non-empty, erasing every painted pixel empties it again, erasing a part does not.
TEST(BrushController, EmptinessFollowsPaintsAndErasesOfEveryExtent)
{
    MaskedDocument doc(160, 120);
    LayerMask* store = doc.layer->maskStore();
    BrushController brush(doc.layer, { 160, 120 });
    EXPECT_TRUE(store->isEmpty());
    struct Step {
        const char* what;
        int mode;
        _Point<float> at;
        float radius;
        bool empty;
    } steps[] = {
        { "a dab on the empty mask", BrushModePaint, { 0.5f, 0.5f }, 0.05f, false },
        { "the dab erased whole", BrushModeErase, { 0.5f, 0.5f }, 0.2f, true },
        { "erasing the empty mask", BrushModeErase, { 0.2f, 0.2f }, 0.05f, true },
        { "two dabs", BrushModePaint, { 0.2f, 0.5f }, 0.05f, false },
        { "", BrushModePaint, { 0.8f, 0.5f }, 0.05f, false },
        { "one of them erased", BrushModeErase, { 0.2f, 0.5f }, 0.08f, false },
        { "a dab wider than a sixteenth of the mask erasing the other", BrushModeErase, { 0.8f, 0.5f }, 0.6f, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        brush.setBrushMode(step.mode);
        brush.beginStroke();
        brush.paint(step.at, { step.radius, 1.0f, 0.0f });
        brush.endStroke();
        EXPECT_EQ(store->isEmpty(), step.empty);
    }
}
