// The light chain through libvips's C++ API, to time the engine's light_chain against
// in the same run (benchmark only, never part of the application):
//   light_chain_vips IN.tif OUT.tif
// Written as the fastest libvips program found for the chain: random access, the first steps
// as one 8-bit table into linear light, the unsharp mask as a Gaussian blur's difference (the
// colourspace roads and libvips's own sharpen, on L* of LabS, were slower: docs/PERFORMANCE.md).
// The same six steps: exposure +0.5 EV in linear light; contrast +20 around mid grey,
// gamma-encoded; chroma × 1.2 about the luminance in linear light; the tone curve through (0,0) (64,48) (192,208) (255,255)
// as a natural cubic spline; unsharp mask sigma 1 amount 1; 50 % with Lanczos-3; 8-bit TIFF.
#include "VipsLightSteps.h"

#include <vips/vips8>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using vips::VImage;

namespace {

// 256 entries of the natural cubic spline through the points, clamped to 0…255.
std::vector<unsigned char> curveTable()
{
    const std::array<double, 4> x { 0, 64, 192, 255 }, y { 0, 48, 208, 255 };
    const int n = int(x.size());
    std::array<double, 4> y2 {}, u {};
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2;
        y2[i] = (sig - 1) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    std::vector<unsigned char> table(256);
    int k = 0;
    for (int v = 0; v < 256; ++v) {
        while (k < n - 2 && v > x[k + 1])
            ++k;
        const double h = x[k + 1] - x[k], a = (x[k + 1] - v) / h, b = (v - x[k]) / h;
        const double s = a * y[k] + b * y[k + 1] + ((a * a * a - a) * y2[k] + (b * b * b - b) * y2[k + 1]) * h * h / 6;
        table[size_t(v)] = static_cast<unsigned char>(std::lround(std::clamp(s, 0.0, 255.0)));
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.tif OUT.tif\n", argv[0]);
        return 2;
    }
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    const auto start = std::chrono::steady_clock::now();
    try {
        // Random access: with sequential access the sharpen-then-resize stage is an order of
        // magnitude slower.
        VImage in = VImage::new_from_file(argv[1], VImage::option()->set("access", VIPS_ACCESS_RANDOM));
        // 1–2. Exposure in linear light, back to 8-bit sRGB, contrast around mid grey, 8 bits
        //    again: a function of each 8-bit input value, so one table into linear light.
        std::vector<float> linear = vipslight::exposureContrastToLinear();
        VImage toLinear = VImage::new_from_memory(linear.data(), linear.size() * sizeof(float), 256, 1, 1,
                                                  VIPS_FORMAT_FLOAT);
        VImage x = in.maplut(toLinear).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB));
        // 3. Saturation: chroma × 1.2 about the luminance in linear light, as the engine does
        //    it: one 3 × 3 matrix (the road through LCh would time colour conversions instead).
        std::vector<double> saturation = vipslight::saturationMatrix();
        VImage matrix = VImage::new_from_memory(saturation.data(), saturation.size() * sizeof(double), 3, 3, 1,
                                                VIPS_FORMAT_DOUBLE);
        x = x.recomb(matrix).colourspace(VIPS_INTERPRETATION_sRGB);
        // 4. Tone curve on 8-bit values.
        const auto table = curveTable();
        VImage lut = VImage::new_from_memory(const_cast<unsigned char*>(table.data()), table.size(), 256, 1, 1,
                                             VIPS_FORMAT_UCHAR);
        x = x.cast(VIPS_FORMAT_UCHAR).maplut(lut);
        // 5. Unsharp mask: x + 1 · (x − blur(x, sigma 1)).
        VImage f = x.cast(VIPS_FORMAT_FLOAT);
        x = f * 2 - f.gaussblur(1.0);
        // 6. Half size, Lanczos-3; 8-bit out.
        x = x.resize(0.5, VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3)).cast(VIPS_FORMAT_UCHAR);
        x.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).tiffsave(argv[2]);
    } catch (const vips::VError& e) {
        std::fprintf(stderr, "vips: %s\n", e.what());
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("light_chain_vips wall %.3f s, peak RSS %.0f MB\n", wall, double(usage.ru_maxrss) / 1024.0);
    vips_shutdown();
    return 0;
}
