#include "ravx/hdr/MakeHDR.h"

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ravx;

namespace {

float encodeSRGB(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}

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
        exif.exposureTime = std::exp2(ev) / 60.0;
        const int shift = ev == -2 ? shiftDark : 0;
        const auto pattern = [ev, shift, ghost](int x, int y) {
            const bool object = ghost && ev == 2 && x >= 20 && x <= 30 && y < kHeight / 2;
            const float v = encodeSRGB(scene(std::clamp(x - shift, 0, kWidth - 1)) * std::exp2(float(ev))
                                       * (object ? 0.1f : 1.0f));
            return PixelRGB<float> { v, v, v };
        };
        paths.push_back(folder.file("ev" + std::to_string(ev + 2) + ".jpg"));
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
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);

    const auto data = merged->imageData(SizeZero, RectZero, false);
    const int y = kHeight / 2;
    // The middle bracket answered is the 0 EV one: it clips from scene value 1 on.
    EXPECT_NEAR(middle->at(int(kWidth * 0.1), y).g, scene(int(kWidth * 0.1)), 0.02);
    EXPECT_GT(middle->at(kWidth - 1, y).g, 0.99f);

    float previous = -1;
    for (int x = 0; x < kWidth; ++x) {
        const float v = data->at(x, y).g;
        if (scene(x) < 0.5f) {
            EXPECT_NEAR(v, middle->at(x, y).g, 0.02f + 0.05f * middle->at(x, y).g) << "x " << x;
        }
        EXPECT_LE(v, 1.0f);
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
    for (const int x : { 10, 30, 50, 70, 90 })
        EXPECT_NEAR(data->at(x, 5).g, scene(x), 0.06f * scene(x)) << "x " << x;
}

TEST(HDRMerge, AlignmentUndoesAShiftedBracket)
{
    fixtures::TempFolder folder;
    HDRSettings settings;
    settings.radianceOutput = true;
    const auto paths = writeBrackets(folder, 6);
    const auto unaligned = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    settings.alignment = true;
    const auto aligned = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
    // Only the -2 EV bracket sees these highlights; moved, it darkens them until aligned.
    // The bitmaps place the darkest one within a pixel (a 5.6 % step of this scene).
    for (const int x : { 75, 82, 90 }) {
        EXPECT_NEAR(aligned->at(x, 5).g, scene(x), 0.07f * scene(x)) << "x " << x;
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
    settings.ghostRefImageIdx = 1; // the 0 EV bracket
    settings.ghostAmount = 60;
    const auto clean = make_HDR(paths, settings, SizeZero, {}).first->imageData(SizeZero, RectZero, false);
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
    missing.push_back(folder.file("missing.jpg"));
    EXPECT_FALSE(make_HDR(missing, {}, SizeZero, {}).first);
    auto mismatched = paths;
    mismatched.push_back(folder.file("small.jpg"));
    ASSERT_TRUE(fixtures::writeJpeg(mismatched.back(), 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    const auto [image, middle] = make_HDR(mismatched, {}, SizeZero, {});
    EXPECT_FALSE(image);
    EXPECT_FALSE(middle);
}
