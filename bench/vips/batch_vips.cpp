// The batch bench's chain through libvips's C++ API, file by file in one process on all
// cores (benchmark only, never part of the application):
//   batch_vips OUT_FOLDER IN.jpg...
// exposure +0.5 EV in linear light and contrast +20 as one 8-bit table into linear light,
// chroma × 1.2 about the luminance in linear light, unsharp mask sigma 1 amount 1, half
// size with Lanczos-3, JPEG quality 90 (the steps of light_chain_vips without its curve).
#include "VipsLightSteps.h"

#include <vips/vips8>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using vips::VImage;


int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER IN.jpg...\n", argv[0]);
        return 2;
    }
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> linear = vipslight::exposureContrastToLinear();
    std::vector<double> saturation = vipslight::saturationMatrix();
    try {
        for (int i = 2; i < argc; ++i) {
            VImage in = VImage::new_from_file(argv[i], VImage::option()->set("access", VIPS_ACCESS_RANDOM));
            VImage toLinear = VImage::new_from_memory(linear.data(), linear.size() * sizeof(float), 256, 1, 1,
                                                      VIPS_FORMAT_FLOAT);
            VImage x = in.maplut(toLinear).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB));
            VImage matrix = VImage::new_from_memory(saturation.data(), saturation.size() * sizeof(double), 3, 3, 1,
                                                    VIPS_FORMAT_DOUBLE);
            x = x.recomb(matrix).colourspace(VIPS_INTERPRETATION_sRGB);
            VImage f = x.cast(VIPS_FORMAT_FLOAT);
            x = f * 2 - f.gaussblur(1.0);
            x = x.resize(0.5, VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3)).cast(VIPS_FORMAT_UCHAR);
            const std::string name = std::string(argv[i]).substr(std::string(argv[i]).find_last_of('/') + 1);
            x.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                .jpegsave((std::string(argv[1]) + "/" + name).c_str(), VImage::option()->set("Q", 90));
            std::printf("file %d/%d done\n", i - 1, argc - 2);
        }
    } catch (const vips::VError& e) {
        std::fprintf(stderr, "vips: %s\n", e.what());
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("batch_vips %d files: wall %.3f s, peak RSS %.0f MB\n", argc - 2, wall, double(usage.ru_maxrss) / 1024.0);
    vips_shutdown();
    return 0;
}
