// The denoise tool's effect at preview and full size on in24.tif, at the tuning of the
// shipped "Medium" and "Very High" strength presets (Resources/BundleDenoisePresetInfo.plist).
#include <benchmark/benchmark.h>

#include "BenchCpu.h"
#include "BenchInputs.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/io/ImageReader.h"
#include "ravx/processor/ImageProcessor.h"

#include <cstdlib>
#include <memory>

using namespace ravx;

namespace {

// One image serves all the denoise cases. It is read and its pyramid requested on the first call,
// before any timing starts, and a failed read aborts.
const std::shared_ptr<Image>& denoiseSource()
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

// The image layer goes in first and the adjustment layer with the effect second. The parameter is
// reached by position, so the effect must keep it at index 0: that one parameter carries the
// strength as its value and the three tuning numbers as named points.
std::unique_ptr<ImageProcessor> denoiseStack(float strength, float luminance, float colour, float detail)
{
    auto e = EffectFactory::instance()->makeEffectWithID("RAVXQuietmarkEffect");
    auto p = e->getCurrentParameters();
    p[0].setValue(strength);
    p[0].setOptionalData(EffectNamedPoints { { "RAVXDenoiseEffect", { { "Luminance", luminance }, { "Color", colour }, { "Detail", detail } } } });
    e->setParameters(p);
    auto processor = std::make_unique<ImageProcessor>();
    processor->addLayer(std::make_shared<ImageLayer>(denoiseSource()));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(e);
    processor->addLayer(layer);
    return processor;
}

// The megapixel figure is taken from the caller and not measured, so it must match the size that
// the settings produce.
void run(benchmark::State& state, ImageProcessor& p, const ImageProcessorSettings& s, double megapixels)
{
    p.startProcessing(s); // pyramid and caches made once, as in the tool
    {
        bench::CpuCounter cpu { state };
        for (auto _ : state)
            benchmark::DoNotOptimize(p.startProcessing(s));
    }
    state.counters["Mpx/s"] = benchmark::Counter(megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// A 6000 × 4000 picture fitted into 1700 × 1700 becomes 1700 × 1133, about 1.93 megapixels per
// iteration; the rate is counted on that output size, not on the source.
static void BM_Denoise_Preview(benchmark::State& state, float strength, float luminance, float colour, float detail)
{
    auto p = denoiseStack(strength, luminance, colour, detail);
    ImageProcessorSettings s;
    s.fitSize = { 1700, 1700 };
    s.useCache = false;
    run(state, *p, s, 1700.0 * 1133.0 / 1e6);
}

// No fit size is set here, so each iteration is counted as the full 24 megapixels.
static void BM_Denoise_Full(benchmark::State& state, float strength, float luminance, float colour, float detail)
{
    auto p = denoiseStack(strength, luminance, colour, detail);
    ImageProcessorSettings s;
    s.isExport = true;
    s.useCache = false;
    run(state, *p, s, 24.0);
}

// The numbers after the case name are passed on in order as strength, luminance, colour and
// detail.
BENCHMARK_CAPTURE(BM_Denoise_Preview, Medium, 20, 20, 30, 0)->Name("Denoise/Preview1700/Medium")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Denoise_Preview, VeryHigh, 95, 95, 70, 25)->Name("Denoise/Preview1700/VeryHigh")->Unit(benchmark::kMillisecond)->UseRealTime();
// MinTime asks for at least two seconds of measuring, because slow full-size renders would
// otherwise give few iterations to average.
BENCHMARK_CAPTURE(BM_Denoise_Full, Medium, 20, 20, 30, 0)->Name("Denoise/Full24MP/Medium")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Denoise_Full, VeryHigh, 95, 95, 70, 25)->Name("Denoise/Full24MP/VeryHigh")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
