// Makes the sample images the start screen offers: procedural landscapes
// (sky, sun, hills, foliage, fine detail, a little sensor noise) as JPEGs with
// camera EXIF, and one small camera RAW (DNG) of the same kind of scene.
//
//     zevrane_make_samples <output folder>

#include <exiv2/exiv2.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The recipe for one landscape. renderScene uses the colours, sun, haze and seed; the date and
// camera values only feed the files' metadata. The initialisers in main fill the fields by
// position, so a change of order here must be made there too.
struct Scene {
    std::string name;
    cv::Vec3f skyTop, skyHorizon;  // linear RGB
    cv::Vec3f sunColour;
    cv::Point2f sun;               // fractions of the frame
    float sunRadius;               // fraction of the width
    cv::Vec3f farHills, nearHills, foliage;
    float haze;                    // 0 clear … 1 misty
    unsigned seed;
    std::string dateTime;
    double exposureTime, fNumber, focalLength;
    int iso;
};

// Smooth noise in 0…1: octaves of random values enlarged with bicubic steps.
cv::Mat fractalNoise(cv::Size size, int baseCells, int octaves, float persistence, cv::RNG& rng)
{
    cv::Mat sum(size, CV_32F, cv::Scalar(0));
    float amplitude = 1, total = 0;
    int cells = baseCells;
    // Each octave doubles the cells and multiplies the weight by persistence. With five octaves at
    // 0.5 the weights are 1, 0.5, 0.25, 0.125 and 0.0625, so the coarsest makes up about half of
    // the 1.9375 total.
    for (int octave = 0; octave < octaves; ++octave, cells *= 2, amplitude *= persistence) {
        // The grid follows the frame's shape, so cells come out roughly square: 6 cells on
        // 3000x2000 give 6 columns and 4 rows. The minimum of 2 matters for a ridge, where a
        // height of 1 would round the rows down to 0.
        cv::Mat coarse(std::max(2, cells * size.height / size.width), std::max(2, cells), CV_32F);
        rng.fill(coarse, cv::RNG::UNIFORM, 0.0f, 1.0f);
        cv::Mat fine;
        cv::resize(coarse, fine, size, 0, 0, cv::INTER_CUBIC);
        sum += fine * amplitude;
        total += amplitude;
    }
    // Dividing by the summed weights keeps the range the same for any number of octaves.
    sum /= total;
    return sum;
}

// A ridge line (row per column) from 1-D noise.
std::vector<float> ridge(int width, float base, float amplitude, int cells, cv::RNG& rng)
{
    cv::Mat noise = fractalNoise(cv::Size(width, 1), cells, 5, 0.5f, rng);
    std::vector<float> rows(width);
    // Noise of 0.5 lands on base, and 0 and 1 land one amplitude above and below it. With base
    // 1100 and amplitude 160, noise of 0.75 gives row 1180, which is lower in the frame because
    // rows count downwards.
    for (int x = 0; x < width; ++x)
        rows[x] = base + (noise.at<float>(0, x) - 0.5f) * 2 * amplitude;
    return rows;
}

// Paints back to front: sky, four ranges of hills, then foliage, each pass overwriting what lies
// behind it. The result is linear RGB and may fall outside 0…1; toSRGB8 and writeDng clamp it.
cv::Mat renderScene(const Scene& scene, cv::Size size)
{
    // One generator feeds every noise call in turn, so the same seed and size repeat the picture.
    // Adding, removing or moving a call changes all the noise after it.
    cv::RNG rng(scene.seed);
    const int w = size.width, h = size.height;
    cv::Mat image(size, CV_32FC3);
    const cv::Point2f sun(scene.sun.x * w, scene.sun.y * h);
    const float sunRadius = scene.sunRadius * w;

    // Sky: vertical gradient, a glow round the sun, soft clouds.
    cv::Mat clouds = fractalNoise(size, 6, 6, 0.55f, rng);
    for (int y = 0; y < h; ++y) {
        // The exponent below 1 brings the horizon colour in sooner: halfway down, t is already
        // about 0.57.
        const float t = std::pow(float(y) / h, 0.8f);
        auto* row = image.ptr<cv::Vec3f>(y);
        const float* cloud = clouds.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            cv::Vec3f c = scene.skyTop * (1 - t) + scene.skyHorizon * t;
            // Distance from the sun's centre in sun radii, so d < 1 is the disc itself.
            const float d = std::hypot(x - sun.x, y - sun.y) / sunRadius;
            // The glow fades smoothly and the disc adds a flat boost on top, which haze weakens:
            // 6.0 at haze 0, about 2.2 at haze 0.75.
            c += scene.sunColour * (0.9f * std::exp(-d * 0.35f) + (d < 1 ? 6.0f * (1 - 0.85f * scene.haze) : 0.0f));
            // Noise up to 0.55 leaves clear sky and cover is full from about 0.88. The last factor
            // thins clouds towards the horizon.
            const float cover = std::clamp((cloud[x] - 0.55f) * 3.0f, 0.0f, 1.0f) * (1 - t * 0.6f);
            c = c * (1 - cover * 0.6f) + cv::Vec3f(0.9f, 0.88f, 0.86f) * cover * 0.6f;
            row[x] = c;
        }
    }

    // Hills: far ranges pale with haze, near ones darker and textured.
    const int layers = 4;
    // Far to near, because a nearer range has to cover the one behind it.
    for (int layer = 0; layer < layers; ++layer) {
        const float depth = float(layer) / (layers - 1); // 0 far … 1 near
        // Nearer ridges sit lower and are flatter: at 2000 rows the base goes from 1100 to 1300
        // and the amplitude from 160 to 120.
        const auto top = ridge(w, (0.55f + 0.1f * depth) * h, (0.08f - 0.02f * depth) * h, 3 + layer * 2, rng);
        cv::Mat texture = fractalNoise(size, 40 + layer * 30, 6, 0.6f, rng);
        const cv::Vec3f colour = scene.farHills * (1 - depth) + scene.nearHills * depth;
        // The nearest range has no haze. At scene.haze 0.75 the farthest is 0.7 horizon colour.
        const float haze = scene.haze * (1 - depth) * 0.8f + 0.1f * (1 - depth);
        for (int y = 0; y < h; ++y) {
            auto* row = image.ptr<cv::Vec3f>(y);
            const float* tex = texture.ptr<float>(y);
            for (int x = 0; x < w; ++x) {
                if (y < top[x])
                    continue;
                // Texture contrast grows with nearness: the swing round 0.75 is about 0.07 on the
                // far range and 0.29 on the near one.
                const float shade = 0.75f + 0.45f * (tex[x] - 0.5f) * (0.3f + depth);
                cv::Vec3f c = colour * shade * (1.0f - 0.25f * (y - top[x]) / h);
                row[x] = c * (1 - haze) + scene.skyHorizon * haze;
            }
        }
    }

    // Foreground foliage: clumps of leaves, fine twigs, light from the sun's side.
    cv::Mat clumps = fractalNoise(size, 90, 5, 0.65f, rng);
    // At a width of 3000 the coarsest leaf cells are about 4 pixels wide, against about 33 for the
    // clumps.
    cv::Mat leaves = fractalNoise(size, 700, 3, 0.7f, rng);
    const auto fringe = ridge(w, 0.8f * h, 0.06f * h, 12, rng);
    for (int y = 0; y < h; ++y) {
        auto* row = image.ptr<cv::Vec3f>(y);
        const float* clump = clumps.ptr<float>(y);
        const float* leaf = leaves.ptr<float>(y);
        for (int x = 0; x < w; ++x) {
            // Clump noise moves the fringe by up to about 0.06 of the height, 120 rows at 2000,
            // and dense clumps reach higher.
            const float edge = fringe[x] - (clump[x] - 0.5f) * 0.12f * h;
            if (y < edge)
                continue;
            const float light = 0.35f + 0.9f * std::clamp(clump[x] * 1.2f - 0.1f, 0.0f, 1.0f) * (0.55f + 0.45f * float(x) / w);
            const float detail = 0.7f + 0.6f * (leaf[x] - 0.5f);
            cv::Vec3f c = scene.foliage * light * detail;
            if (leaf[x] > 0.72f)
                c += cv::Vec3f(0.08f, 0.09f, 0.02f); // sunlit leaf tips
            row[x] = c;
        }
    }

    // A little sensor noise, stronger in the shadows.
    cv::Mat grain(size, CV_32FC3);
    // The deviation is the same for all pixels in linear light. The sRGB curve is steepest near
    // black, so the grain shows most in dark areas.
    rng.fill(grain, cv::RNG::NORMAL, 0.0, 0.006);
    image += grain;
    return image;
}

// Linear light to 8-bit sRGB, BGR order for OpenCV.
cv::Mat toSRGB8(const cv::Mat& linear)
{
    cv::Mat out(linear.size(), CV_8UC3);
    for (int y = 0; y < linear.rows; ++y) {
        const auto* in = linear.ptr<cv::Vec3f>(y);
        auto* row = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < linear.cols; ++x) {
            cv::Vec3b pixel;
            for (int c = 0; c < 3; ++c) {
                // A gentle shoulder keeps the sun from clipping hard.
                float v = in[x][c];
                // Maps 1 to 0.8 and reaches 1 only at 4/3, so highlights up to there keep some
                // gradation. The max leaves negative grain values unscaled for the clamp below.
                v = v / (1.0f + 0.25f * std::max(0.0f, v));
                v = std::clamp(v, 0.0f, 1.0f);
                v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
                // Channel 0 is red in the input and goes to index 2, the red slot in BGR.
                pixel[2 - c] = cv::saturate_cast<uchar>(v * 255.0f + 0.5f);
            }
            row[x] = pixel;
        }
    }
    return out;
}


// Needs the image file to be in place already, since it opens it and adds tags to it. An Exiv2
// error is printed and returned as false, which main counts as a failed sample.
bool writeExif(const std::string& path, const Scene& scene, cv::Size size)
{
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Zevrane";
        exif["Exif.Image.Model"] = "Sample Landscapes";
        exif["Exif.Image.Software"] = "zevrane_make_samples";
        exif["Exif.Image.Orientation"] = uint16_t(1);
        exif["Exif.Photo.DateTimeOriginal"] = scene.dateTime;
        exif["Exif.Image.DateTime"] = scene.dateTime;
        // Stored as 1/n, so 1/250 s becomes the exact rational 1/250. This form only suits times
        // well under a second.
        exif["Exif.Photo.ExposureTime"] = Exiv2::URationalValue(Exiv2::URational(1, int(std::lround(1 / scene.exposureTime))));
        // Tenths keep one decimal: 5.6 is written as 56/10.
        exif["Exif.Photo.FNumber"] = Exiv2::URationalValue(Exiv2::URational(int(std::lround(scene.fNumber * 10)), 10));
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(scene.iso);
        exif["Exif.Photo.FocalLength"] = Exiv2::URationalValue(Exiv2::URational(int(std::lround(scene.focalLength * 10)), 10));
        exif["Exif.Photo.PixelXDimension"] = uint32_t(size.width);
        exif["Exif.Photo.PixelYDimension"] = uint32_t(size.height);
        // 1 stands for sRGB, matching the pixels that toSRGB8 made.
        exif["Exif.Photo.ColorSpace"] = uint16_t(1);
        exif["Exif.Photo.LensModel"] = "Sample 24-70mm";
        image->writeMetadata();
        return true;
    } catch (const Exiv2::Error& error) {
        std::fprintf(stderr, "zevrane_make_samples: EXIF of %s: %s\n", path.c_str(), error.what());
        return false;
    }
}

// An uncompressed 16-bit RGGB mosaic DNG whose camera sees linear sRGB.
bool writeDng(const std::string& path, const cv::Mat& linear, const Scene& scene)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const uint32_t width = uint32_t(linear.cols), height = uint32_t(linear.rows);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(32803)); // colour filter array
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // The whole picture is a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_MAKE, "Zevrane");
    TIFFSetField(tif, TIFFTAG_MODEL, "Sample Landscapes");
    TIFFSetField(tif, TIFFTAG_DATETIME, scene.dateTime.c_str());
    const uint16_t repeat[2] = { 2, 2 };
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    // Red, green, green, blue for the 2x2 tile, row by row. The site arithmetic in the pixel loop
    // must keep the same order.
    const uint8_t rggb[4] = { 0, 1, 1, 2 };
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, rggb);
    const uint8_t version[4] = { 1, 4, 0, 0 };
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Zevrane Sample Landscapes");
    // Samples are stored in 16 bits but scaled to 4095, and the tag tells readers where full white
    // lies.
    const uint32_t white = 4095;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    // XYZ (D65) to camera: the camera sees linear sRGB.
    const float matrix[9] = { 3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f, 0.0415560f,
        0.0556434f, -0.2040259f, 1.0572252f };
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));
    // Equal values mean a neutral grey reads the same in all three channels, so no white balance
    // gain is needed.
    const float neutral[3] = { 1, 1, 1 };
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    std::vector<uint16_t> row(width);
    bool ok = true;
    for (uint32_t y = 0; y < height; ++y) {
        const auto* in = linear.ptr<cv::Vec3f>(int(y));
        for (uint32_t x = 0; x < width; ++x) {
            // Numbers the place within the 2x2 tile. For x = 3, y = 2 the site is 1, so green is
            // kept; even row and column give red, odd row and column give blue.
            const int site = int(y & 1) * 2 + int(x & 1);
            const int channel = site == 0 ? 0 : site == 3 ? 2 : 1;
            // Half a stop under, as a camera exposes to keep the sky.
            const float v = std::clamp(in[x][channel] * 0.7f, 0.0f, 1.0f);
            // A linear 0.5 becomes 0.35 and is stored as 1433; light above about 1.43 clips at
            // white.
            row[x] = uint16_t(std::lround(v * white));
        }
        // One failed row marks the file as bad, but the loop runs on so that the handle is still
        // closed below.
        ok &= TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        // Exit code 2 is for wrong usage, 1 for samples that could not be written and 0 for
        // success.
        return 2;
    }
    Exiv2::XmpParser::initialize();
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    const std::vector<Scene> scenes = {
        { "Sunset Ridge", { 0.10f, 0.12f, 0.30f }, { 0.95f, 0.45f, 0.18f }, { 1.0f, 0.55f, 0.2f }, { 0.68f, 0.46f }, 0.018f,
            { 0.30f, 0.20f, 0.28f }, { 0.10f, 0.07f, 0.08f }, { 0.10f, 0.09f, 0.03f }, 0.35f, 11, "2018:06:21 20:41:07",
            1.0 / 250, 8.0, 35.0, 100 },
        { "Green Hills", { 0.08f, 0.22f, 0.62f }, { 0.55f, 0.70f, 0.90f }, { 1.0f, 0.95f, 0.85f }, { 0.22f, 0.16f }, 0.012f,
            { 0.30f, 0.42f, 0.55f }, { 0.10f, 0.28f, 0.06f }, { 0.09f, 0.26f, 0.04f }, 0.2f, 23, "2018:05:02 12:15:44",
            1.0 / 800, 11.0, 50.0, 200 },
        { "Misty Valley", { 0.35f, 0.38f, 0.42f }, { 0.70f, 0.72f, 0.72f }, { 0.5f, 0.48f, 0.42f }, { 0.5f, 0.25f }, 0.04f,
            { 0.50f, 0.54f, 0.55f }, { 0.12f, 0.16f, 0.12f }, { 0.07f, 0.13f, 0.07f }, 0.75f, 37, "2018:10:14 07:58:19",
            1.0 / 125, 5.6, 85.0, 400 },
    };
    int failures = 0;
    const cv::Size jpegSize(3000, 2000);
    for (const Scene& scene : scenes) {
        const std::string path = (folder / (scene.name + ".jpg")).string();
        // OpenCV picks the format from the extension, so the temporary name has to end in .jpg as
        // well.
        const std::string temporary = path + ".tmp.jpg";
        const cv::Mat linear = renderScene(scene, jpegSize);
        // Written beside the target and renamed, so an interrupted build leaves no half image.
        if (!cv::imwrite(temporary, toSRGB8(linear), { cv::IMWRITE_JPEG_QUALITY, 92 }) || !writeExif(temporary, scene, jpegSize)) {
            // A failed sample is counted and the remaining ones are still made.
            ++failures;
            continue;
        }
        std::filesystem::rename(temporary, path, error);
        failures += error ? 1 : 0;
    }
    // Same seed and same 3:2 shape as the Green Hills JPEG give the same coarse noise grids, so
    // this is that landscape at 900x600.
    const Scene& raw = scenes[1];
    const std::string dng = (folder / "Meadow.dng").string();
    if (!writeDng(dng + ".tmp", renderScene(raw, cv::Size(900, 600)), raw))
        ++failures;
    else
        std::filesystem::rename(dng + ".tmp", dng, error);
    failures += error ? 1 : 0;
    if (failures)
        std::fprintf(stderr, "zevrane_make_samples: %d sample(s) could not be written to %s\n", failures, argv[1]);
    return failures ? 1 : 0;
}
