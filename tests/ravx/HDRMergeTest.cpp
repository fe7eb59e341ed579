/*
 * Checks the merging of exposure brackets into one picture by making pictures whose true radiance
 * is known, writing them to a temporary folder and comparing what make_HDR returns with the
 * formula that drew them. The bracket writer can also shift one exposure or plant a moving object,
 * which gives the alignment and ghost tests their faults to correct. Colour fringes and colour
 * noise are tested twice, by calling the correction directly on pictures in memory and then
 * through a whole merge. Several tests run the merge with a setting off and again with it on,
 * reusing one settings object, so the order of the assignments between the runs matters.
 */
#include "ravx/hdr/MakeHDR.h"

#include "RenderFixtures.h"
#include "fixtures/Fixtures.h"
#include "ravx/hdr/ColorNoiseReduction.h"
#include "ravx/hdr/LateralChromaticAberration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace ravx;

namespace {

// Turns linear light into an encoded value, for example 0.18 into about 0.461. The clamp comes
// first, so radiance above 1 is lost just as in an overexposed picture; the brackets get their
// clipped highlights from it.
float encodeSRGB(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

// Tests index columns and rows by these sizes, and scene() spreads its whole range over kWidth, so
// changing the width moves the clipping column and the radiance at each sampled x.
constexpr int kWidth = 96, kHeight = 64;
// Grey scene radiance rising exponentially left to right from deep shadow to four
// times the middle bracket's clipping point, which it passes at about x = 70.
float scene(int x) { return 0.02f * std::pow(200.0f, float(x) / float(kWidth - 1)); }

// Brackets at -2, 0 and +2 EV, written brightest first so the merge must sort them;
// the darkest one's picture optionally moved right.
// With `ghost`, the brightest one also shows a dark object that moved through the
// upper half of columns 20…30.
std::vector<std::string> writeBrackets(const fixtures::TempFolder& folder, int shiftDark = 0, bool ghost = false)
{
    std::vector<std::string> paths;
    for (const int ev : { 2, 0, -2 }) {
        fixtures::Exif exif;
        exif.iso = 100;
        exif.fNumber = 8;
        // Gives 4/60, 1/60 and 0.25/60 of a second. ISO and aperture stay equal, so the exposure
        // time alone tells the merge how far apart the brackets are.
        exif.exposureTime = std::exp2(ev) / 60.0;
        const int shift = ev == -2 ? shiftDark : 0;
        const auto pattern = [ev, shift, ghost](int x, int y) {
            // Covers rows 0 to 31 of the +2 EV bracket only. The lower half stays undisturbed as a
            // comparison for the ghost test.
            const bool object = ghost && ev == 2 && x >= 20 && x <= 30 && y < kHeight / 2;
            // Exposure and the object's factor of 0.1 are applied to linear light, before encoding
            // clips it. The +2 EV bracket therefore clips from scene value 0.25 on (about x = 45),
            // while the -2 EV one just reaches 1 at the last column. A shift repeats the first
            // column at the left edge.
            const float v = encodeSRGB(scene(std::clamp(x - shift, 0, kWidth - 1)) * std::exp2(float(ev))
                                       * (object ? 0.1f : 1.0f));
            return PixelRGB<float> { v, v, v };
        };
        paths.push_back(folder.file("ev" + std::to_string(ev + 2) + ".jpg"));
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(fixtures::writeJpeg(paths.back(), kWidth, kHeight, pattern, exif, 98));
    }
    return paths;
}

} // namespace

TEST(HDRMerge, ThreeBracketsKeepHighlightsAndTheMiddleExposuresTones)
{
    fixtures::TempFolder folder;
    const auto paths = writeBrackets(folder);
    std::vector<double> reported;
    const auto [merged, middle] = make_HDR(paths, HDRSettings {}, SizeZero, [&](double f) { reported.push_back(f); });
    ASSERT_TRUE(merged);
    ASSERT_TRUE(middle);
    ASSERT_EQ(merged->size(), (_Size<int> { kWidth, kHeight }));
    ASSERT_FALSE(reported.empty());
    // Progress may repeat a value but must not go back, and it has to finish on exactly 1.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);

    const auto data = merged->imageData(SizeZero, RectZero, false);
    const int y = kHeight / 2;
    // The middle bracket answered is the 0 EV one: it clips from scene value 1 on.
    EXPECT_NEAR(middle->at(int(kWidth * 0.1), y).g, scene(int(kWidth * 0.1)), 0.02);
    // The scene is 4 in the last column, so a bracket at 0 EV must be clipped there. Had another
    // bracket been returned as the middle one, the dark column checked just before would be off by
    // a factor of four.
    EXPECT_GT(middle->at(kWidth - 1, y).g, 0.99f);

    // Updated at every column, so the first comparison, at about x = 69 where the scene passes
    // 0.9, is with the column just left of it.
    float previous = -1;
    for (int x = 0; x < kWidth; ++x) {
        const float v = data->at(x, y).g;
        if (scene(x) < 0.5f) {
            EXPECT_NEAR(v, middle->at(x, y).g, 0.02f + 0.05f * middle->at(x, y).g) << "x " << x;
        }
        EXPECT_LE(v, 1.0f);
        // Holds up to about x = 92. The last columns, where the scene nears 4, may come close to
        // white but still have to rise.
        if (scene(x) < 3.5f) {
            EXPECT_LT(v, 0.99f) << "clipped at x " << x;
        }
        // Highlights the middle bracket clipped still rise.
        if (scene(x) > 0.9f) {
            EXPECT_GT(v, previous) << "flat at x " << x;
        }
        previous = v;
    }
}

TEST(HDRMerge, RadianceFollowsTheSceneBeyondTheMiddleBracketsRange)
{
    fixtures::TempFolder folder;
    HDRSettings settings;
    settings.radianceOutput = true;
    const auto [merged, middle] = make_HDR(writeBrackets(folder), settings, SizeZero, {});
    ASSERT_TRUE(merged);
    const auto data = merged->imageData(SizeZero, RectZero, false);
    // At x = 90 the scene is about 3.03, three times what the middle bracket can record, so the
    // value has to come from the -2 EV one. The tolerance is relative because the samples span
    // almost two powers of ten.
    for (const int x : { 10, 30, 50, 70, 90 })
        EXPECT_NEAR(data->at(x, 5).g, scene(x), 0.06f * scene(x)) << "x " << x;
}

TEST(HDRMerge, AlignmentUndoesAShiftedBracket)
{
    fixtures::TempFolder folder;
    HDRSettings settings;
    settings.radianceOutput = true;
    const auto paths = writeBrackets(folder, 6);
    // This run relies on alignment being off by default; the setting is switched on only for the
    // second run over the same files.
    const auto unaligned = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.alignment = true;
    const auto aligned = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    // Only the -2 EV bracket sees these highlights; moved, it darkens them until aligned.
    // The bitmaps place the darkest one within a pixel (a 5.6 % step of this scene).
    for (const int x : { 75, 82, 90 }) {
        EXPECT_NEAR(aligned->at(x, 5).g, scene(x), 0.07f * scene(x)) << "x " << x;
        // Moved by 6 columns, the dark bracket shows scene(x - 6), which is 200^(-6/95), or about
        // 0.72, of the true value. That lies well below the 0.85 limit, so the test first proves
        // that the shift does harm.
        EXPECT_LT(unaligned->at(x, 5).g, 0.85f * scene(x)) << "x " << x;
    }
}

TEST(HDRMerge, GhostReductionFollowsTheReferenceBracket)
{
    fixtures::TempFolder folder;
    HDRSettings settings;
    settings.radianceOutput = true;
    const auto paths = writeBrackets(folder, 0, true);
    const auto ghosted = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.ghostReduction = true;
    // The 0 EV bracket sits at index 1 both in the order written and in order of exposure, so this
    // holds whichever order the index refers to.
    settings.ghostRefImageIdx = 1; // the 0 EV bracket
    settings.ghostAmount = 60;
    const auto clean = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    // These columns lie inside the object. The scene there stays below 0.1, so even the +2 EV
    // bracket is unclipped and its darkened pixels pull the plain merge down. Row 10 crosses the
    // object, and kHeight - 5 = 59 lies in the half it never enters.
    for (const int x : { 22, 25, 28 }) {
        EXPECT_LT(ghosted->at(x, 10).g, 0.8f * scene(x)) << "x " << x;
        EXPECT_NEAR(clean->at(x, 10).g, scene(x), 0.15f * scene(x)) << "x " << x;
        // Where nothing moved, reduction changes nothing that matters.
        EXPECT_NEAR(clean->at(x, kHeight - 5).g, ghosted->at(x, kHeight - 5).g, 0.03f * scene(x)) << "x " << x;
    }
}

TEST(HDRMerge, UnreadableOrMismatchedBracketsGiveNothing)
{
    fixtures::TempFolder folder;
    auto paths = writeBrackets(folder);
    EXPECT_FALSE(make_HDR({}, {}, SizeZero, {}).first);
    auto missing = paths;
    // Three good brackets stay in the list: one unreadable file must fail the whole merge, not be
    // skipped. The same goes for the 8 x 8 picture below.
    missing.push_back(folder.file("missing.jpg"));
    EXPECT_FALSE(make_HDR(missing, {}, SizeZero, {}).first);
    auto mismatched = paths;
    mismatched.push_back(folder.file("small.jpg"));
    ASSERT_TRUE(fixtures::writeJpeg(mismatched.back(), 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    const auto [image, middle] = make_HDR(mismatched, {}, SizeZero, {});
    EXPECT_FALSE(image);
    EXPECT_FALSE(middle);
}

namespace {

// Sharp-edged grey squares (encoded values), the content of channel c drawn `scale[c]`
// larger about the centre, as a lens with lateral colour fringes draws it.
fixtures::Pattern fringedSquares(int w, int h, const std::array<float, 3>& scale)
{
    // Captures by value, since the returned pattern outlives the arguments of this call.
    return [=](int x, int y) {
        float v[3];
        for (int c = 0; c < 3; ++c) {
            const float cx = 0.5f * float(w), cy = 0.5f * float(h);
            // Dividing by the scale enlarges: at scale 1.004, a pixel 100 to the right of the
            // centre shows what belongs at about 99.6. The added 0.5 measures from pixel centres,
            // so the scaling is about the true middle of the picture.
            const float sx = cx + (float(x) + 0.5f - cx) / scale[size_t(c)];
            const float sy = cy + (float(y) + 0.5f - cy) / scale[size_t(c)];
            const float s = std::sin(sx * 0.26f) * std::sin(sy * 0.26f);
            // The product of sines changes sign about every 12 pixels, and tanh steepens that into
            // edges. Values stay between 0.1 and 0.9, so clipping cannot hide a fringe.
            v[c] = 0.5f + 0.4f * std::tanh(4.0f * s);
        }
        return PixelRGB<float> { v[0], v[1], v[2] };
    };
}

RGBImageDataPtr imageOf(int w, int h, const fixtures::Pattern& pattern)
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->at(x, y) = pattern(x, y);
    return image;
}

// Mean |red − green| and |blue − green| over the outer half of the picture: the fringes.
float fringes(const RGBImageData& image)
{
    // Pixels near the centre are left out because a scale error moves them too little to show. The
    // limit is half of the half-height: 60 pixels for a picture 240 high. The count is held at 1
    // or more, so a tiny picture gives 0 and not a division by zero.
    double sum = 0;
    size_t n = 0;
    const float cx = 0.5f * float(image.width()), cy = 0.5f * float(image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::hypot(float(x) - cx, float(y) - cy) > 0.5f * cy) {
                const auto& p = image.at(x, y);
                sum += std::fabs(p.r - p.g) + std::fabs(p.b - p.g);
                ++n;
            }
    return float(sum / double(std::max<size_t>(n, 1)));
}

// A linear congruential generator kept in the caller's variable, so a fixed seed gives the same
// noise in each run. The unsigned product wraps by design, and the low 8 bits are dropped because
// they repeat soonest.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Uniform, not Gaussian: the remainder 0 to 2000 maps to -1 to 1 and is then widened by 1.7, which
// gives a standard deviation of about 0.98 sigma. With sigma 0.02 the values stay within ±0.034.
float noise(uint32_t& state, float sigma) { return sigma * (float(nextRandom(state) % 2001) / 1000.0f - 1.0f) * 1.7f; }

} // namespace

TEST(HDRMerge, ChromaticAberrationIsMeasuredAndUndone)
{
    constexpr int w = 320, h = 240;
    // In the corners, 200 pixels from the centre, red lies about 0.8 pixel too far out and blue
    // 0.6 too far in. The tolerance of 0.0004 allows an error of 0.08 pixel there.
    const auto fringed = imageOf(w, h, fringedSquares(w, h, { 1.004f, 1.0f, 0.997f }));
    const auto measured = measureLateralChromaticAberration(*fringed);
    EXPECT_NEAR(measured.redScale, 1.004f, 0.0004f);
    EXPECT_NEAR(measured.blueScale, 0.997f, 0.0004f);
    // A picture without fringes, and one without edges, measure none.
    const auto clean = measureLateralChromaticAberration(*imageOf(w, h, fringedSquares(w, h, { 1, 1, 1 })));
    EXPECT_NEAR(clean.redScale, 1.0f, 0.0002f);
    EXPECT_NEAR(clean.blueScale, 1.0f, 0.0002f);
    const auto flat = measureLateralChromaticAberration(*imageOf(w, h, fixtures::solid(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(flat.redScale, 1.0f);
    EXPECT_EQ(flat.blueScale, 1.0f);

    // Through the merge, on one picture: the fringes go, the green stays.
    fixtures::TempFolder folder;
    const std::string path = folder.file("fringed.png");
    ASSERT_TRUE(fixtures::writePng(path, w, h, fringedSquares(w, h, { 1.004f, 1.0f, 0.997f }), 16));
    HDRSettings settings;
    // With a single picture, tone mapping would change the values as well, and the comparison
    // should see the fringe correction alone.
    settings.singleImageToneMapping = false;
    const auto plain = make_HDR({ path }, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.chromaticAbberationReduction = true;
    const auto reduced = make_HDR({ path }, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    EXPECT_LT(fringes(*reduced), 0.3f * fringes(*plain)) << fringes(*plain);
    // Exact equality: green is the reference that red and blue are fitted to, so it must not be
    // resampled.
    EXPECT_EQ(reduced->at(200, 150).g, plain->at(200, 150).g);
}

TEST(HDRMerge, ColourNoiseGoesWhileLuminanceAndColourEdgesStay)
{
    constexpr int w = 128, h = 96;
    const PixelRGB<float> left { 0.30f, 0.20f, 0.08f }, right { 0.05f, 0.12f, 0.40f };
    uint32_t seed = 7;
    auto noisy = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto& c = x < w / 2 ? left : right;
            // A braced list is evaluated left to right, so the three draws fall to red, green and
            // blue in a fixed order. Separate draws per channel are what make the noise coloured.
            noisy->at(x, y) = { c.r + noise(seed, 0.02f), c.g + noise(seed, 0.02f), c.b + noise(seed, 0.02f) };
        }
    // The reduction works in place, so it gets a copy and the noisy picture stays for comparison.
    RGBImageData cleaned(*noisy);
    reduceColorNoise(cleaned);
    const auto lum = [](const PixelRGB<float>& p) { return 0.2627f * p.r + 0.678f * p.g + 0.0593f * p.b; };
    // Spread of red's share of luminance in a flat patch of each side: the colour noise.
    const auto chromaNoise = [&](const RGBImageData& image, int x0) {
        // Standard deviation from the running sums of d and d². The difference of the two terms
        // can come out slightly below 0 by rounding, hence the max before the root. Starting at 8
        // and 80, the patches cover columns 8 to 47 and 80 to 119, well clear of the edge at 64.
        double s = 0, s2 = 0;
        int n = 0;
        for (int y = 20; y < 76; ++y)
            for (int x = x0; x < x0 + 40; ++x) {
                const double d = (image.at(x, y).r - lum(image.at(x, y))) / lum(image.at(x, y));
                s += d;
                s2 += d * d;
                ++n;
            }
        return std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
    };
    for (const int x0 : { 8, 80 })
        EXPECT_LT(chromaNoise(cleaned, x0), 0.2 * chromaNoise(*noisy, x0)) << "x " << x0;
    // Takes the worst single pixel, since a mean would let local changes of luminance cancel out.
    float worstLum = 0;
    for (size_t i = 0; i < cleaned.pixelCount(); ++i)
        worstLum = std::max(worstLum, std::fabs(lum(cleaned.data()[i]) - lum(noisy->data()[i])));
    EXPECT_LT(worstLum, 1e-5f);
    // Five pixels from the colour edge each side keeps its own colour (a plain blur of the
    // colour as wide as the noise needs would carry it across by twice that).
    const auto columnMean = [&](int x) {
        // Averaging 56 rows brings the noise down to about 0.003, so the 0.02 allowed below is a
        // limit on colour carried over the edge. Blue jumps by 0.32 there, so about a sixteenth of
        // the jump may leak.
        double s = 0;
        for (int y = 20; y < 76; ++y)
            s += cleaned.at(x, y).b;
        return s / 56;
    };
    EXPECT_NEAR(columnMean(w / 2 - 6), left.b, 0.02);
    EXPECT_NEAR(columnMean(w / 2 + 5), right.b, 0.02);
}

TEST(HDRMerge, ColourDenoiseIsForRawBracketsOnly)
{
    fixtures::TempFolder folder;
    HDRSettings settings;
    settings.colorDenoise = false;
    const auto paths = writeBrackets(folder);
    const auto off = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.colorDenoise = true;
    const auto on = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    // These brackets are JPEGs, so the switch must have no effect at all, not merely a small one.
    EXPECT_EQ(ravxtest::maxDifference(*off, *on), 0.0f);

    // A noisy RAW picture: the colour noise goes.
    const std::string raw = folder.file("noisy.dng");
    uint32_t seed = 11;
    // Every sample drawn is neutral, so differences between blue and red in the result are noise
    // and not picture content. The seed is captured by reference, so each call of the pattern
    // draws a new value.
    ASSERT_TRUE(fixtures::writeDng(raw, 96, 64, [&](int, int) {
        const float v = 0.25f + noise(seed, 0.03f);
        return PixelRGB<float> { v, v, v };
    }));
    settings.singleImageToneMapping = false;
    settings.colorDenoise = false;
    const auto rawOff = make_HDR({ raw }, settings, SizeZero, {}).first;
    settings.colorDenoise = true;
    const auto rawOn = make_HDR({ raw }, settings, SizeZero, {}).first;
    ASSERT_TRUE(rawOff && rawOn);
    // Spread of blue minus red relative to green. Green is held at 0.02 or more so that a nearly
    // black pixel cannot dominate, and a border of 8 pixels is left out.
    const auto spread = [](const RGBImageData& image) {
        double s = 0, s2 = 0;
        int n = 0;
        for (int y = 8; y < image.height() - 8; ++y)
            for (int x = 8; x < image.width() - 8; ++x) {
                const auto& p = image.at(x, y);
                const double d = (p.b - p.r) / std::max(0.02f, p.g);
                s += d;
                s2 += d * d;
                ++n;
            }
        return std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
    };
    const auto a = rawOff->imageData(SizeZero, RectZero, false), b = rawOn->imageData(SizeZero, RectZero, false);
    EXPECT_LT(spread(*b), 0.4 * spread(*a)) << spread(*a);
}

TEST(HDRMerge, OnePictureIsToneMappedWhenAsked)
{
    // Three bands, dark, middle and bright (linear 0.02, 0.18, 0.75), each with a fine
    // texture of ±20 %.
    constexpr int w = 192, h = 96;
    const auto band = [](int x) { return x < w / 3 ? 0.02f : (x < 2 * w / 3 ? 0.18f : 0.75f); };
    const auto pattern = [&](int x, int y) {
        // The brightest texture peak is 0.75 * 1.2 = 0.9, below 1, so encoding clips none of the
        // detail measured later.
        const float v = encodeSRGB(band(x) * (1.0f + 0.2f * std::sin(float(x) * 1.3f) * std::sin(float(y) * 1.1f)));
        return PixelRGB<float> { v, v, v };
    };
    fixtures::TempFolder folder;
    const std::string path = folder.file("one.png");
    ASSERT_TRUE(fixtures::writePng(path, w, h, pattern, 16));
    HDRSettings settings;
    settings.singleImageToneMapping = false;
    const auto plain = make_HDR({ path }, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.singleImageToneMapping = true;
    const auto mapped = make_HDR({ path }, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    // Returns the band's mean and its spread divided by that mean. Brightening a band evenly
    // leaves the second number alone, so it measures texture apart from tone. x0 must be a band's
    // left edge: 12 columns are cut off on each side, so for x0 = 0 columns 12 to 51 count, clear
    // of the steps between bands.
    const auto stats = [](const RGBImageData& image, int x0) {
        double s = 0, s2 = 0;
        int n = 0;
        for (int y = 16; y < h - 16; ++y)
            for (int x = x0 + 12; x < x0 + w / 3 - 12; ++x) {
                s += image.at(x, y).g;
                s2 += double(image.at(x, y).g) * image.at(x, y).g;
                ++n;
            }
        const double mean = s / n;
        return std::pair { mean, std::sqrt(std::max(0.0, s2 / n - mean * mean)) / mean };
    };
    // Off, the picture comes through as read: the band means are the scene's.
    EXPECT_NEAR(stats(*plain, 0).first, 0.02, 0.002);
    EXPECT_NEAR(stats(*plain, 2 * w / 3).first, 0.75, 0.03);
    const auto [darkBefore, darkTexture] = stats(*plain, 0);
    const auto [darkAfter, darkTextureAfter] = stats(*mapped, 0);
    const auto [brightBefore, brightTexture] = stats(*plain, 2 * w / 3);
    const auto [brightAfter, brightTextureAfter] = stats(*mapped, 2 * w / 3);
    // In numbers, the dark band has to rise from 0.02 to above 0.03 and the bright one to fall
    // from 0.75 to below about 0.68, while each keeps nine tenths of its relative texture.
    EXPECT_GT(darkAfter, 1.5 * darkBefore);     // shadows open
    EXPECT_LT(brightAfter, 0.9 * brightBefore); // highlights come down
    EXPECT_GT(darkTextureAfter, 0.9 * darkTexture); // and the detail stays
    EXPECT_GT(brightTextureAfter, 0.9 * brightTexture);
    for (size_t i = 0; i < mapped->pixelCount(); ++i)
        ASSERT_LE(mapped->data()[i].g, 1.0f);

    // Brackets are never tone mapped as one picture.
    const auto brackets = writeBrackets(folder);
    // singleImageToneMapping is still on from the run above. Three brackets must give the same
    // pixels to the last bit once it is off.
    const auto merged = make_HDR(brackets, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.singleImageToneMapping = false;
    const auto mergedOff = make_HDR(brackets, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    EXPECT_EQ(ravxtest::maxDifference(*merged, *mergedOff), 0.0f);
}
