// Renders of the editing stack (develop, sharpen, details) and each effect alone, on
// in24.tif decoded once.
#include <benchmark/benchmark.h>

#include "BenchCpu.h"
#include "BenchData.h"
#include "BenchInputs.h"
#include "ravx/io/ImageReader.h"

#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>
#include <cstdint>

using namespace ravx;

namespace {

// The one decoded picture behind every render in these cases. The level 4 request builds the
// pyramid before the image is handed out, so that cost stays out of the render loops.
const std::shared_ptr<Image>& source24()
{
    static const auto image = [] {
        auto read = ImageReader::instance()->readImage(bench::in24Tiff(), {}, ImageReader::ReadFlagsBase, {});
        if (!read)
            std::abort();
        read->pyramidLevel(4); // a loaded image keeps its pyramid
        return read;
    }();
    return image;
}

// Makes an effect and sets the named parameters on it. It changes a local copy of the parameter
// list and then writes the whole list back, so leaving out setParameters() would lose the values.
// A name the effect doesn't have is passed over silently, so a misspelt one leaves the default in
// place; if a name is given twice, the last value wins. An empty list keeps the effect as the
// factory made it.
std::shared_ptr<Effect> effect(const std::string& id, std::vector<std::pair<std::string, float>> values)
{
    auto e = EffectFactory::instance()->makeEffectWithID(id);
    auto p = e->getCurrentParameters();
    for (auto& q : p)
        for (const auto& [name, v] : values)
            if (q.name() == name)
                q.setValue(v);
    e->setParameters(p);
    return e;
}

// Each call makes a new effect, so two stacks never share parameter state.
std::shared_ptr<Effect> develop()
{
    return effect("RAVXDevelopCommonEffectID", { { "Exposure", 0.5f }, { "Contrast", 20 }, { "Highlights", -30 },
                                                 { "Shadows", 25 }, { "Vibrance", 15 }, { "Saturation", 20 } });
}
std::shared_ptr<Effect> sharpen() { return effect("RAVXSharpenEffect", { { "Amount", 40 }, { "Radius", 30 } }); }
// Only the parameters named here are set; the third one used in the single-effect case, Large,
// keeps its default.
std::shared_ptr<Effect> details() { return effect("RAVXDetailsEffect", { { "Small", 30 }, { "Medium", 20 } }); }

// The three effects on one adjustment layer over the image.
std::unique_ptr<ImageProcessor> stackOnOneLayer()
{
    // The image goes in first and the adjustment layer after it, since later layers lie above
    // earlier ones. The effects are added in the order develop, sharpen, details.
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(source24()));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(develop());
    layer->addEffect(sharpen());
    layer->addEffect(details());
    p->addLayer(layer);
    return p;
}

void peakMemory(benchmark::State& state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Kilobytes on Linux, shown as megabytes. This is the highest use since the process began, so
    // a case that follows a larger one reports the larger one's peak.
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0;
}

using bench::CpuCounter;

// Screen-size settings: the picture is fitted into a 1700-pixel square, so a 3:2 picture comes out
// at about 1700 × 1133. useCache keeps its default here; cases that want every pass rendered in
// full switch it off themselves.
ImageProcessorSettings preview()
{
    ImageProcessorSettings s;
    s.fitSize = { 1700, 1700 };
    return s;
}

// An export render of the whole picture, timed with its CPU and its peak memory.
void runFullRender(benchmark::State& state, ImageProcessor& p)
{
    ImageProcessorSettings s;
    s.isExport = true;
    // Without the cache each pass has to render again instead of returning an earlier result.
    s.useCache = false;
    {
        // The counter covers the loop alone: it is destroyed at the end of this block, before the
        // other figures are taken.
        CpuCounter cpu { state };
        for (auto _ : state)
            benchmark::DoNotOptimize(p.startProcessing(s));
    }
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    peakMemory(state);
}

// A preview render without the composite cache; the source's pyramid is made once first,
// as for a loaded image.
void runPreview(benchmark::State& state, ImageProcessor& p)
{
    ImageProcessorSettings s = preview();
    s.useCache = false;
    // An untimed render, so that work done once per image or processor doesn't fall into the first
    // timed pass.
    p.startProcessing(s);
    CpuCounter cpu { state };
    for (auto _ : state)
        benchmark::DoNotOptimize(p.startProcessing(s));
}

// Renders again and again, the first parameter of `e` a step further each time (from `low`
// to `high`, then round again), timed with the CPU of all threads.
void runParameterSteps(benchmark::State& state, ImageProcessor& p, const std::shared_ptr<Effect>& e,
                       const ImageProcessorSettings& s, float low, float high, float step)
{
    // Renders once untimed with the effect's present values, so the timed passes start with
    // whatever the renderer can keep already in place.
    p.startProcessing(s);
    float v = low;
    CpuCounter cpu { state };
    for (auto _ : state) {
        auto params = e->getCurrentParameters();
        // The step comes before the render, so low itself is first used after the wrap. With 10,
        // 60 and 1 the passes use 11, 12 and so on up to 60, then 10 and 11 again: 51 different
        // values. Neighbouring passes never get the same value as long as step is positive and low
        // is below high, so no pass can reuse the result of the one before.
        v = v >= high ? low : v + step;
        // The parameter is taken by position and not by name, so the effect needs at least one,
        // and low and high must suit whichever comes first in its list.
        params[0].setValue(v);
        e->setParameters(params);
        benchmark::DoNotOptimize(p.startProcessing(s));
    }
}

} // namespace

static void BM_FullRender_DevelopSharpenDetails(benchmark::State& state)
{
    // The temporary unique_ptr lives until the end of this full expression, so the processor stays
    // alive for the whole run.
    runFullRender(state, *stackOnOneLayer());
}
// Full renders are slow, so MinTime asks for at least two seconds of passes to steady the average.
BENCHMARK(BM_FullRender_DevelopSharpenDetails)->Name("FullRender/DevelopSharpenDetails")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

static void BM_Preview_DevelopSharpenDetails(benchmark::State& state)
{
    runPreview(state, *stackOnOneLayer());
}
BENCHMARK(BM_Preview_DevelopSharpenDetails)->Name("Preview/DevelopSharpenDetails")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same while a control is dragged: the half-size proxy.
static void BM_Preview_QuickPreview(benchmark::State& state)
{
    auto p = stackOnOneLayer();
    ImageProcessorSettings s = preview();
    s.useCache = false;
    // Apart from this flag the settings match those of runPreview(), so the two results can be set
    // side by side.
    s.quickPreview = true;
    p->startProcessing(s);
    CpuCounter cpu { state };
    for (auto _ : state)
        benchmark::DoNotOptimize(p->startProcessing(s));
}
BENCHMARK(BM_Preview_QuickPreview)->Name("Preview/QuickPreview")->Unit(benchmark::kMillisecond)->UseRealTime();

// Develop, sharpen and details on three layers; the top one changes every time.
static void BM_Preview_TopLayerChange(benchmark::State& state)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(source24()));
    // The braced list is evaluated from left to right, which fixes the layers: the image at index
    // 0, develop at 1, sharpen at 2 and details at 3.
    for (auto e : { develop(), sharpen(), details() }) {
        auto layer = std::make_shared<AdjustmentLayer>();
        layer->addEffect(e);
        p->addLayer(layer);
    }
    // The cast is unchecked, so index 3 must hold an adjustment layer. The effect fetched here is
    // the same object the layer holds, so changing its parameters changes the next render.
    auto top = std::static_pointer_cast<AdjustmentLayer>(p->layerAtIndex(3))->effectAtIndex(0);
    // preview() leaves useCache at its default, unlike the other preview cases on this stack,
    // because keeping the unchanged lower layers is the point here.
    runParameterSteps(state, *p, top, preview(), 10, 60, 1);
    // Read after the loop, so it describes the last pass. It shows how far the cache was used,
    // which helps to explain a change in the timing.
    state.counters["cachedLayers"] = p->renderer().lastCachedLayers();
}
BENCHMARK(BM_Preview_TopLayerChange)->Name("Preview/TopLayerChange")->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The light chain's tone curve and the bench's warm look, shared by the cases below.
std::shared_ptr<Effect> toneCurve()
{
    auto e = EffectFactory::instance()->makeEffectWithID("RAVXCurveEffect");
    // The curve is stored as optional data on the first parameter: a leading 0.5, then four x, y
    // pairs scaled to 0..1. The two inner points make a gentle S: 64 drops to 48 and 192 rises to
    // 208, so the middle part has a slope of 160 / 128 = 1.25.
    auto p = e->getCurrentParameters();
    // (0,0), (64,48), (192,208), (255,255) on 8-bit values.
    p[0].setOptionalData(std::vector<float> { 0.5f, 0, 0, 64 / 255.f, 48 / 255.f, 192 / 255.f, 208 / 255.f, 1, 1 });
    e->setParameters(p);
    return e;
}

std::shared_ptr<Effect> warmLook()
{
    // A 33³ warm look written once into the bench data folder.
    const std::string path = bench::dataFolder() + "/warm33.cube";
    // Only the file's existence is checked, not its content. After a change to the formula below,
    // delete the old file or the former look stays in use. The stream closes at the end of this
    // block, so the table is complete on disk before the effect is given its path.
    if (!std::ifstream(path)) {
        std::ofstream out(path);
        out << "LUT_3D_SIZE 33\n";
        // Red runs fastest and blue slowest, the order a .cube file expects, giving 33 * 33 * 33 =
        // 35,937 lines. Red is raised by 5 % and blue lowered by 8 %: at the top step blue ends at
        // 0.92, while red would reach 1.05 and is held at 1. Red step 30 still fits, at about
        // 0.984.
        for (int b = 0; b < 33; ++b)
            for (int g = 0; g < 33; ++g)
                for (int r = 0; r < 33; ++r)
                    out << std::min(1.0f, r / 32.f * 1.05f) << ' ' << g / 32.f << ' ' << b / 32.f * 0.92f << '\n';
    }
    auto e = EffectFactory::instance()->makeEffectWithID("RAVXLUTMappingEffect");
    auto p = e->getCurrentParameters();
    // The path goes in as optional data on the parameter named Texture; the look's other
    // parameters keep their defaults.
    for (auto& q : p)
        if (q.name() == "Texture")
            q.setOptionalData(path);
    e->setParameters(p);
    return e;
}

// The standard editing stack: ten adjustments on one adjustment layer over the image.
std::vector<std::shared_ptr<Effect>> standardEffects()
{
    // The order matters to the callers: effects are added as listed, and the top-layer case below
    // takes the last one, the look, as the effect it changes.
    return { effect("RAVXExposureEffect", { { "Exposure", 0.5f } }),
             effect("RAVXContrastEffect", { { "Contrast", 20 } }),
             effect("RAVXHighlightsEffect", { { "Highlights", -30 }, { "Shadows", 25 }, { "Whites", 10 }, { "Blacks", -10 } }),
             effect("RAVXSaturationEffect", { { "Saturation", 20 }, { "Vibrance", 15 } }),
             effect("RAVXWhiteBalanceEffect", { { "Temperature", 15 }, { "Tint", 5 } }),
             toneCurve(),
             effect("RAVXStructureEffect", { { "Amount", 30 } }),
             effect("RAVXVignetteEffect", { { "Amount", 30 } }),
             sharpen(),
             warmLook() };
}

std::unique_ptr<ImageProcessor> standardStack()
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(source24()));
    auto layer = std::make_shared<AdjustmentLayer>();
    // All ten share one layer here, while the top-layer case gives each a layer of its own.
    for (auto& e : standardEffects())
        layer->addEffect(e);
    p->addLayer(layer);
    return p;
}

} // namespace

static void BM_FullRender_StandardStack(benchmark::State& state)
{
    runFullRender(state, *standardStack());
}
BENCHMARK(BM_FullRender_StandardStack)->Name("FullRender/StandardStack")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

static void BM_Preview_StandardStack(benchmark::State& state)
{
    runPreview(state, *standardStack());
}
BENCHMARK(BM_Preview_StandardStack)->Name("Preview/StandardStack")->Unit(benchmark::kMillisecond)->UseRealTime();

// The standard stack, one adjustment per layer; the top one (the LUT's amount) changes every time.
static void BM_Preview_StandardStackTopLayerChange(benchmark::State& state)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(source24()));
    for (auto& e : standardEffects()) {
        auto layer = std::make_shared<AdjustmentLayer>();
        layer->addEffect(e);
        p->addLayer(layer);
    }
    // With the image and ten adjustments the indices run from 0 to 10, so the last layer holds the
    // look. Taking it from the count keeps this right when effects are added, provided the look
    // stays last.
    auto top = std::static_pointer_cast<AdjustmentLayer>(p->layerAtIndex(p->getLayersCount() - 1))->effectAtIndex(0);
    runParameterSteps(state, *p, top, preview(), 50, 100, 1);
    state.counters["cachedLayers"] = p->renderer().lastCachedLayers();
}
BENCHMARK(BM_Preview_StandardStackTopLayerChange)->Name("Preview/StandardStackTopLayerChange")->Unit(benchmark::kMillisecond)->UseRealTime();

// The adjust list's stack: light, colour, white balance, structure, vignette and sharpen, each
// a filter of the image, at the size of the canvas's low-resolution pass during a drag
// (1445 px long side); the light filter's exposure changes every time, so everything above
// the sampled image renders again, as a drag of its slider does.
static void BM_Preview_FilterStackFirstFilterChange(benchmark::State& state)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(source24()));
    // Each inner list becomes one filter layer. The light filter comes first and its exposure
    // effect leads the list, which the call to runParameterSteps() below relies on.
    const std::vector<std::vector<std::shared_ptr<Effect>>> filters {
        { effect("RAVXExposureEffect", { { "Exposure", 0.3f } }), effect("RAVXContrastEffect", { { "Contrast", 20 } }),
          effect("RAVXHighlightsEffect", { { "Highlights", -30 }, { "Shadows", 25 }, { "Whites", 10 }, { "Blacks", -10 } }) },
        { effect("RAVXSaturationEffect", { { "Saturation", 20 }, { "Vibrance", 15 } }) },
        { effect("RAVXWhiteBalanceEffect", { { "Temperature", 15 }, { "Tint", 5 } }) },
        { effect("RAVXStructureEffect", { { "Amount", 40 } }) },
        { effect("RAVXVignetteEffect", { { "Amount", 40 } }) },
        { effect("RAVXSharpenEffect", { { "Amount", 40 } }) },
    };
    for (const auto& effects : filters) {
        auto filter = std::make_shared<AdjustmentLayer>();
        // Level 1 makes the layer a filter of the image; the other cases leave their adjustment
        // layers at the default level.
        filter->setLevel(1);
        for (const auto& e : effects)
            filter->addEffect(e);
        p->addLayer(filter);
    }
    ImageProcessorSettings s;
    s.fitSize = { 1445, 1445 };
    s.lowResolution = true;
    // The filter layer holds the same effect object as the list, so a step made here reaches the
    // render. The range 0.3 to 1.0 takes about 70 steps; because 0.01 is added up in float, the
    // wrap can come one step earlier or later.
    runParameterSteps(state, *p, filters.front().front(), s, 0.3f, 1.0f, 0.01f);
    // Taken from the last pass, to show where in the filter chain the renderer started again.
    state.counters["resumedFrom"] = p->renderer().lastResumedFilter();
}
BENCHMARK(BM_Preview_FilterStackFirstFilterChange)->Name("Preview/FilterStackFirstFilterChange")->Unit(benchmark::kMillisecond)->UseRealTime();

// Times a full-size export with a single effect on one adjustment layer. The benchmark library may
// call this function several times while it settles the number of iterations, so the processor and
// layers are rebuilt on each call, outside the timed loop.
static void BM_EffectWith(benchmark::State& state, std::shared_ptr<Effect> e)
{
    auto p = std::make_unique<ImageProcessor>();
    p->addLayer(std::make_shared<ImageLayer>(source24()));
    auto layer = std::make_shared<AdjustmentLayer>();
    // The effect is handed over to the layer and `e` must not be used after this.
    layer->addEffect(std::move(e));
    p->addLayer(layer);
    ImageProcessorSettings s;
    s.isExport = true;
    s.useCache = false;
    {
        CpuCounter cpu { state };
        for (auto _ : state)
            benchmark::DoNotOptimize(p->startProcessing(s));
    }
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

static void BM_Effect(benchmark::State& state, const std::string& id, std::vector<std::pair<std::string, float>> values)
{
    BM_EffectWith(state, effect(id, values));
}
// The empty list leaves the develop effect at its defaults, which gives a baseline for the cost of
// taking the picture through the renderer. Compare the other single-effect cases with it.
BENCHMARK_CAPTURE(BM_Effect, None, "RAVXDevelopCommonEffectID", {})->Name("Effect/None (source to result)")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, Develop, "RAVXDevelopCommonEffectID", { { "Exposure", 0.5f }, { "Contrast", 20 }, { "Saturation", 20 } })->Name("Effect/RAVXDevelopCommonEffectID")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, RawDevelop, "RAVXRawDevelopCommonEffectID", { { "Exposure", 0.5f }, { "Contrast", 20 } })->Name("Effect/RAVXRawDevelopCommonEffectID")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, Sharpen, "RAVXSharpenEffect", { { "Amount", 40 } })->Name("Effect/RAVXSharpenEffect")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, Details, "RAVXDetailsEffect", { { "Small", 30 }, { "Medium", 20 }, { "Large", 10 } })->Name("Effect/RAVXDetailsEffect")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, Denoise, "RAVXDenoiseEffect", { { "Luminance", 50 }, { "Color", 50 } })->Name("Effect/RAVXDenoiseEffect")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, DenoiseLaplacian, "RAVXDenoiseLaplacianEffect", { { "Amount", 50 } })->Name("Effect/RAVXDenoiseLaplacianEffect")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Effect, LensCorrection, "RAVXLensCorrectionEffect", { { "Distortion", 10 }, { "Vignette", 30 } })->Name("Effect/RAVXLensCorrectionEffect")->Unit(benchmark::kMillisecond)->UseRealTime();

// The effect library, each effect alone.
#define EFFECT_CASE(tag, id, ...) \
    BENCHMARK_CAPTURE(BM_Effect, tag, id, __VA_ARGS__)->Name("Effect/" id)->Unit(benchmark::kMillisecond)->UseRealTime()
// The macro takes the settings as variadic arguments because the preprocessor splits a braced list
// at its commas; __VA_ARGS__ puts it together again. The id must be a string literal, since it is
// joined to the case name at compile time.
EFFECT_CASE(Exposure, "RAVXExposureEffect", { { "Exposure", 0.5f } });
EFFECT_CASE(Contrast, "RAVXContrastEffect", { { "Contrast", 20 } });
EFFECT_CASE(Highlights, "RAVXHighlightsEffect", { { "Highlights", -30 }, { "Shadows", 25 }, { "Whites", 10 }, { "Blacks", -10 } });
EFFECT_CASE(Saturation, "RAVXSaturationEffect", { { "Saturation", 20 }, { "Vibrance", 15 } });
EFFECT_CASE(WhiteBalance, "RAVXWhiteBalanceEffect", { { "Temperature", 15 }, { "Tint", 5 } });
// Values are in each effect's own units: Temperature is 5500 here and 15 in the case above.
EFFECT_CASE(RawWhiteBalance, "RAVXRawWhiteBalanceEffect", { { "Temperature", 5500 } });
EFFECT_CASE(BlackWhite, "RAVXBlackWhiteEffect", { { "Contrast", 20 } });
EFFECT_CASE(BWChannels, "RAVXBWChannelsEffect", { { "Red", 30 }, { "Blue", -20 } });
EFFECT_CASE(SplitToning, "RAVXSplitToningEffect", { { "HighlightsSaturation", 40 }, { "ShadowsSaturation", 40 } });
EFFECT_CASE(PhotoFilter, "RAVXPhotoFilterEffect", { { "Amount", 25 } });
EFFECT_CASE(Vignette, "RAVXVignetteEffect", { { "Amount", 40 } });
EFFECT_CASE(GraduatedND, "RAVXToolGraduatedNaturalDensityEffect", { { "Top", -30 } });
EFFECT_CASE(SkyEnhancer, "RAVXSkyEnhancerEffect", { { "Amount", 50 } });
EFFECT_CASE(FillColor, "RAVXFillColorEffect", { { "R", 0.5f }, { "A", 0.5f } });
EFFECT_CASE(Structure, "RAVXStructureEffect", { { "Amount", 40 } });
EFFECT_CASE(StructureHDR, "RAVXStructureHDREffect", { { "Amount", 40 } });
EFFECT_CASE(SkinSoftener, "RAVXSkinSoftenerEffect", { { "Amount", 50 } });
// Both halves have their own switch, so both are turned on to give the effect its full work.
EFFECT_CASE(BiColor, "RAVXBiColorEffect", { { "TopColorEnabled", 1 }, { "BottomColorEnabled", 1 } });
EFFECT_CASE(AdjustableGraduated, "RAVXAdjustableGraduatedEffect", { { "Exposure", -30 }, { "Saturation", 20 } });
EFFECT_CASE(SunLightRays, "RAVXSunLightRaysEffect", { { "Amount", 50 } });
EFFECT_CASE(Quietmark, "RAVXQuietmarkEffect", { { "DullParameter", 50 } });
EFFECT_CASE(HSL, "RAVXHSLEffect", { { "RedHue", 20 }, { "BlueSaturation", 30 }, { "GreenLuminance", -20 } });
EFFECT_CASE(Dehaze, "RAVXDehazeEffect", { { "Amount", 40 } });
EFFECT_CASE(RemoveColorCast, "RAVXRemoveColorCastEffect", { { "Amount", 100 } });
EFFECT_CASE(ColorBalance, "RAVXColorBalanceEffect", { { "ShadowsCyanRed", -20 }, { "HighlightsYellowBlue", -20 } });
EFFECT_CASE(ChannelMixer, "RAVXChannelMixerEffect", { { "RedFromGreen", 20 }, { "BlueFromBlue", 90 } });
EFFECT_CASE(Glow, "RAVXGlowEffect", { { "Amount", 40 } });
EFFECT_CASE(FilmGrain, "RAVXFilmGrainEffect", { { "Amount", 40 } });
EFFECT_CASE(MatteLook, "RAVXMatteLookEffect", { { "Amount", 50 }, { "Saturation", -20 } });
EFFECT_CASE(Fog, "RAVXFogEffect", { { "Amount", 40 } });
EFFECT_CASE(HighKey, "RAVXHighKeyEffect", { { "Amount", 50 } });
EFFECT_CASE(LowKey, "RAVXLowKeyEffect", { { "Amount", 50 } });

// The curve and the look are set up through optional data, which effect() can't pass as it only
// sets floats. They therefore get functions of their own instead of an EFFECT_CASE line.
static void BM_EffectCurve(benchmark::State& state) { BM_EffectWith(state, toneCurve()); }
BENCHMARK(BM_EffectCurve)->Name("Effect/RAVXCurveEffect")->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_EffectLUT(benchmark::State& state) { BM_EffectWith(state, warmLook()); }
BENCHMARK(BM_EffectLUT)->Name("Effect/RAVXLUTMappingEffect")->Unit(benchmark::kMillisecond)->UseRealTime();

// Point kernels alone on one thread, away from the renderer and the pool, so that their
// cost per pixel shows on a loaded machine: 1000 rows of 1024 pixels of image-like content
// (the benchmark picture's ramps, sine and noise, in linear light), copied in before each pass.
namespace {

struct KernelRows {
    static constexpr int kWidth = 1024, kRows = 1000;
    // Planar layout: all of the first channel, then all of the second, then the third, each plane
    // 1024 * 1000 = 1,024,000 floats long.
    std::vector<float> source, work;
    KernelRows()
    {
        source.resize(size_t(3) * kWidth * kRows);
        // A fixed seed makes the content the same in every run, so timings of data-dependent
        // kernels can be compared.
        uint32_t state = 12345;
        auto noise = [&state] {
            float s = 0;
            for (int k = 0; k < 4; ++k) {
                // A linear congruential step that relies on unsigned 32-bit wrap-around. The top
                // 24 bits are scaled to 0..1 and centred on 0; the sum of four such values is
                // close to a normal distribution with a sigma of about 0.577. Times 12 * 1.7 that
                // gives about 11.8, and no value lies beyond 40.8 either way.
                state = state * 1664525u + 1013904223u;
                s += float(state >> 8) / 16777216.0f - 0.5f;
            }
            return s * 12.0f * 1.7f; // about sigma 12 of 255
        };
        // The sRGB decoding curve for a value on the 0..255 scale. The clamp comes first because
        // the noise can push a ramp past either end, and pow() of a negative base would give NaN.
        // For example 10 becomes 0.0392 and takes the straight part, giving about 0.003, while
        // 127.5 becomes 0.5 and gives about 0.214.
        auto linear = [](float v8) {
            const float e = std::clamp(v8, 0.0f, 255.0f) / 255.0f;
            return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f);
        };
        // sRGB content taken to the working primaries, as a decoded picture comes in.
        constexpr float kFromSrgb[9] = { 0.627404f, 0.329283f, 0.043313f, 0.069097f, 0.919540f,
                                         0.011362f, 0.016391f, 0.088013f, 0.895595f };
        const size_t plane = size_t(kWidth) * kRows;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + x;
                const float s[3] = { linear(255.0f * x / kWidth + noise()), linear(255.0f * y / kRows + noise()),
                                     linear((std::sin(0.02f * x) * std::cos(0.013f * y) + 1) * 127 + noise()) };
                // Each row of the matrix adds up to 1 within rounding, so equal inputs stay equal
                // and grey stays grey. All three decoded values are needed for each output
                // channel, which is why they are worked out first in `s`.
                for (int c = 0; c < 3; ++c)
                    source[c * plane + i] = kFromSrgb[3 * c] * s[0] + kFromSrgb[3 * c + 1] * s[1] + kFromSrgb[3 * c + 2] * s[2];
            }
        work = source;
    }
};

// Runs an effect's point kernel row by row on the calling thread, without a processor or layers.
// The effect must supply a pointKernel, as it is called without a check; prepare is optional.
void kernelCase(benchmark::State& state, const std::shared_ptr<Effect>& e)
{
    // Generated on the first case only and then shared read-only, so the kernels all start from
    // the same pixels.
    static const KernelRows rows;
    std::vector<float> work = rows.source;
    const EffectDescriptor& d = e->descriptor();
    PrepareContext pc;
    pc.canvasSize = { KernelRows::kWidth, KernelRows::kRows };
    // Prepared once, outside the loop, so the timing leaves out work such as building tables. The
    // object has to stay alive through the loop because the kernel gets only its raw pointer,
    // which is null when the effect has no prepare step.
    const PreparedEffect prepared = d.prepare ? d.prepare(e->getCurrentParameters(), pc) : nullptr;
    const KernelContext kc;
    const size_t plane = size_t(KernelRows::kWidth) * KernelRows::kRows;
    for (auto _ : state) {
        // Kernels write over their input, so each pass starts from fresh pixels; otherwise the
        // effect would pile up from pass to pass. The copy is inside the timed loop and adds the
        // same cost to every kernel case.
        std::copy(rows.source.begin(), rows.source.end(), work.begin());
        for (int y = 0; y < KernelRows::kRows; ++y) {
            // Offset of the row within one plane. Row 2 starts at 2048 in the first plane, at
            // 1,026,048 in the second and at 2,050,048 in the third. The row number is passed
            // along as well, next to a start column of 0.
            const size_t o = size_t(y) * KernelRows::kWidth;
            d.pointKernel(prepared.get(), { work.data() + o, work.data() + plane + o, work.data() + 2 * plane + o,
                                            KernelRows::kWidth, 0, y },
                          kc);
        }
        // Makes the compiler treat the written pixels as used, so it can't drop the kernel's
        // stores.
        benchmark::ClobberMemory();
    }
    // kIsRate divides the pixel count by the elapsed time and kInvert turns that over into seconds
    // per pixel. A hundred passes in one second are 102,400,000 pixels, so about 9.8 ns each.
    state.counters["s/px"] = benchmark::Counter(double(plane) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

static void BM_KernelLUT(benchmark::State& state) { kernelCase(state, warmLook()); }
// The kernel cases leave out UseRealTime, so their rates rest on CPU time. Time spent waiting for
// a core on a busy machine is then not counted.
BENCHMARK(BM_KernelLUT)->Name("Kernel/RAVXLUTMappingEffect")->Unit(benchmark::kMillisecond);
static void BM_KernelCurve(benchmark::State& state) { kernelCase(state, toneCurve()); }
BENCHMARK(BM_KernelCurve)->Name("Kernel/RAVXCurveEffect")->Unit(benchmark::kMillisecond);
static void BM_Kernel(benchmark::State& state, const std::string& id, std::vector<std::pair<std::string, float>> values)
{
    kernelCase(state, effect(id, values));
}
// Built like EFFECT_CASE but without UseRealTime, so that the result follows CPU time; the
// settings are variadic for the same reason.
#define KERNEL_CASE(tag, id, ...) \
    BENCHMARK_CAPTURE(BM_Kernel, tag, id, __VA_ARGS__)->Name("Kernel/" id)->Unit(benchmark::kMillisecond)
// Exposure at 0, to be read beside the 0.5 case below: both carry the same copy and the same 1000
// kernel calls per pass, so the difference shows what the setting itself costs.
KERNEL_CASE(None, "RAVXExposureEffect", { { "Exposure", 0 } });
KERNEL_CASE(Exposure, "RAVXExposureEffect", { { "Exposure", 0.5f } });
KERNEL_CASE(HSL, "RAVXHSLEffect", { { "RedHue", 20 }, { "BlueSaturation", 30 }, { "GreenLuminance", -20 } });
KERNEL_CASE(ColorBalance, "RAVXColorBalanceEffect", { { "ShadowsCyanRed", -20 }, { "HighlightsYellowBlue", -20 } });
KERNEL_CASE(FilmGrain, "RAVXFilmGrainEffect", { { "Amount", 40 } });
KERNEL_CASE(HighKey, "RAVXHighKeyEffect", { { "Amount", 50 } });
KERNEL_CASE(LowKey, "RAVXLowKeyEffect", { { "Amount", 50 } });
KERNEL_CASE(Contrast, "RAVXContrastEffect", { { "Contrast", 20 } });
KERNEL_CASE(Highlights, "RAVXHighlightsEffect", { { "Highlights", -30 }, { "Shadows", 25 }, { "Whites", 10 }, { "Blacks", -10 } });
KERNEL_CASE(Saturation, "RAVXSaturationEffect", { { "Saturation", 20 }, { "Vibrance", 15 } });
KERNEL_CASE(WhiteBalance, "RAVXWhiteBalanceEffect", { { "Temperature", 15 }, { "Tint", 5 } });
