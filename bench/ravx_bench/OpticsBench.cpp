// Object removal, HDR merge and lens correction on 24-megapixel pictures.
#include <benchmark/benchmark.h>

#include "BenchCpu.h"
#include "BenchInputs.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageMetadata.h"
#include "ravx/core/ThreadPool.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/effects/EffectParametersContext.h"
#include "ravx/hdr/MakeHDR.h"
#include "ravx/inpaint/InpaintImage.h"
#include "ravx/io/ImageReader.h"
#include "ravx/metadata/LensDatabase.h"
#include "ravx/metadata/QuorbeckExifData.h"
#include "ravx/processor/ImageProcessor.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace ravx;

namespace {

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the high-water
// mark of the whole process and never falls: it includes the decoded input and whatever ran
// before. Run a case alone to read its own peak.
void peakMemory(benchmark::State& state)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0;
}

// Decodes the TIFF on the first call and hands the same read-only pixels to every later caller. A
// failed read ends the program, because there would be nothing to time.
std::shared_ptr<const RGBImageData> picture24()
{
    static const std::shared_ptr<const RGBImageData> data = [] {
        auto read = ImageReader::instance()->readImage(bench::in24Tiff(), {}, ImageReader::ReadFlagsBase, {});
        if (!read)
            std::abort();
        return std::shared_ptr<const RGBImageData>(read->imageData(SizeZero, RectZero, false));
    }();
    return data;
}

} // namespace

// One round object of 2 % of the picture (radius 391 px) in the middle, the automatic
// method (patches for an area this size), default effort.
static void BM_Inpaint_Area2Percent24MP(benchmark::State& state)
{
    const auto source = picture24();
    auto mask = std::make_shared<MaskImage>(source->size());
    // Solves pi * r² = 2 % of the pixels: for 24,000,000 pixels that is sqrt(480,000 / pi), about
    // 391.
    const float radius = std::sqrt(0.02f * float(source->pixelCount()) / float(M_PI));
    const float cx = 0.5f * float(source->width()), cy = 0.5f * float(source->height());
    // Distances are taken from pixel centres (the + 0.5), so the disc lies evenly about the
    // middle. The mask is hard: 1 inside, 0 outside, with no soft edge.
    for (int y = 0; y < source->height(); ++y)
        for (int x = 0; x < source->width(); ++x)
            mask->at(x, y) = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) <= radius ? 1.0f : 0.0f;
    auto destination = std::make_shared<RGBImageData>(source->size());
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        const int result = inpaint_image(source, destination, mask, InpaintMethodAutomatic, 0.5f, nullptr, nullptr,
                                         nullptr, nullptr);
        if (result != InpaintResultSuccess)
            state.SkipWithError("inpainting failed");
    }
    // How the fill compares with what surrounds it (a ring out to 1.25 radii), so a faster
    // search can be seen to fill as well: the mean and the spread of green, ×1000.
    double sum[2] = { 0, 0 }, squares[2] = { 0, 0 }, count[2] = { 0, 0 };
    // The same distance as for the mask sorts each pixel: k = 0 is the filled disc, k = 1 the ring
    // around it, and anything beyond 1.25 radii is left out. With a radius of 391 the ring ends
    // near 489 and holds about 0.56 times as many pixels as the disc.
    for (int y = 0; y < source->height(); ++y)
        for (int x = 0; x < source->width(); ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d > 1.25f * radius)
                continue;
            const int k = d <= radius ? 0 : 1;
            const double v = destination->at(x, y).g;
            sum[k] += v;
            squares[k] += v * v;
            ++count[k];
        }
    for (int k = 0; k < 2; ++k) {
        // The spread is the standard deviation, from the mean of the squares less the square of
        // the mean. Values 0.2 and 0.4 give 0.1 - 0.09 = 0.01, so a spread of 0.1, shown as 100.
        // On a flat area rounding can push the difference just below zero, which max() catches
        // before the root.
        const double mean = sum[k] / count[k];
        state.counters[k ? "ringMean" : "fillMean"] = 1000 * mean;
        state.counters[k ? "ringSpread" : "fillSpread"] = 1000 * std::sqrt(std::max(0.0, squares[k] / count[k] - mean * mean));
    }
    peakMemory(state);
}
BENCHMARK(BM_Inpaint_Area2Percent24MP)->Name("Inpaint/Area2Percent24MP")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Three 24-megapixel JPEG brackets (−2, 0, +2 EV) read, merged and tone mapped.
static void BM_HDR_Merge(benchmark::State& state, bool allOptions)
{
    const std::vector<std::string> paths { bench::in24Bracket(2), bench::in24Bracket(0), bench::in24Bracket(-2) };
    HDRSettings settings;
    if (allOptions) {
        settings.alignment = true;
        settings.ghostReduction = true;
        settings.ghostAmount = 50;
        // Counted from 0, entry 1 of paths is the 0 EV bracket, the middle exposure. Keep the two
        // in step when the list changes.
        settings.ghostRefImageIdx = 1;
        settings.chromaticAbberationReduction = true;
    }
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        auto merged = make_HDR(paths, settings, SizeZero, {});
        if (!merged.first)
            state.SkipWithError("merge failed");
        benchmark::DoNotOptimize(merged);
    }
    peakMemory(state);
}
BENCHMARK_CAPTURE(BM_HDR_Merge, Defaults, false)->Name("HDR/Merge3x24MP")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_HDR_Merge, AllOptions, true)->Name("HDR/Merge3x24MP/AlignGhostCA")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A full-resolution render of the lens correction with the profile of a wide zoom at its
// widest (distortion, vignetting, chromatic aberration), as an export renders it.
static void BM_Lens_Profile24MP(benchmark::State& state, bool withProfile)
{
    auto exif = std::make_shared<QuorbeckExifData>();
    // Focal length and f-number describe the shot at the wide end with the aperture fully open.
    // They travel with the profile in the metadata, which the image carries.
    exif->focalLength = 16;
    exif->fNumber = 2.8f;
    exif->lensProfile = LensDatabase::shared().findProfile("Canon", "Canon EOS 5D Mark III", "EF16-35mm f/2.8L USM");
    // Without the profile the first case would time a render with nothing to correct, so a failed
    // lookup stops the program. The lookup runs for the manual case too.
    if (!exif->lensProfile)
        std::abort();
    ImageMetadata metadata;
    metadata.setExif(exif);
    auto source = Image::create(picture24(), metadata);
    auto effect = EffectFactory::instance()->makeEffectWithID("RAVXLensCorrectionEffect");
    auto parameters = effect->getCurrentParameters();
    // The two cases share all of the setup and differ only here: one switches on the profile and
    // chromatic aberration corrections, the other sets manual distortion. Parameters that match
    // neither test keep their values.
    for (auto& p : parameters) {
        if (withProfile && (p.name() == "AutoLensCorrectionOn" || p.name() == "ChromaticAberrationOn"))
            p.setValue(1);
        if (!withProfile && p.name() == "Distortion")
            p.setValue(10);
    }
    effect->setParameters(parameters);
    // The context is made from the image, so the effect can reach the lens data in its metadata.
    effect->setParametersContext(std::make_shared<EffectParametersContext>(source));
    ImageProcessor processor;
    processor.addLayer(std::make_shared<ImageLayer>(source));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(effect);
    processor.addLayer(layer);
    ImageProcessorSettings s;
    s.isExport = true;
    s.useCache = false;
    {
        // The block ends the counter's life right after the loop, before the rate is written.
        bench::CpuCounter cpu { state };
        for (auto _ : state)
            benchmark::DoNotOptimize(processor.startProcessing(s));
    }
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Lens_Profile24MP, Profile, true)->Name("Lens/Profile24MP")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Lens_Profile24MP, Manual, false)->Name("Lens/ManualDistortion24MP")->Unit(benchmark::kMillisecond)->UseRealTime();

// The transform group with manual distortion and defringe, as one warp of the whole picture:
// keystone, a slight turn and a scale, exported at full resolution.
static void BM_Lens_Transform24MP(benchmark::State& state)
{
    auto effect = EffectFactory::instance()->makeEffectWithID("RAVXLensCorrectionEffect");
    auto parameters = effect->getCurrentParameters();
    // Each parameter is matched by its name and the rest keep their values. The list is a local
    // copy, so nothing reaches the effect until setParameters() below.
    for (auto& p : parameters) {
        if (p.name() == "Distortion")
            p.setValue(10);
        if (p.name() == "Vertical")
            p.setValue(30);
        if (p.name() == "Rotate")
            p.setValue(2.5f);
        if (p.name() == "Scale")
            p.setValue(110);
        if (p.name() == "DefringeOn")
            p.setValue(1);
    }
    effect->setParameters(parameters);
    ImageProcessor processor;
    processor.addLayer(std::make_shared<ImageLayer>(picture24()));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(effect);
    processor.addLayer(layer);
    ImageProcessorSettings s;
    s.isExport = true;
    s.useCache = false;
    {
        bench::CpuCounter cpu { state };
        for (auto _ : state)
            benchmark::DoNotOptimize(processor.startProcessing(s));
    }
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lens_Transform24MP)->Name("Lens/Transform24MP")->Unit(benchmark::kMillisecond)->UseRealTime();
