#include <benchmark/benchmark.h>

#include "BenchCpu.h"
#include "BenchData.h"
#include "BenchInputs.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/ImageWriter.h"

#include <stdexcept>

using namespace ravx;

namespace {

constexpr int32_t kFull = ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod
    | ImageReader::ReadFlagRawDevelop;
constexpr int32_t kFast = kFull | ImageReader::ReadFlagFastRawPreview;

void decode(benchmark::State& state, const std::string& path, int32_t flags, _Size<int> size)
{
    if (path.empty()) {
        state.SkipWithError("input could not be made");
        return;
    }
    auto reader = ImageReader::instance();
    bench::CpuCounter cpu { state };
    for (auto _ : state) {
        auto image = reader->readImage(path, size, flags, {});
        if (!image)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// The whole file into working-space pixels (linear Rec. 2020 float), orientation applied.
static void BM_Decode_Jpeg24_Full(benchmark::State& s) { decode(s, bench::in24Jpeg(), kFull, {}); }
// The same pixels with a restart marker at every MCU row: decoded in bands on every core.
static void BM_Decode_Jpeg24Restart_Full(benchmark::State& s) { decode(s, bench::in24RestartJpeg(), kFull, {}); }
// The preview road: fitted to 1700 px, the JPEG decoded at a DCT scale of 3/8.
static void BM_Decode_Jpeg24_Fit1700(benchmark::State& s) { decode(s, bench::in24Jpeg(), kFast, { 1700, 1700 }); }
static void BM_Decode_Tiff24_Full(benchmark::State& s) { decode(s, bench::in24Tiff(), kFull, {}); }
// White balance, AHD demosaic, camera matrix.
static void BM_Decode_Dng24_Full(benchmark::State& s) { decode(s, bench::in24Dng(), kFull, {}); }
// The fast RAW road: no embedded preview in this file, so a half-size decode.
static void BM_Decode_Dng24_FastPreview(benchmark::State& s) { decode(s, bench::in24Dng(), kFast, {}); }

BENCHMARK(BM_Decode_Jpeg24_Full)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_Jpeg24Restart_Full)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_Jpeg24_Fit1700)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_Tiff24_Full)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_Dng24_Full)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Decode_Dng24_FastPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 24 MP working-space result written as an 8-bit sRGB TIFF with its profile, as an export does.
static void BM_Write_Tiff24_8bit(benchmark::State& state)
{
    const auto image = ImageReader::instance()->readImageData(bench::in24Tiff(), {}, kFull, nullptr);
    if (!image) {
        state.SkipWithError("input could not be made");
        return;
    }
    const std::string path = bench::dataFolder() + "/write24.tif";
    bench::CpuCounter cpu { state };
    for (auto _ : state)
        if (!ImageWriter::writeTiff(path, *image, 8, ColorProfileSRGB, true))
            state.SkipWithError("write failed");
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Write_Tiff24_8bit)->Unit(benchmark::kMillisecond)->UseRealTime();

