/*
 * Runs the built-in effects through the factory and the full renderer and checks what they do to
 * pixels. Most tests make an effect with a few values, render it over a synthetic image and
 * compare the result with the input, either pixel by pixel or through the summary numbers of
 * stats. The thresholds state a direction and a rough size, not exact output, so an effect's
 * formula can change a little without breaking them. The schema test is different: it looks at
 * parameter names, order, clamping and the state hash without rendering.
 */
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "RenderFixtures.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/ImageProcessor.h"

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <filesystem>
#include <random>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// Two grey halves, 0.2 and 0.6, with noise from a fixed seed so that each run sees the same
// picture. The draw l is added to all three channels, while red and blue each get a further draw
// of their own. Green therefore carries no chroma noise, which makes it the steadiest channel for
// measuring the step.
std::shared_ptr<RGBImageData> noisy(int w, int h, float sigma, float chromaSigma)
{
    auto img = std::make_shared<RGBImageData>(_Size<int> { w, h });
    std::mt19937 rng(7);
    std::normal_distribution<float> n(0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float base = x < w / 2 ? 0.2f : 0.6f;
            const float l = n(rng) * sigma;
            img->at(x, y) = { base + l + n(rng) * chromaSigma, base + l, base + l + n(rng) * chromaSigma };
        }
    return img;
}

} // namespace

TEST(EffectLibrary, EveryBuiltInEffectIsSupportedAndIdentityAtItsDefaults)
{
    const char* ids[] = { "RAVXDevelopCommonEffectID", "RAVXRawDevelopCommonEffectID", "RAVXSharpenEffect",
                          "RAVXDetailsEffect",         "RAVXDenoiseEffect",            "RAVXDenoiseLaplacianEffect",
                          "RAVXLensCorrectionEffect",  "RAVXTextureOverlayEffect" };
    const auto supported = EffectFactory::instance()->supportedEffects();
    auto image = ravxtest::patternImage(40, 30);
    for (const char* id : ids) {
        EXPECT_NE(std::find(supported.begin(), supported.end(), id), supported.end()) << id;
        auto e = make(id, {});
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->isIdentity()) << id;
        auto out = apply(image, e);
        EXPECT_LT(ravxtest::maxDifference(*out, *image), 1e-6f) << id;
    }
    // An unknown identifier has to give an empty pointer, not a default effect.
    EXPECT_FALSE(EffectFactory::instance()->makeEffectWithID("RAVXNoSuchEffect"));
}

TEST(EffectLibrary, SchemasTheCoreReliesOn)
{
    auto sharpen = make("RAVXSharpenEffect", {});
    const auto p = sharpen->getCurrentParameters();
    // The size is asserted first because the lines below, and the clamping checks further down,
    // address these parameters by index. Reordering them in the effect breaks this test even if
    // the names stay.
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0].name(), "Amount");
    EXPECT_EQ(p[1].name(), "Radius");
    EXPECT_EQ(p[2].name(), "Masking");
    EXPECT_EQ(p[3].name(), "Dehalo");
    auto raw = make("RAVXRawDevelopCommonEffectID", {});
    const EffectParameter* profile = findParameter(raw->parameters(), "Texture");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->optionalDataKind(), OptionalDataKind::ProfilePath);
    EXPECT_FALSE(findParameter(make("RAVXDevelopCommonEffectID", {})->parameters(), "Texture"));

    // Values are clamped to the range, non-numbers fall back to the default, and
    // optional data of the wrong kind is dropped.
    auto q = sharpen->getCurrentParameters();
    q[0].setValue(1000);
    q[1].setValue(std::nanf(""));
    q[2].setOptionalData(std::vector<float> { 1, 2 });
    sharpen->setParameters(q);
    // The values are read back through the effect, so the checks hold whether setValue or
    // setParameters does the correcting: 1000 ends as 100, the top of the range, and the NaN ends
    // as 50, the default.
    EXPECT_FLOAT_EQ(sharpen->parameters()[0].value(), 100);
    EXPECT_FLOAT_EQ(sharpen->parameters()[1].value(), 50);
    EXPECT_FALSE(hasOptionalData(sharpen->parameters()[2].optionalData()));
    // Only the optional data changes between the two hashes, so the second can differ only if that
    // data feeds the hash.
    const uint64_t before = raw->stateHash();
    auto r = raw->getCurrentParameters();
    for (auto& x : r)
        if (x.name() == "Texture")
            x.setOptionalData(std::string("/profiles/camera.dcp"));
    raw->setParameters(r);
    EXPECT_NE(raw->stateHash(), before);
}

TEST(EffectLibrary, MainParametersMovePixelsTheRightWay)
{
    auto image = ravxtest::patternImage(64, 48);
    // The lambdas below hold this by reference, so it has to be declared before the cases and live
    // as long as they do. Both sides of each comparison come from images of equal size, as stats
    // requires.
    const Stats base = stats(*image);
    struct Case {
        const char* id;
        Values values;
        std::function<bool(const Stats&)> expectation;
        const char* what;
    };
    // Each case leaves the parameters it does not name at their defaults. Small is tried with both
    // signs, which catches an effect that ignores the sign.
    const Case cases[] = {
        { "RAVXDevelopCommonEffectID", { { "Exposure", 1 } }, [&](const Stats& s) { return s.mean > base.mean * 1.8; }, "brighter" },
        { "RAVXDevelopCommonEffectID", { { "Exposure", -1 } }, [&](const Stats& s) { return s.mean < base.mean * 0.6; }, "darker" },
        { "RAVXDevelopCommonEffectID", { { "Saturation", 60 } }, [&](const Stats& s) { return s.chroma > base.chroma * 1.3; }, "more saturated" },
        { "RAVXDevelopCommonEffectID", { { "Saturation", -100 } }, [&](const Stats& s) { return s.chroma < base.chroma * 0.05; }, "grey" },
        { "RAVXDevelopCommonEffectID", { { "Contrast", 80 } }, [&](const Stats& s) { return s.variance > base.variance * 1.1; }, "more contrast" },
        { "RAVXDevelopCommonEffectID", { { "Shadows", 80 } }, [&](const Stats& s) { return s.mean > base.mean; }, "lifted shadows" },
        { "RAVXRawDevelopCommonEffectID", { { "Exposure", 1 } }, [&](const Stats& s) { return s.mean > base.mean * 1.8; }, "brighter" },
        { "RAVXSharpenEffect", { { "Amount", 100 }, { "Masking", 0 } }, [&](const Stats& s) { return s.highFrequency > base.highFrequency * 1.2; }, "sharper" },
        { "RAVXDetailsEffect", { { "Small", 100 } }, [&](const Stats& s) { return s.highFrequency > base.highFrequency * 1.2; }, "more detail" },
        { "RAVXDetailsEffect", { { "Small", -100 } }, [&](const Stats& s) { return s.highFrequency < base.highFrequency * 0.8; }, "softer" },
        { "RAVXLensCorrectionEffect", { { "Vignette", 100 } }, [&](const Stats& s) { return s.mean > base.mean * 1.05; }, "brighter corners" },
    };
    for (const auto& c : cases) {
        auto out = apply(image, make(c.id, c.values));
        ASSERT_TRUE(out);
        EXPECT_TRUE(c.expectation(stats(*out))) << c.id << ": " << c.what;
    }
}

TEST(EffectLibrary, DenoisersLowerNoiseAndKeepTheEdge)
{
    auto image = noisy(96, 64, 0.04f, 0.04f);
    const Stats base = stats(*image);
    for (const auto& [id, values] : std::vector<std::pair<std::string, Values>> {
             { "RAVXDenoiseEffect", { { "Luminance", 80 }, { "Color", 80 } } },
             { "RAVXDenoiseLaplacianEffect", { { "Amount", 100 } } } }) {
        auto out = apply(image, make(id, values));
        const Stats s = stats(*out);
        // The clean step also counts towards highFrequency, but gives only about 0.003 against
        // about 0.03 from the noise. The figure can therefore fall by half while the edge stays
        // sharp.
        EXPECT_LT(s.highFrequency, base.highFrequency * 0.5) << id;
        // The step between the halves survives.
        double left = 0, right = 0;
        for (int y = 0; y < 64; ++y) {
            // The step lies at column 48, so columns 20 and 75 are both well clear of it.
            // Averaging 64 rows brings the noise of 0.04 down to about 0.04 / 8 = 0.005, small
            // beside the clean difference of 0.4 and the bound of 0.3.
            left += out->at(20, y).g / 64;
            right += out->at(75, y).g / 64;
        }
        EXPECT_GT(right - left, 0.3) << id;
    }
    auto colour = apply(image, make("RAVXDenoiseEffect", { { "Color", 100 } }));
    // Both halves are grey, so all the chroma in the base figure is noise and a drop cannot come
    // from lost picture colour.
    EXPECT_LT(stats(*colour).chroma, base.chroma * 0.6);
}

TEST(EffectLibrary, LensDistortionMovesPixelsRadially)
{
    // A bright dot near a corner moves outwards when barrel distortion is straightened.
    auto image = std::make_shared<RGBImageData>(_Size<int> { 101, 81 }, PixelRGB<float> { 0.1f, 0.1f, 0.1f });
    for (int y = 14; y < 17; ++y)
        for (int x = 14; x < 17; ++x)
            image->at(x, y) = { 1, 1, 1 };
    // Gives the distance of the brightest pixel from the image centre, which is (50, 40) for 101
    // by 81 pixels. The dot's own centre at (15, 15) starts about 43.0 away.
    auto brightest = [&](float distortion) {
        auto out = apply(image, make("RAVXLensCorrectionEffect", { { "Distortion", distortion } }));
        int bx = 0, by = 0;
        float best = 0;
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 101; ++x)
                if (out->at(x, y).g > best) {
                    best = out->at(x, y).g;
                    bx = x;
                    by = y;
                }
        return std::hypot(bx - 50.0, by - 40.0);
    };
    const double r = std::hypot(15 - 50.0, 15 - 40.0);
    EXPECT_GT(brightest(100), r + 1.0);  // straightening barrel distortion pushes edges out
    EXPECT_LT(brightest(-100), r - 1.0); // the other sense pulls them in
}

TEST(EffectLibrary, TextureOverlayLaysTheFileOverTheImage)
{
    const auto folder = std::filesystem::temp_directory_path() / "ravx-texture-test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "stripes.png").string();
    cv::Mat stripes(16, 16, CV_8UC3);
    // White and black have equal channels, so OpenCV's blue-green-red order does not matter here,
    // and PNG keeps the values exactly.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            stripes.at<cv::Vec3b>(y, x) = x < 8 ? cv::Vec3b(255, 255, 255) : cv::Vec3b(0, 0, 0);
    ASSERT_TRUE(cv::imwrite(path, stripes));
    auto grey = std::make_shared<RGBImageData>(_Size<int> { 32, 16 }, PixelRGB<float> { 0.4f, 0.4f, 0.4f });
    // With the aspect ratio released, the 16 pixel wide texture is to fill the 32 pixel wide
    // image, so its white columns 0 to 7 cover 0 to 15. Columns 4 and 28 are read because they lie
    // far from the border between the halves at 16.
    auto out = apply(grey, make("RAVXTextureOverlayEffect", { { "Amount", 100 }, { "KeepAspectRatio", 0 } }, path));
    EXPECT_GT(out->at(4, 8).g, 0.6f);  // white half of the texture brightens
    EXPECT_LT(out->at(28, 8).g, 0.2f); // black half darkens
    // A missing file leaves the image alone.
    auto none = apply(grey, make("RAVXTextureOverlayEffect", { { "Amount", 100 } }, (folder / "missing.png").string()));
    EXPECT_LT(ravxtest::maxDifference(*none, *grey), 1e-6f);
    std::filesystem::remove_all(folder);
}
