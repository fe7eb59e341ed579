/*
 * Times basic picture operations on one synthetic 24-megapixel float picture: resampling, affine
 * copy, colour conversion, compression and clamping. Each case takes the shared picture from
 * source24(), prepares its targets and helpers, and then repeats one operation in the benchmark
 * loop. report() turns the iteration count into megapixels per second for the cases that call it.
 * The picture is handed out as non-const data that the cases share, so a case that changes pixels
 * has to work on a copy.
 */
#include <benchmark/benchmark.h>

#include "ravx/core/ColorTransform.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageCompressorProxy.h"
#include "ravx/core/MatView.h"
#include "ravx/core/Resample.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace ravx;

namespace {

// 6000 × 4000 in linear light, the same pattern as the benchmark TIFF without its noise.
const std::shared_ptr<RGBImageData>& source24()
{
    static const auto data = [] {
        auto d = std::make_shared<RGBImageData>(_Size<int> { 6000, 4000 });
        // The first two channels ramp from 0 to just under 1 (5999/6000 at the right edge). The
        // third moves a product in -1..1 into 0..1, so no value leaves that range.
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x)
                d->at(x, y) = { x / 6000.0f, y / 4000.0f,
                                float((std::sin(0.02 * x) * std::cos(0.013 * y) + 1) * 0.5) };
        return d;
    }();
    return data;
}

void report(benchmark::State& state)
{
    // 24 stands for the source's megapixels, whatever the size of the target. Ten passes in half a
    // second give 240 / 0.5 = 480 Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

static void BM_Resize_AreaToPreview(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(source24()->resize({ 1500, 1000 }, RectZero, ResizeFilter::Area));
    report(state);
}
BENCHMARK(BM_Resize_AreaToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Resize_Lanczos3Half(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(source24()->resize({ 3000, 2000 }, RectZero, ResizeFilter::Lanczos3));
    report(state);
}
BENCHMARK(BM_Resize_Lanczos3Half)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same resample from the source held as planes, as an export's bands are.
static void BM_Resize_Lanczos3HalfPlanes(benchmark::State& state)
{
    std::vector<cv::Mat> planes;
    cv::split(matView(*source24()), planes);
    // Made once before the loop, so the timing covers resampleRows alone. Sizes here are width
    // first, while cv::Mat takes rows first, hence 2000, 3000 below.
    const Lanczos3Resampler resampler({ 6000, 4000 }, cv::Rect2d(0, 0, 6000, 4000), { 3000, 2000 });
    cv::Mat half(2000, 3000, CV_32FC3);
    for (auto _ : state)
        benchmark::DoNotOptimize(resampler.resampleRows(planes, 0, 0, half));
    report(state);
}
BENCHMARK(BM_Resize_Lanczos3HalfPlanes)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Image_PreviewFromPyramid(benchmark::State& state)
{
    const auto image = Image::create(source24());
    image->pyramidLevel(3); // built once, as a loaded image keeps it
    for (auto _ : state)
        benchmark::DoNotOptimize(image->resize({ 1500, 1000 }, RectZero, true));
}
BENCHMARK(BM_Image_PreviewFromPyramid)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_AffineCopy_RotatedFull(benchmark::State& state)
{
    AffineTransform t;
    const float a = 0.1f;
    // A pure turn by 0.1 rad (about 5.7°): the four entries have determinant 1, so the picture is
    // not scaled.
    t.m11 = std::cos(a);
    t.m21 = -std::sin(a);
    t.m12 = std::sin(a);
    t.m22 = std::cos(a);
    RGBImageData target({ 6000, 4000 });
    for (auto _ : state)
        source24()->copyAffineTransformedTo(target, { 0, 0, 6000, 4000 }, t, RectZero);
    report(state);
}
BENCHMARK(BM_AffineCopy_RotatedFull)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Color_WorkingToSRGB(benchmark::State& state)
{
    RGBImageData target(source24()->size(), ColorProfileSRGB);
    for (auto _ : state)
        colorTransformIpp(source24()->data(), target.data(), ColorProfileWorking, ColorProfileSRGB,
                          ColorDataTypeRGBFloat, source24()->size());
    report(state);
}
BENCHMARK(BM_Color_WorkingToSRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Compressor_Compress(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
        bytes = ImageCompressorProxy::compress(*source24()).size();
    // Uses the size from the last pass; a ratio of 3 means the compressed bytes take a third of
    // the raw ones.
    state.counters["ratio"] = double(source24()->byteCount()) / double(bytes);
    report(state);
}
BENCHMARK(BM_Compressor_Compress)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Compressor_Uncompress(benchmark::State& state)
{
    const auto bytes = ImageCompressorProxy::compress(*source24());
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageCompressorProxy::uncompress(bytes));
    report(state);
}
BENCHMARK(BM_Compressor_Uncompress)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Clamp(benchmark::State& state)
{
    // clamp() works in place, so it gets its own copy and the shared picture stays as it was for
    // the other cases.
    auto copy = source24()->copy();
    for (auto _ : state)
        copy->clamp();
    report(state);
}
BENCHMARK(BM_Clamp)->Unit(benchmark::kMillisecond)->UseRealTime();
