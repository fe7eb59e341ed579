// The RAW development with a camera profile of the usual make (forward matrix, a 90 x 30
// hue/saturation map, a 36 x 8 x 16 look table, a tone curve) over in24.tif at full size,
// against the built-in profile.
#include <benchmark/benchmark.h>

#include "BenchCpu.h"
#include "BenchData.h"
#include "BenchInputs.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/io/ImageReader.h"
#include "ravx/metadata/DcpProfile.h"
#include "ravx/processor/ImageProcessor.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace ravx;

namespace {

// The picture is read on the first call and kept for the whole run, so both cases develop the same
// image and the read stays outside the timed loop. A failed read aborts, so develop() never gets a
// null image.
const std::shared_ptr<Image>& profileSource()
{
    static const auto image = [] {
        auto read = ImageReader::instance()->readImage(bench::in24Tiff(), {}, ImageReader::ReadFlagsBase, {});
        if (!read)
            std::abort();
        return read;
    }();
    return image;
}

// Entries are appended with saturation running fastest, then hue, then value, three floats each,
// so 90 × 30 × 1 gives 2700 entries and 8100 floats. The first float stays within ±4, the second
// climbs from 1.0 to 1 + 0.05 · 29/30 ≈ 1.048, and the third is a constant 1. The value index
// changes no number.
DcpProfile::HueSatTable table(uint32_t hues, uint32_t sats, uint32_t vals)
{
    DcpProfile::HueSatTable t;
    t.dims = { hues, sats, vals };
    for (uint32_t v = 0; v < vals; ++v)
        for (uint32_t h = 0; h < hues; ++h)
            for (uint32_t s = 0; s < sats; ++s)
                t.data.insert(t.data.end(), { 4.0f * std::sin(0.07f * float(h)), 1.0f + 0.05f * float(s) / float(sats), 1.0f });
    return t;
}

// The profile file is written once per process, on the first call; a failed write aborts.
const std::string& profilePath()
{
    static const std::string path = [] {
        DcpProfile p;
        p.profileName = "Bench Profile";
        p.colorMatrix1 = { 3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108, 0.0415560, 0.0556434, -0.2040259, 1.0572252 };
        p.calibrationIlluminant1 = 21;
        p.forwardMatrix1 = { 0.45, 0.38, 0.14, 0.23, 0.71, 0.06, 0.01, 0.10, 0.71 };
        p.hueSatMap1 = table(90, 30, 1);
        p.lookTable = table(36, 8, 16);
        p.lookTableEncoding = 1;
        // 257 points cover 0 to 1 with both ends included. The added term is zero at the ends and
        // largest in the middle, where 0.5 maps to 0.5375, so the curve keeps rising throughout.
        for (int i = 0; i <= 256; ++i) {
            const float x = float(i) / 256;
            p.toneCurve.insert(p.toneCurve.end(), { x, x + 0.15f * x * (1 - x) });
        }
        const std::string file = bench::dataFolder() + "/bench-profile.dcp";
        if (!writeDcpFile(p, file))
            std::abort();
        return file;
    }();
    return path;
}

// Both cases run the same two-layer stack and differ only in the string given to Texture.
// Parameters are matched by name, and a name that is not found is passed over without an error.
void develop(benchmark::State& state, const std::string& profile)
{
    auto e = EffectFactory::instance()->makeEffectWithID("RAVXRawDevelopCommonEffectID");
    auto p = e->getCurrentParameters();
    for (auto& q : p) {
        if (q.name() == "Exposure")
            q.setValue(0.3f);
        if (q.name() == "Texture")
            q.setOptionalData(profile);
    }
    e->setParameters(p);
    ImageProcessor processor;
    processor.addLayer(std::make_shared<ImageLayer>(profileSource()));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(e);
    processor.addLayer(layer);
    ImageProcessorSettings s;
    s.isExport = true;
    s.useCache = false;
    // One untimed render takes the first-use costs out of the measurement.
    processor.startProcessing(s);
    {
        bench::CpuCounter cpu { state };
        for (auto _ : state)
            benchmark::DoNotOptimize(processor.startProcessing(s));
    }
    // Each iteration counts as 24 megapixels and kIsRate divides by the elapsed time: 10
    // iterations in 2 s report 120 Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

static void BM_CameraProfile_BuiltIn(benchmark::State& state) { develop(state, {}); }
// profilePath() is evaluated before develop() starts, so writing the file is never timed.
static void BM_CameraProfile_Dcp(benchmark::State& state) { develop(state, profilePath()); }
BENCHMARK(BM_CameraProfile_BuiltIn)->Name("CameraProfile/Full24MP/ZevraneDefault")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraProfile_Dcp)->Name("CameraProfile/Full24MP/Dcp")->Unit(benchmark::kMillisecond)->UseRealTime();
