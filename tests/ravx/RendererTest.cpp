#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "RenderFixtures.h"
#include "ravx/core/MemoryManager.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace ravx;
namespace effects = ravxtest::effects;

namespace {

// A document with every kind of stage: an image, a develop (point) and sharpen
// (neighbourhood) layer, and a masked image layer blended on top with a filter.
std::unique_ptr<ImageProcessor> makeDocument(int w = 97, int h = 71)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(w, h)));
    auto adjust = std::make_shared<AdjustmentLayer>();
    adjust->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 0.4f }, { "Contrast", 30 }, { "Saturation", 20 } }));
    adjust->addEffect(effects::make("RAVXSharpenEffect", { { "Amount", 80 }, { "Radius", 60 }, { "Masking", 10 } }));
    p->addLayer(adjust);
    auto top = std::make_shared<ImageLayer>(ravxtest::patternImage(w, h, 7));
    top->setBlendMode(BlendModeOverlay);
    top->setOpacity(0.7f);
    MaskImage mask(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.at(x, y) = x < w / 2 ? 1.0f : 0.25f;
    top->setMask(mask);
    p->addLayer(top);
    auto filter = std::make_shared<AdjustmentLayer>();
    filter->setLevel(1);
    filter->addEffect(effects::make("RAVXSharpenEffect", { { "Amount", 50 }, { "Radius", 100 }, { "Dehalo", 0 } }));
    filter->addEffect(effects::make("RAVXDetailsEffect", { { "Small", 40 }, { "Medium", -30 } }));
    p->addLayer(filter);
    auto last = std::make_shared<AdjustmentLayer>();
    last->addEffect(effects::make("RAVXDenoiseEffect", { { "Luminance", 60 }, { "Color", 50 } }));
    last->addEffect(effects::make("RAVXDenoiseLaplacianEffect", { { "Amount", 70 } }));
    last->addEffect(effects::make("RAVXLensCorrectionEffect", { { "Distortion", 30 }, { "Vignette", 40 } }));
    last->setOpacity(0.9f);
    p->addLayer(last);
    return p;
}

ImageProcessorSettings request(const _Rect<float>& roi, const _Size<int>& fit)
{
    ImageProcessorSettings s;
    s.roi = roi;
    s.fitSize = fit;
    s.useCache = false;
    return s;
}

} // namespace

TEST(Renderer, TiledRenderEqualsUntiledAtEveryScaleAndRegion)
{
    struct Case {
        _Rect<float> roi;
        _Size<int> fit;
    };
    const Case cases[] = {
        { {}, {} },                       // whole, native
        { {}, { 50, 50 } },               // whole, reduced (pyramid level 1)
        { {}, { 21, 21 } },               // whole, strongly reduced
        { { 13, 9, 40, 30 }, {} },        // a region, native: margins read beyond it
        { { 13, 9, 40, 30 }, { 25, 25 } },
        { { 0, 0, 97, 71 }, { 150, 150 } }, // enlarged
    };
    for (const bool cropped : { false, true }) for (const auto& c : cases) {
        auto doc = makeDocument();
        if (cropped)
            doc->setCropDescription({ 0.13f, { 10, 8, 70, 50 } }); // radians
        doc->setTileSize(4096);
        auto whole = ravxtest::render(*doc, request(c.roi, c.fit));
        ASSERT_TRUE(whole);
        for (int tile : { 16, 45 }) {
            doc->setTileSize(tile);
            auto tiled = ravxtest::render(*doc, request(c.roi, c.fit));
            ASSERT_TRUE(tiled);
            if (whole->width() > tile) {
                EXPECT_GT(doc->renderer().lastTileCount(), 1);
            }
            EXPECT_LT(ravxtest::maxDifference(*whole, *tiled), 1e-4f)
                << "roi " << c.roi.x << "," << c.roi.y << " fit " << c.fit.width << " tile " << tile << " crop " << cropped;
        }
    }
}

// An export resized band by band matches the whole export resized at once: shrinking,
// by an odd factor, enlarging, with a crop and a region, in bands of a few rows (so that
// every band boundary, and the rows two bands share, fall among the neighbourhood stages).
TEST(Renderer, BandedExportResizeEqualsTheWholeExportResized)
{
    struct Case {
        _Size<int> size;
        int bandRows;
        bool cropped;
        _Rect<float> roi;
    };
    const Case cases[] = {
        { { 49, 36 }, 16, false, {} },
        { { 49, 36 }, 3, false, {} },
        { { 31, 23 }, 10, false, {} },
        { { 150, 110 }, 7, false, {} },
        { { 35, 25 }, 9, true, {} },
        { { 20, 15 }, 5, false, { 13, 9, 40, 30 } },
        { { 49, 36 }, 100000, false, {} }, // one band
    };
    for (const auto& c : cases) {
        auto doc = makeDocument();
        if (c.cropped)
            doc->setCropDescription({ 0.13f, { 10, 8, 70, 50 } });
        doc->setTileSize(16);
        ImageProcessorSettings s = request(c.roi, {});
        s.applyCrop = c.cropped;
        s.isExport = true;
        auto whole = ravxtest::render(*doc, s);
        ASSERT_TRUE(whole);
        const auto expected = whole->resize(c.size, RectZero, ResizeFilter::Lanczos3);
        const auto lastResult = doc->getLastResult();
        auto banded = doc->exportResized(s, c.size, c.bandRows);
        ASSERT_TRUE(banded);
        EXPECT_EQ(banded->size(), c.size);
        EXPECT_LT(ravxtest::maxDifference(*banded, *expected), 1e-5f)
            << c.size.width << "x" << c.size.height << " bands of " << c.bandRows << " crop " << c.cropped;
        EXPECT_EQ(doc->getLastResult(), lastResult); // the last result is left alone
        // Handed on band by band: the same rows, in order.
        RGBImageData joined(c.size);
        int next = 0;
        ASSERT_TRUE(doc->exportResizedBands(s, c.size, [&](const RGBImageData& band) {
            EXPECT_EQ(band.width(), c.size.width);
            for (int y = 0; y < band.height(); ++y)
                std::copy_n(band.row(y), band.width(), joined.row(next + y));
            next += band.height();
            return true;
        }, c.bandRows));
        EXPECT_EQ(next, c.size.height);
        EXPECT_EQ(joined, *banded);
    }
    // A sink that refuses a band stops the export: nothing is handed over after it, and the
    // calls (on the hand-over thread) never overlap.
    auto doc = makeDocument();
    ImageProcessorSettings s = request({}, {});
    {
        std::atomic<int> inside { 0 }, calls { 0 };
        EXPECT_FALSE(doc->exportResizedBands(s, { 40, 30 }, [&](const RGBImageData&) {
            EXPECT_EQ(inside.fetch_add(1), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            inside.fetch_sub(1);
            return ++calls < 2;
        }, 8));
        EXPECT_EQ(calls.load(), 2);
    }
    // An interrupted export answers nothing.
    s.interruption = std::make_shared<std::atomic<bool>>(true);
    EXPECT_FALSE(doc->exportResized(s, { 40, 30 }, 8));
}

// A render into planes holds exactly the pixels of the render into interleaved rows: the whole
// output and a band, plain, with the clipping overlays and with a shown mask.
TEST(Renderer, PlanarTargetEqualsTheInterleavedOne)
{
    auto doc = makeDocument();
    const auto tree = buildLayerTree(doc->layers());
    const _Size<int> out { 97, 71 };
    const _Rect<int> band { 0, 20, 97, 23 };
    for (int overlay = 0; overlay < 3; ++overlay)
        for (const bool banded : { false, true }) {
            RenderJob job;
            job.mapping = render::makeMapping({ 0, 0, 97, 71 }, out, out, CropDescriptionNone);
            job.outputSize = out;
            job.tileSize = 16;
            job.adaptiveTiles = false;
            job.useCache = false;
            job.overlays.hotPixels = job.overlays.coldPixels = overlay == 1;
            if (overlay == 2)
                job.overlays.showMaskLayer = doc->layers()[2];
            if (banded) {
                job.updateRect = band;
                job.targetIsUpdateRect = true;
            }
            RGBImageData rows;
            render::PlanarImage planes;
            ASSERT_TRUE(doc->renderer().render(tree, job, rows));
            ASSERT_TRUE(doc->renderer().render(tree, job, planes));
            const _Rect<int> covered = banded ? band : _Rect<int> { 0, 0, out.width, out.height };
            ASSERT_EQ(planes.rect(), covered);
            int differ = 0;
            for (int y = covered.y; y < covered.bottom(); ++y)
                for (int x = 0; x < covered.width; ++x) {
                    const auto& p = rows.at(x, y - (banded ? covered.y : 0));
                    differ += p.r != *planes.at(0, x, y) || p.g != *planes.at(1, x, y) || p.b != *planes.at(2, x, y);
                }
            EXPECT_EQ(differ, 0) << "overlay " << overlay << " banded " << banded;
        }
}

TEST(Renderer, CachedReRenderEqualsFreshOne)
{
    auto doc = makeDocument();
    doc->setTileSize(32);
    ImageProcessorSettings cached = request({}, { 60, 60 });
    cached.useCache = true;
    auto first = ravxtest::render(*doc, cached);
    ASSERT_TRUE(first);
    // Same state: the composite below the top layer is taken from the cache.
    auto second = ravxtest::render(*doc, cached);
    ASSERT_TRUE(second);
    EXPECT_GE(doc->renderer().lastCachedLayers(), 1);
    EXPECT_LT(ravxtest::maxDifference(*first, *second), 1e-6f);

    // Change the top layer: the render resumes above the cached layers and equals a fresh one.
    doc->layerAtIndex(2)->setOpacity(0.3f);
    auto resumed = ravxtest::render(*doc, cached);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(doc->renderer().lastCachedLayers(), 2);
    auto fresh = ravxtest::render(*doc, request({}, { 60, 60 }));
    EXPECT_LT(ravxtest::maxDifference(*resumed, *fresh), 1e-6f);

    // Change a lower layer: nothing above it may come from the cache.
    auto develop = std::static_pointer_cast<AdjustmentLayer>(doc->layerAtIndex(1))->effectAtIndex(0);
    auto params = develop->getCurrentParameters();
    params[0].setValue(-1.0f);
    develop->setParameters(params);
    auto changed = ravxtest::render(*doc, cached);
    EXPECT_LE(doc->renderer().lastCachedLayers(), 1);
    auto freshChanged = ravxtest::render(*doc, request({}, { 60, 60 }));
    EXPECT_LT(ravxtest::maxDifference(*changed, *freshChanged), 1e-6f);
    EXPECT_GT(ravxtest::maxDifference(*changed, *fresh), 1e-2f);

    // The engine's memory clean-up empties the cache.
    ravxtest::render(*doc, cached);
    MemoryManager::instance()->clean();
    EXPECT_EQ(doc->renderer().cache().byteSize(), 0u);
    ravxtest::render(*doc, cached);
    EXPECT_EQ(doc->renderer().lastCachedLayers(), 0);
}

// The bottom image layer's filters, as the editor stacks them: a change of one filter renders
// from the composite below it once that is kept, and equals a render from scratch.
TEST(Renderer, ChangedFilterOfTheBottomLayerRendersFromTheCompositeBelowIt)
{
    for (const bool faded : { false, true }) {
        auto doc = std::make_unique<ImageProcessor>();
        auto image = std::make_shared<ImageLayer>(ravxtest::patternImage(97, 71));
        if (faded)
            image->setOpacity(0.5f); // shown blended over black: no composite below a filter is kept
        doc->addLayer(image);
        const std::vector<std::shared_ptr<Effect>> effects {
            effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 0.4f }, { "Contrast", 30 } }),
            effects::make("RAVXSharpenEffect", { { "Amount", 80 }, { "Radius", 60 } }),
            effects::make("RAVXDetailsEffect", { { "Small", 40 }, { "Medium", -30 } }),
        };
        for (const auto& e : effects) {
            auto filter = std::make_shared<AdjustmentLayer>();
            filter->setLevel(1);
            filter->addEffect(e);
            doc->addLayer(filter);
        }
        doc->setTileSize(32);
        ImageProcessorSettings cached = request({}, { 60, 60 });
        cached.useCache = true;
        ASSERT_TRUE(ravxtest::render(*doc, cached));
        struct Step {
            size_t filter;
            float value;
            int resumedFrom; // the filter whose kept input the render starts from, -1: none
        };
        // The first change of a filter keeps what lies below it, the next ones start there; a
        // kept composite below an unchanged lower filter serves too.
        const Step steps[] = { { 1, 20, -1 }, { 1, 30, 1 }, { 1, 40, 1 }, { 0, -0.5f, -1 }, { 0, 0.7f, 0 },
            { 2, 10, 0 }, { 2, 25, 2 } };
        for (const Step& s : steps) {
            auto params = effects[s.filter]->getCurrentParameters();
            params[0].setValue(s.value);
            effects[s.filter]->setParameters(params);
            auto resumed = ravxtest::render(*doc, cached);
            ASSERT_TRUE(resumed);
            EXPECT_EQ(doc->renderer().lastResumedFilter(), faded ? -1 : s.resumedFrom)
                << "filter " << s.filter << " value " << s.value << " faded " << faded;
            ImageProcessor fresh(*doc);
            auto expected = ravxtest::render(fresh, request({}, { 60, 60 }));
            EXPECT_LT(ravxtest::maxDifference(*resumed, *expected), 1e-6f)
                << "filter " << s.filter << " value " << s.value;
        }
    }
}

// A top-level layer shown at an opacity or amount, as the denoise tool's layer is: moving
// those alone blends its kept result again, and equals a render from scratch.
TEST(Renderer, OpacityOrAmountChangeBlendsTheKeptLayerResultAgain)
{
    auto doc = std::make_unique<ImageProcessor>();
    doc->addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(97, 71)));
    auto shown = std::make_shared<AdjustmentLayer>(); // no effects of its own: its filter's
    shown->setOpacity(0.8f);
    doc->addLayer(shown);
    auto filter = std::make_shared<AdjustmentLayer>();
    filter->setLevel(1);
    auto denoise = effects::make("RAVXDenoiseEffect", { { "Luminance", 60 }, { "Color", 50 } });
    filter->addEffect(denoise);
    doc->addLayer(filter);
    auto above = std::make_shared<AdjustmentLayer>();
    above->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 0.3f }, { "Contrast", 20 } }));
    doc->addLayer(above);
    doc->setTileSize(32);
    ImageProcessorSettings cached = request({}, { 60, 60 });
    cached.useCache = true;
    ASSERT_TRUE(ravxtest::render(*doc, cached));

    enum Change { Opacity, Amount, Effect, Above };
    struct Step {
        Change change;
        float value;
        int reblended; // -1: rendered through the layer's effects
    };
    // The first move of the opacity keeps the layer's result, the next ones blend it again;
    // a change of its effect renders it again.
    const Step steps[] = { { Opacity, 0.6f, -1 }, { Opacity, 0.4f, 1 }, { Opacity, 0.45f, 1 }, { Amount, 0.5f, 1 },
        { Effect, 30, -1 }, { Opacity, 0.7f, -1 }, { Opacity, 0.2f, 1 }, { Above, 0.1f, -1 } };
    for (const Step& s : steps) {
        switch (s.change) {
        case Opacity: shown->setOpacity(s.value); break;
        case Amount: shown->setEffectAmount(s.value); break;
        case Effect: {
            auto params = denoise->getCurrentParameters();
            params[0].setValue(s.value);
            denoise->setParameters(params);
            break;
        }
        case Above: {
            auto params = above->effects().front()->getCurrentParameters();
            params[0].setValue(s.value);
            above->effects().front()->setParameters(params);
            break;
        }
        }
        auto resumed = ravxtest::render(*doc, cached);
        ASSERT_TRUE(resumed);
        EXPECT_EQ(doc->renderer().lastReblendedLayer(), s.reblended) << "change " << s.change << " value " << s.value;
        ImageProcessor fresh(*doc);
        auto expected = ravxtest::render(fresh, request({}, { 60, 60 }));
        EXPECT_LT(ravxtest::maxDifference(*resumed, *expected), 1e-6f) << "change " << s.change << " value " << s.value;
    }
}

TEST(Renderer, EngineCopyOfAProcessorIsIndependent)
{
    auto original = makeDocument();
    auto before = ravxtest::render(*original);
    ImageProcessor copy(*original);
    // Change everything a copy could share: layer settings, effect values, the mask, the list.
    copy.layerAtIndex(2)->setBlendMode(BlendModeMultiply);
    copy.layerAtIndex(2)->maskStore()->mutableRaster().at(5, 5) = 0.0f;
    copy.layerAtIndex(2)->maskStore()->rasterChanged({ 5, 5, 1, 1 });
    auto develop = std::static_pointer_cast<AdjustmentLayer>(copy.layerAtIndex(1))->effectAtIndex(0);
    auto params = develop->getCurrentParameters();
    params[0].setValue(2.0f);
    develop->setParameters(params);
    copy.removeLayer(3);
    auto copied = ravxtest::render(copy);
    auto after = ravxtest::render(*original);
    ASSERT_TRUE(before && after && copied);
    EXPECT_EQ(original->getLayersCount(), 5u);
    EXPECT_EQ(original->layerAtIndex(2)->blendMode(), BlendModeOverlay);
    EXPECT_FLOAT_EQ(original->layerAtIndex(2)->mask()->at(5, 5), 1.0f);
    EXPECT_LT(ravxtest::maxDifference(*before, *after), 1e-6f);
    EXPECT_GT(ravxtest::maxDifference(*before, *copied), 1e-2f);
}

namespace {
std::atomic<std::atomic<bool>*> g_flagToRaise { nullptr };
} // namespace

TEST(Renderer, InterruptionFlagStopsARender)
{
    // An effect that raises the flag from inside the first tile it sees.
    EffectDescriptor d;
    d.identifier = "TestInterruptingEffect";
    d.pointKernel = [](const void*, const PointRow&, const KernelContext&) {
        if (auto* flag = g_flagToRaise.exchange(nullptr))
            flag->store(true);
    };
    EffectFactory::instance()->registerEffect(d);

    auto doc = makeDocument(240, 160);
    doc->setTileSize(16);
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(EffectFactory::instance()->makeEffectWithID("TestInterruptingEffect"));
    doc->addLayer(layer);
    ASSERT_TRUE(doc->startProcessing({}));
    const auto previous = doc->getLastResult();

    ImageProcessorSettings s;
    s.useCache = false;
    s.interruption = std::make_shared<std::atomic<bool>>(false);
    g_flagToRaise = s.interruption.get();
    EXPECT_FALSE(doc->startProcessing(s));
    const int tiles = (240 / 16) * (160 / 16);
    EXPECT_LT(doc->renderer().lastTileCount(), tiles / 2);
    EXPECT_EQ(doc->getLastResult(), previous);

    // A flag raised before the call stops it before any tile.
    EXPECT_FALSE(doc->startProcessing(s));
    EXPECT_EQ(doc->renderer().lastTileCount(), 0);
}

// A crop without rotation shows exactly the canvas pixels of its rectangle.
TEST(Renderer, CropShowsItsRectangleOfTheCanvas)
{
    auto image = ravxtest::patternImage(60, 40);
    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(image));
    p.setCropDescription({ 0.0f, { 12, 7, 30, 20 } });
    auto cropped = ravxtest::render(p);
    ASSERT_TRUE(cropped);
    ASSERT_EQ(cropped->size(), (_Size<int> { 30, 20 }));
    EXPECT_EQ(cropped->at(0, 0), image->at(12, 7));
    EXPECT_EQ(cropped->at(29, 19), image->at(41, 26));
    ImageProcessorSettings uncropped;
    uncropped.applyCrop = false;
    auto whole = ravxtest::render(p, uncropped);
    EXPECT_EQ(whole->size(), (_Size<int> { 60, 40 }));
}

// A global effect sees its input whole: every region and scale gets the same statistics.
TEST(Renderer, GlobalEffectsUseStatisticsOfTheirWholeInput)
{
    EffectDescriptor d;
    d.identifier = "TestGlobalMeanEffect";
    d.kind = EffectKind::Global;
    d.analyse = [](const std::vector<EffectParameter>&, const PrepareContext&, const RGBImageData& whole) {
        double sum = 0;
        for (size_t i = 0; i < whole.pixelCount(); ++i)
            sum += whole.data()[i].g;
        return PreparedEffect(std::make_shared<float>(float(sum / double(whole.pixelCount()))));
    };
    d.pointKernel = [](const void* prepared, const PointRow& row, const KernelContext&) {
        const float k = 0.5f / *static_cast<const float*>(prepared);
        for (int i = 0; i < row.n; ++i) {
            row.r[i] *= k;
            row.g[i] *= k;
            row.b[i] *= k;
        }
    };
    EffectFactory::instance()->registerEffect(d);

    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(120, 90)));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 1.0f } }));
    layer->addEffect(EffectFactory::instance()->makeEffectWithID("TestGlobalMeanEffect"));
    p.addLayer(layer);
    auto whole = ravxtest::render(p, request({}, {}));
    ASSERT_TRUE(whole);
    double mean = 0;
    for (size_t i = 0; i < whole->pixelCount(); ++i)
        mean += whole->data()[i].g / double(whole->pixelCount());
    EXPECT_NEAR(mean, 0.5, 0.02);
    auto region = ravxtest::render(p, request({ 30, 20, 40, 30 }, {}));
    ASSERT_TRUE(region);
    float worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            worst = std::max(worst, std::fabs(region->at(x, y).g - whole->at(x + 30, y + 20).g));
    EXPECT_LT(worst, 1e-5f);
    p.setTileSize(16);
    EXPECT_LT(ravxtest::maxDifference(*ravxtest::render(p, request({}, {})), *whole), 1e-6f);
}

// The analysis is kept for renders that use the cache; an export, or a render told to use
// none, analyses its input afresh.
TEST(Renderer, GlobalAnalysisFollowsTheCacheAndExportFlags)
{
    static std::atomic<int> analyses { 0 };
    EffectDescriptor d;
    d.identifier = "TestGlobalCountingEffect";
    d.kind = EffectKind::Global;
    d.analyse = [](const std::vector<EffectParameter>&, const PrepareContext&, const RGBImageData&) {
        ++analyses;
        return PreparedEffect(std::make_shared<float>(1.0f));
    };
    d.pointKernel = [](const void*, const PointRow&, const KernelContext&) { };
    EffectFactory::instance()->registerEffect(d);

    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(ravxtest::patternImage(60, 40)));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(EffectFactory::instance()->makeEffectWithID("TestGlobalCountingEffect"));
    p.addLayer(layer);
    auto preview = request({}, { 30, 20 });
    preview.useCache = true;
    ASSERT_TRUE(ravxtest::render(p, preview));
    const int first = analyses;
    ASSERT_GT(first, 0);
    ASSERT_TRUE(ravxtest::render(p, preview));
    EXPECT_EQ(analyses, first); // the same state again: kept

    auto exported = preview;
    exported.isExport = true;
    auto uncached = preview;
    uncached.useCache = false;
    for (const auto& [name, settings] : { std::pair { "export", exported }, std::pair { "no cache", uncached } }) {
        SCOPED_TRACE(name);
        const int before = analyses;
        ASSERT_TRUE(ravxtest::render(p, settings));
        EXPECT_GT(analyses, before);
    }
}

// An image layer's working images follow the last region shown, with or without its filters.
TEST(Renderer, ImageLayerWorkingImagesWithAndWithoutItsFilters)
{
    ImageProcessor p;
    auto image = std::make_shared<ImageLayer>(ravxtest::patternImage(80, 60));
    p.addLayer(image);
    auto develop = std::make_shared<AdjustmentLayer>();
    develop->setLevel(1);
    develop->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 1.0f } }));
    p.addLayer(develop);
    ASSERT_TRUE(p.startProcessing(request({ 10, 10, 40, 30 }, { 20, 15 })));
    const auto plain = image->getWorkingImage();
    const auto developed = image->getWorkingImageWithRawDevelop();
    ASSERT_TRUE(plain && developed);
    EXPECT_EQ(plain->size(), (_Size<int> { 20, 15 }));
    EXPECT_EQ(developed->size(), plain->size());
    EXPECT_NEAR(developed->at(10, 7).g, 2.0f * plain->at(10, 7).g, 1e-4f);
    // The result is the developed layer.
    EXPECT_LT(ravxtest::maxDifference(*p.getLastResult(), *developed), 1e-5f);
    const auto coverage = image->processWorkingMask();
    EXPECT_FLOAT_EQ(coverage->at(5, 5), 1.0f);
}

// The image layer's effects amount fades its own filters back towards the image; the layers
// above it are not faded.
TEST(Renderer, ImageLayerEffectsAmountFadesItsFilters)
{
    ImageProcessor p;
    auto image = std::make_shared<ImageLayer>(ravxtest::patternImage(40, 30));
    p.addLayer(image);
    auto develop = std::make_shared<AdjustmentLayer>();
    develop->setLevel(1);
    develop->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 1.0f } }));
    p.addLayer(develop);
    auto settings = request({}, {});
    settings.useCache = true;
    for (float amount : { 1.0f, 0.25f, 0.0f }) {
        image->setEffectAmount(amount);
        const auto result = ravxtest::render(p, settings);
        const auto plain = image->getWorkingImage();
        ASSERT_TRUE(result && plain);
        const float g = plain->at(20, 15).g;
        EXPECT_NEAR(result->at(20, 15).g, g + amount * g, 1e-4f) << amount;
    }
}

// A quick preview renders a half-size proxy scaled up: the requested size, close to the exact
// render on smooth content, and exact below the proxy threshold.
TEST(Renderer, QuickPreviewIsAScaledProxyOfTheExactRender)
{
    auto p = std::make_unique<ImageProcessor>();
    auto smooth = std::make_shared<RGBImageData>(_Size<int> { 900, 700 });
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 900; ++x)
            smooth->at(x, y) = { float(x) / 899.0f, 0.5f + 0.3f * std::sin(float(x + y) / 80.0f), float(y) / 699.0f };
    p->addLayer(std::make_shared<ImageLayer>(smooth));
    auto adjust = std::make_shared<AdjustmentLayer>();
    adjust->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 0.4f }, { "Contrast", 30 } }));
    p->addLayer(adjust);

    for (const _Size<int> fit : { _Size<int> { 900, 700 }, _Size<int> { 300, 233 } }) {
        SCOPED_TRACE(fit.width);
        auto exact = request({}, fit);
        auto quick = exact;
        quick.quickPreview = true;
        const auto a = ravxtest::render(*p, exact);
        const auto b = ravxtest::render(*p, quick);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(b->size(), a->size());
        const bool proxied = int64_t(fit.width) * fit.height >= ImageProcessor::quickPreviewMinPixels;
        double sum = 0;
        for (size_t i = 0; i < a->pixelCount(); ++i)
            sum += std::fabs(a->data()[i].g - b->data()[i].g);
        const double mean = sum / double(a->pixelCount());
        if (proxied) {
            EXPECT_GT(mean, 0.0);
            EXPECT_LT(mean, 0.01);
        } else {
            EXPECT_EQ(ravxtest::maxDifference(*a, *b), 0.0f);
        }
    }
}

// A render at half the canvas's size (rounded up for an odd side, 301 of 601 pixels) is the
// full-size render area-averaged, never one pixel of it standing for two: a one-pixel checker,
// in the picture or in a mask, comes out an even grey.
TEST(Renderer, AHalfSizeRenderIsTheFullRenderAreaAveraged)
{
    struct Size {
        int w, h, halfW, halfH;
    };
    for (const Size size : { Size { 64, 48, 32, 24 }, Size { 601, 401, 301, 201 } }) {
        const int w = size.w, h = size.h;
        const auto flat = [&](float v) {
            auto img = std::make_shared<RGBImageData>(_Size<int> { w, h });
            for (size_t i = 0; i < img->pixelCount(); ++i)
                img->data()[i] = { v, v, v };
            return img;
        };
        MaskImage checkerMask(_Size<int> { w, h });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                checkerMask.at(x, y) = (x + y) % 2 ? 1.0f : 0.0f;

        struct Case {
            const char* name;
            std::function<std::unique_ptr<ImageProcessor>()> make;
        };
        const Case cases[] = {
            { "checker picture", [&] {
                 auto p = std::make_unique<ImageProcessor>();
                 auto img = flat(0);
                 for (int y = 0; y < h; ++y)
                     for (int x = 0; x < w; ++x) {
                         const float v = (x + y) % 2 ? 0.8f : 0.2f;
                         img->at(x, y) = { v, v * 0.5f, 1 - v };
                     }
                 p->addLayer(std::make_shared<ImageLayer>(img));
                 return p;
             } },
            { "image layer under a checker mask", [&] {
                 auto p = std::make_unique<ImageProcessor>();
                 p->addLayer(std::make_shared<ImageLayer>(flat(0.3f)));
                 auto top = std::make_shared<ImageLayer>(flat(0.9f));
                 top->setMask(checkerMask);
                 p->addLayer(top);
                 return p;
             } },
            { "adjustment under a checker mask", [&] {
                 auto p = std::make_unique<ImageProcessor>();
                 p->addLayer(std::make_shared<ImageLayer>(flat(0.3f)));
                 auto adjust = std::make_shared<AdjustmentLayer>();
                 adjust->addEffect(effects::make("RAVXDevelopCommonEffectID", { { "Exposure", 1.0f } }));
                 adjust->setMask(checkerMask);
                 p->addLayer(adjust);
                 return p;
             } },
        };
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(w) + " x " + std::to_string(h));
            auto p = row.make();
            const auto full = ravxtest::render(*p, request({}, { w, h }));
            const auto half = ravxtest::render(*p, request({}, { size.halfW, size.halfH }));
            ASSERT_TRUE(full && half);
            ASSERT_EQ(full->size(), (_Size<int> { w, h }));
            ASSERT_EQ(half->size(), (_Size<int> { size.halfW, size.halfH }));
            const auto averaged = full->resize(half->size(), RectZero, ResizeFilter::Area);
            // The outermost pixels average a clamped edge; the inside is what counts.
            float worst = 0;
            for (int y = 2; y < half->height() - 2; ++y)
                for (int x = 2; x < half->width() - 2; ++x) {
                    const auto& a = averaged->at(x, y);
                    const auto& b = half->at(x, y);
                    worst = std::max({ worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b) });
                }
            EXPECT_LT(worst, 0.02f);
        }
    }
}
