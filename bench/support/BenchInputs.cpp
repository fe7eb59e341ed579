/*
 * Generates the benchmark pictures from a function of pixel position and hands out their paths.
 * Each public function names a file and passes a writer to ensure(), which runs it only when that
 * file is missing from the data folder. The writers all draw on inputValue(), a gradient or sine
 * wave plus hashed noise, so the formats can be compared on the same picture. A writer that fails
 * leaves the caller with an empty path.
 */
#include "BenchInputs.h"

#include "BenchData.h"
#include "fixtures/Fixtures.h"
#include "ravx/io/JpegCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace bench {

namespace {

// A uniform value in (0, 1) from a position, so every pixel's noise is the same
// on every run and every machine.
double uniform(uint64_t key)
{
    // Integer mixing in the manner of SplitMix64: unsigned overflow wraps by definition, and
    // neighbouring keys come out unrelated.
    key += 0x9E3779B97F4A7C15ull;
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
    key ^= key >> 31;
    // The top 53 bits fill a double's precision; the added half keeps the result above 0, so the
    // logarithm in gaussian() stays finite.
    return (double(key >> 11) + 0.5) / 9007199254740992.0;
}

// Box-Muller transform: two uniform draws give one normal value of mean 0 and sigma 1.
double gaussian(int x, int y, int c)
{
    // Multiplying by 4 leaves two low bits for the channel, so c must stay within 0 to 3 or it
    // would share noise with the next pixel. Doubling the key below then gives each of the two
    // draws a key of its own.
    const uint64_t key = (uint64_t(uint32_t(y)) << 32 | uint32_t(x)) * 4 + uint64_t(c);
    const double u1 = uniform(key * 2), u2 = uniform(key * 2 + 1);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

fixtures::Pattern pattern()
{
    return [](int x, int y) {
        return ravx::PixelRGB<float> { inputValue(x, y, 0) / 255.0f, inputValue(x, y, 1) / 255.0f,
                                       inputValue(x, y, 2) / 255.0f };
    };
}

// Writes through a temporary name, so an interrupted run leaves no half input.
std::string ensure(const std::string& name, const std::function<bool(const std::string&)>& write)
{
    // Held while the writer runs, so a second thread asking for the same input waits and then
    // finds it finished. It does not reach across processes.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string path = dataFolder() + "/" + name;
    // Only the name is checked: after a change to the pattern or a writer, the old file is reused
    // until it is deleted.
    if (std::filesystem::exists(path))
        return path;
    const std::string partial = path + ".part";
    if (!write(partial))
        return {};
    std::filesystem::rename(partial, path);
    return path;
}

float linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float encoded(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

bool writeBracket(const std::string& path, int ev)
{
    // One EV doubles the light: ev -2 gives gain 0.25 and 1/240 s, ev 2 gives gain 4 and 1/15 s,
    // so the EXIF times match the pixels.
    const float gain = std::exp2(float(ev));
    fixtures::Exif exif;
    exif.iso = 100;
    exif.fNumber = 8;
    exif.exposureTime = std::exp2(double(ev)) / 60.0;
    return fixtures::writeJpeg(
        path, kInputWidth, kInputHeight,
        [gain](int x, int y) {
            // The gain applies to linear light, and encoded() clips whatever exceeds 1. At ev 2,
            // input values from 137 up become full white.
            float v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = encoded(linear(inputValue(x, y, c) / 255.0f) * gain);
            return ravx::PixelRGB<float> { v[0], v[1], v[2] };
        },
        exif, 90);
}

} // namespace

int inputValue(int x, int y, int c)
{
    double v;
    switch (c) {
    case 0: v = x * 255.0 / (kInputWidth - 1); break;
    case 1: v = y * 255.0 / (kInputHeight - 1); break;
    default: v = (std::sin(0.02 * x) * std::cos(0.013 * y) + 1) * 127; break;
    }
    // Noise is added before rounding and clamping, so near the ends of a gradient part of it is
    // cut off. Column 0 has red 0 and column 5999 red 255 before noise.
    return int(std::clamp(std::lround(v + 12.0 * gaussian(x, y, c)), 0l, 255l));
}

std::string in24Tiff()
{
    return ensure("in24.tif", [](const std::string& p) {
        return fixtures::writeTiff(p, kInputWidth, kInputHeight, pattern(), 8);
    });
}

std::string in24Jpeg()
{
    return ensure("in24.jpg", [](const std::string& p) {
        return fixtures::writeJpeg(p, kInputWidth, kInputHeight, pattern(), {}, 90);
    });
}

std::string in24JpegVariant(int n)
{
    return ensure("in24_open" + std::to_string(n) + ".jpg", [n](const std::string& p) {
        return fixtures::writeJpeg(
            p, kInputWidth, kInputHeight,
            [n](int x, int y) {
                // The noise moves along with the pattern because the shifted column is its key.
                // With n = 1, column 5990 reads column 27.
                const int shifted = (x + 37 * n) % kInputWidth;
                return ravx::PixelRGB<float> { inputValue(shifted, y, 0) / 255.0f, inputValue(shifted, y, 1) / 255.0f,
                                               inputValue(shifted, y, 2) / 255.0f };
            },
            {}, 90);
    });
}

std::string in24RestartJpeg()
{
    return ensure("in24_restart.jpg", [](const std::string& p) {
        // The engine's own writer puts a restart marker at every MCU row of a large picture.
        std::vector<uint8_t> rgb(size_t(kInputWidth) * kInputHeight * 3);
        for (int y = 0; y < kInputHeight; ++y)
            for (int x = 0; x < kInputWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(y) * kInputWidth + size_t(x)) * 3 + size_t(c)] = uint8_t(inputValue(x, y, c));
        ravx::JpegEncodeOptions options;
        options.quality = 90;
        const std::vector<uint8_t> file = ravx::encodeJpeg(rgb.data(), size_t(kInputWidth) * 3, kInputWidth,
                                                           kInputHeight, options);
        // An empty result from the encoder counts as failure, so no empty file takes the input's
        // name.
        return !file.empty() && fixtures::writeBytes(p, file);
    });
}

std::string in24Dng()
{
    return ensure("in24.dng", [](const std::string& p) {
        fixtures::DngOptions options;
        options.whiteLevel = 4095;
        options.make = "Zevbench";
        options.model = "Mosaic 24";
        options.uniqueCameraModel = "Zevbench Mosaic 24";
        return fixtures::writeDng(p, kInputWidth, kInputHeight, pattern(), options);
    });
}

std::string in24Bracket(int ev)
{
    if (ev == -2)
        return ensure("in24_ev-2.jpg", [](const std::string& p) { return writeBracket(p, -2); });
    if (ev == 2)
        return ensure("in24_ev+2.jpg", [](const std::string& p) { return writeBracket(p, 2); });
    // Any ev other than -2 and 2 gets the unshifted exposure.
    return ensure("in24_ev0.jpg", [](const std::string& p) { return writeBracket(p, 0); });
}

} // namespace bench
