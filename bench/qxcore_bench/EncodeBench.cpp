// A 24 MP 8-bit result encoded in memory, as an export or a batch item does it (no source
// metadata). Encode/Jpeg24, quality 90: argument 0 Qt's own writer (one thread), argument 1
// QXImageDestination::encode (the engine's encoder, in bands on every core). Encode/Tiff24:
// QXImageDestination::encode with the TIFF compression tag given as the argument (1 none,
// 5 LZW, 8 Deflate).
#include "BenchCpu.h"
#include "BenchInputs.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

namespace {

QImage input24()
{
    QImage image(bench::kInputWidth, bench::kInputHeight, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(bench::inputValue(x, y, c));
    }
    return image;
}

void BM_Encode_Jpeg24(benchmark::State& state)
{
    static const QImage image = input24();
    const QVariantMap properties{{QStringLiteral("kCGImageDestinationLossyCompressionQuality"), 0.9}};
    bench::CpuCounter cpu{state};
    for (auto _ : state) {
        QByteArray bytes;
        if (state.range(0) == 0) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.write(image);
        } else {
            bytes = QXImageDestination::encode(image, QXImageDestination::TypeJPEG, properties, {}).value_or(QByteArray());
        }
        if (bytes.isEmpty())
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Encode_Tiff24(benchmark::State& state)
{
    static const QImage image = input24();
    const QVariantMap properties{
        {QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Compression"), int(state.range(0))}}}};
    bench::CpuCounter cpu{state};
    for (auto _ : state) {
        const QByteArray bytes =
            QXImageDestination::encode(image, QXImageDestination::TypeTIFF, properties, {}).value_or(QByteArray());
        if (bytes.isEmpty())
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

BENCHMARK(BM_Encode_Tiff24)->Name("Encode/Tiff24")->Arg(1)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode_Jpeg24)->Name("Encode/Jpeg24")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
