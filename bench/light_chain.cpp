// The light chain, file in, file out, through the engine's public interface:
//   light_chain IN.tif OUT.tif   (no arguments: the generated in24.tif into the data folder)
// read; exposure +0.5 EV; contrast +20; saturation +20 %; tone curve through
// (0,0) (64,48) (192,208) (255,255); unsharp mask sigma 1 amount 1; resize to 50 %
// with Lanczos-3; write an 8-bit sRGB TIFF. Prints wall time and peak RSS.
#include "BenchData.h"
#include "BenchInputs.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/ImageWriter.h"
#include "ravx/processor/ImageProcessor.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ravx;

namespace {

std::shared_ptr<Effect> effect(const std::string& id, const std::vector<std::pair<std::string, float>>& values,
                               const std::string& curveName = {}, std::vector<float> curve = {})
{
    auto e = EffectFactory::instance()->makeEffectWithID(id);
    if (!e)
        return nullptr;
    auto p = e->getCurrentParameters();
    for (auto& q : p) {
        for (const auto& [name, v] : values)
            if (q.name() == name)
                q.setValue(v);
        if (!curveName.empty() && q.name() == curveName)
            q.setOptionalData(curve);
    }
    e->setParameters(p);
    return e;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 1) {
        std::fprintf(stderr, "usage: %s [IN.tif OUT.tif] (none: the generated in24.tif)\n", argv[0]);
        return 2;
    }
    const std::string in = argc == 3 ? argv[1] : bench::in24Tiff();
    const std::string out = argc == 3 ? argv[2] : bench::dataFolder() + "/light_chain_out.tif";
    const auto start = std::chrono::steady_clock::now();

    // The source's rows come from the file band by band as the render reads them.
    auto image = ImageReader::instance()->readImage(
        in, {}, ImageReader::ReadFlagsBase | ImageReader::ReadFlagStreamFromFile, {});
    if (!image) {
        std::fprintf(stderr, "cannot read %s\n", in.c_str());
        return 1;
    }
    const double readTime = seconds(start);

    // Curve points on 8-bit values, as the effect's data: midtone power 0.5 (no warp), then x, y pairs.
    const std::vector<float> curve { 0.5f, 0, 0, 64 / 255.0f, 48 / 255.0f, 192 / 255.0f, 208 / 255.0f, 1, 1 };
    // The sharpen effect's blur sigma is 0.4 + 2.6·Radius/100 and its amount 3·Amount/100;
    // no masking, and the widest halo allowance it has (it always keeps a small one).
    const float sharpenRadius = (1.0f - 0.4f) / 2.6f * 100.0f;
    const struct {
        const char* step;
        std::shared_ptr<Effect> effect;
    } steps[] = {
        { "exposure +0.5 EV", effect("RAVXExposureEffect", { { "Exposure", 0.5f } }) },
        { "contrast +20", effect("RAVXContrastEffect", { { "Contrast", 20 } }) },
        { "saturation +20 %", effect("RAVXSaturationEffect", { { "Saturation", 20 } }) },
        { "tone curve", effect("RAVXCurveEffect", {}, "RGB", curve) },
        { "unsharp mask sigma 1 amount 1",
          effect("RAVXSharpenEffect", { { "Amount", 100.0f / 3.0f }, { "Radius", sharpenRadius }, { "Masking", 0 }, { "Dehalo", 0 } }) },
    };

    ImageProcessor processor;
    processor.addLayer(std::make_shared<ImageLayer>(image));
    auto layer = std::make_shared<AdjustmentLayer>();
    bool complete = true;
    for (const auto& s : steps) {
        if (!s.effect) {
            std::printf("missing effect: %s (step skipped)\n", s.step);
            complete = false;
            continue;
        }
        layer->addEffect(s.effect);
    }
    processor.addLayer(layer);

    ImageProcessorSettings settings;
    settings.isExport = true;
    settings.useCache = false;
    // Rendered and resized band by band, each band encoded and written as it is made: neither
    // the full-size result nor the half-size one exists whole.
    const _Size<int> full = processor.canvasSize();
    const _Size<int> halfSize { (full.width + 1) / 2, (full.height + 1) / 2 };
    std::string error;
    const bool written = ImageWriter::writeTiffBands(
        out, halfSize, ColorProfileWorking,
        [&](const ImageWriter::BandSink& sink) { return processor.exportResizedBands(settings, halfSize, sink); }, 8,
        ColorProfileSRGB, true, &error);
    if (!written) {
        std::fprintf(stderr, "cannot render or write %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    const double total = seconds(start);

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("light_chain %dx%d -> %dx%d%s\n", full.width, full.height, halfSize.width, halfSize.height,
                complete ? "" : " (INCOMPLETE: see missing effects above)");
    // A streamed source is only opened here; its rows are read with the effects.
    std::printf("%s %.3f s, effects, resize and write %.3f s\n", image->source()->streamedPixels() ? "open" : "read",
                readTime, total - readTime);
    if (const auto stream = image->source()->streamedPixels())
        std::printf("source streamed: %zu chunks of %d rows read (%d in the picture), cache peak %.0f MB\n",
                    stream->chunksRead(), stream->chunkRows(), (full.height + stream->chunkRows() - 1) / stream->chunkRows(),
                    double(stream->peakCachedBytes()) / (1 << 20));
    std::printf("wall %.3f s, peak RSS %.0f MB\n", total, double(usage.ru_maxrss) / 1024.0);
    return complete ? 0 : 3;
}
