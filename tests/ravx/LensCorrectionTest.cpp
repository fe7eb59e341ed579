#include "EffectFixtures.h"
#include "fixtures/Fixtures.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageMetadata.h"
#include "ravx/effects/EffectParametersContext.h"
#include "ravx/metadata/LensCorrectionGrid.h"
#include "ravx/metadata/LensDatabase.h"
#include "ravx/metadata/LensProfile.h"
#include "ravx/metadata/MetadataReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

constexpr int kWidth = 360, kHeight = 240;
constexpr float kBarrel = -0.05f; // poly5 k1: the lens pulls the corners in by about 14 %
constexpr float kRedScale = 1.01f; // the lens images red 1 % larger than green

// A lens database of one camera and one lens, with distortion, chromatic aberration and
// vignetting known to the test.
std::unique_ptr<LensDatabase> testDatabase(const fixtures::TempFolder& folder)
{
    const std::string path = folder.file("lenses.xml");
    std::ofstream(path) << R"(<lensdatabase version="1">
    <camera><maker>Testmaker</maker><model>Testcam 1</model><mount>Test</mount><cropfactor>1.5</cropfactor></camera>
    <lens><maker>Testmaker</maker><model>Testmaker 20mm f/2.8</model><mount>Test</mount><cropfactor>1.5</cropfactor>
        <calibration>
            <distortion model="poly5" focal="20" k1=")" << kBarrel << R"(" k2="0"/>
            <tca model="poly3" focal="20" vr=")" << kRedScale << R"(" vb="1" br="0" cr="0" bb="0" cb="0"/>
            <vignetting model="pa" focal="20" aperture="2.8" distance="1000" k1="-0.4" k2="0" k3="0"/>
        </calibration>
    </lens>
</lensdatabase>)";
    return LensDatabase::load(path);
}

// Distorted position of an ideal point: radius normalised to half the shorter side,
// r_d = r_u (1 + k1 r_u²). Solved backwards for r_u by Newton's method.
_Point<float> idealOf(float x, float y)
{
    const float cx = kWidth / 2.0f, cy = kHeight / 2.0f, unit = kHeight / 2.0f;
    const float dx = (x - cx) / unit, dy = (y - cy) / unit;
    const float rd = std::hypot(dx, dy);
    if (rd < 1e-6f)
        return { x, y };
    float ru = rd;
    for (int i = 0; i < 20; ++i)
        ru -= (ru * (1 + kBarrel * ru * ru) - rd) / (1 + 3 * kBarrel * ru * ru);
    const float k = ru / rd;
    return { cx + dx * k * unit, cy + dy * k * unit };
}

// Grey lines on light ground as this lens photographs them: one horizontal line near the
// top and one vertical line near the right edge, each about 2 pixels wide. The red
// channel is drawn `redScale` larger about the centre.
std::shared_ptr<RGBImageData> photographedLines(bool distorted, float redScale)
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { kWidth, kHeight });
    const auto ink = [](const _Point<float>& p) {
        const float d = std::min(std::fabs(p.y - 40.0f), std::fabs(p.x - 320.0f));
        return 0.8f - 0.7f * std::exp(-d * d / 2.0f);
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const auto scene = [&](float scale) {
                const float sx = kWidth / 2.0f + (px - kWidth / 2.0f) / scale;
                const float sy = kHeight / 2.0f + (py - kHeight / 2.0f) / scale;
                return distorted ? idealOf(sx, sy) : _Point<float> { sx, sy };
            };
            const float g = ink(scene(1.0f));
            image->at(x, y) = { ink(scene(redScale)), g, g };
        }
    return image;
}

// Centre of the dark line in column x (green), searched in rows 0…kHeight/2.
float lineRow(const RGBImageData& image, int x)
{
    double sum = 0, weight = 0;
    for (int y = 0; y < kHeight / 2; ++y) {
        const double w = std::max(0.0, 0.7 - double(image.at(x, y).g));
        sum += w * (y + 0.5);
        weight += w;
    }
    return weight > 0 ? float(sum / weight) : -1;
}

// How far the horizontal line bends between its middle and its ends.
float bow(const RGBImageData& image)
{
    float lo = 1e9f, hi = -1e9f;
    for (int x = 20; x < 290; x += 5) {
        const float r = lineRow(image, x);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    return hi - lo;
}

// Centre of the vertical line in row y, in one channel.
float lineColumn(const RGBImageData& image, int y, int channel)
{
    double sum = 0, weight = 0;
    for (int x = kWidth / 2 + 60; x < kWidth; ++x) {
        const auto& p = image.at(x, y);
        const float v = channel == 0 ? p.r : p.g;
        const double w = std::max(0.0, 0.7 - double(v));
        sum += w * (x + 0.5);
        weight += w;
    }
    return weight > 0 ? float(sum / weight) : -1;
}

std::shared_ptr<Effect> lensEffect(const Values& values, const std::shared_ptr<const LensProfile>& profile,
                                   const std::shared_ptr<RGBImageData>& image, const std::string& lensModel = "")
{
    auto exif = std::make_shared<QuorbeckExifData>();
    exif->focalLength = 20;
    exif->fNumber = 2.8f;
    exif->lensModel = lensModel;
    exif->lensProfile = profile;
    ImageMetadata metadata;
    metadata.setExif(exif);
    auto effect = make("RAVXLensCorrectionEffect", values);
    effect->setParametersContext(std::make_shared<EffectParametersContext>(Image::create(image, metadata)));
    return effect;
}

} // namespace

TEST(LensCorrection, TheProfileStraightensTheLensDistortion)
{
    fixtures::TempFolder folder;
    const auto database = testDatabase(folder);
    ASSERT_TRUE(database);
    const auto profile = database->findProfile("Testmaker", "Testcam 1", "Testmaker 20mm f/2.8");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->corrections(),
              LensProfile::CorrectDistortion | LensProfile::CorrectChromaticAberration | LensProfile::CorrectVignetting);

    const auto photo = photographedLines(true, 1.0f);
    const float before = bow(*photo);
    ASSERT_GT(before, 6.0f); // the fixture really is bent
    auto straightened = apply(photo, lensEffect({ { "AutoLensCorrectionOn", 1 } }, profile, photo));
    ASSERT_TRUE(straightened);
    EXPECT_LT(bow(*straightened), 0.6f) << "bent by " << before << " px before";
    // Without the switch the profile is not used.
    auto untouched = apply(photo, lensEffect({ { "Distortion", 0 } }, profile, photo));
    EXPECT_NEAR(bow(*untouched), before, 0.01f);
}

TEST(LensCorrection, TheProfileAlignsRedWithGreen)
{
    fixtures::TempFolder folder;
    const auto profile = testDatabase(folder)->findProfile("Testmaker", "Testcam 1", "Testmaker 20mm f/2.8");
    ASSERT_TRUE(profile);
    const auto photo = photographedLines(false, kRedScale);
    const int y = kHeight / 2;
    const float fringe = lineColumn(*photo, y, 0) - lineColumn(*photo, y, 1);
    ASSERT_GT(fringe, 1.2f); // red lies about 1 % of 140 px outside green
    auto corrected = apply(photo, lensEffect({ { "ChromaticAberrationOn", 1 } }, profile, photo));
    EXPECT_LT(std::fabs(lineColumn(*corrected, y, 0) - lineColumn(*corrected, y, 1)), 0.15f);
    // Green, the reference, stays where it was.
    EXPECT_NEAR(lineColumn(*corrected, y, 1), lineColumn(*photo, y, 1), 0.05f);
}

TEST(LensCorrection, TheProfileLiftsTheLensVignetting)
{
    fixtures::TempFolder folder;
    const auto profile = testDatabase(folder)->findProfile("Testmaker", "Testcam 1", "Testmaker 20mm f/2.8");
    ASSERT_TRUE(profile);
    const auto grid = profile->correctionGrid({ kWidth, kHeight }, 20, 2.8f, LensProfile::CorrectVignetting);
    ASSERT_TRUE(grid);
    // Nothing but vignetting was asked for: no pixel moves.
    EXPECT_LT(grid->maxDisplacement(), 1e-3f);
    auto flat = std::make_shared<RGBImageData>(_Size<int> { kWidth, kHeight });
    for (size_t i = 0; i < flat->pixelCount(); ++i)
        flat->data()[i] = { 0.4f, 0.4f, 0.4f };
    // A flat field the lens darkened: the correction's gain is the inverse of that darkening.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float g = grid->at(x + 0.5f, y + 0.5f).gain;
            flat->at(x, y) = { 0.4f / g, 0.4f / g, 0.4f / g };
        }
    EXPECT_LT(flat->at(2, 2).g, 0.35f); // darker corners: the lens's falloff is real
    EXPECT_NEAR(flat->at(kWidth / 2, kHeight / 2).g, 0.4f, 0.005f);
    auto corrected = apply(flat, lensEffect({ { "AutoLensCorrectionOn", 1 } }, profile, flat));
    // Autoscaling for the (barrel) distortion moves pixels; the field still comes out flat.
    for (const auto& [x, y] : { std::pair { 2, 2 }, { kWidth - 3, kHeight - 3 }, { kWidth / 2, 5 }, { kWidth / 2, kHeight / 2 } })
        EXPECT_NEAR(corrected->at(x, y).g, 0.4f, 0.012f) << x << "," << y;
}

TEST(LensCorrection, AnUnknownLensTakesTheManualValuesAlone)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("unknown.jpg");
    fixtures::Exif exif;
    exif.make = "Testmaker";
    exif.model = "Nocam 7";
    exif.lensModel = "Nolens 35mm f/1.4";
    exif.focalLength = 35;
    exif.fNumber = 1.4;
    ASSERT_TRUE(fixtures::writeJpeg(path, 16, 16, fixtures::solid(0.5f, 0.5f, 0.5f), exif));
    const QuorbeckExifData read = readQuorbeckExif(path);
    EXPECT_EQ(read.lensModel, "Nolens 35mm f/1.4");
    EXPECT_FALSE(read.lensProfile);
    EXPECT_FALSE(read.hasLensProfile());

    const auto photo = photographedLines(true, 1.0f);
    const Values values { { "AutoLensCorrectionOn", 1 }, { "ChromaticAberrationOn", 1 }, { "Distortion", 30 },
                          { "Vignette", 20 } };
    auto manualOnly = apply(photo, make("RAVXLensCorrectionEffect", values));
    auto unknown = apply(photo, lensEffect(values, read.lensProfile, photo, read.lensModel));
    ASSERT_TRUE(manualOnly && unknown);
    EXPECT_EQ(ravxtest::maxDifference(*manualOnly, *unknown), 0.0f);
    EXPECT_GT(ravxtest::maxDifference(*manualOnly, *photo), 0.1f); // the manual values did work
}

TEST(LensCorrection, TheSystemDatabaseKnowsLensesFromTheirExif)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("known.jpg");
    fixtures::Exif exif;
    exif.make = "Canon";
    exif.model = "Canon EOS 5D Mark III";
    exif.lensModel = "EF16-35mm f/2.8L USM";
    exif.focalLength = 16;
    exif.fNumber = 2.8;
    ASSERT_TRUE(fixtures::writeJpeg(path, 16, 16, fixtures::solid(0.5f, 0.5f, 0.5f), exif));
    // Several threads meet the database's first use at once; it loads once and answers alike.
    std::vector<std::shared_ptr<const LensProfile>> found(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { found[i] = readQuorbeckExif(path).lensProfile; });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(found[0]->model(), "Canon EF 16-35mm f/2.8L USM");
    EXPECT_EQ(found[0]->corrections(),
              LensProfile::CorrectDistortion | LensProfile::CorrectChromaticAberration | LensProfile::CorrectVignetting);
    const auto reference = found[0]->correctionGrid({ 600, 400 }, 16, 2.8f, ~0);
    ASSERT_TRUE(reference);
    EXPECT_GT(reference->maxDisplacement(), 2.0f); // a wide zoom at its widest bends visibly
    for (const auto& profile : found) {
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->model(), found[0]->model());
        const auto grid = profile->correctionGrid({ 600, 400 }, 16, 2.8f, ~0);
        EXPECT_EQ(grid->at(3.5f, 7.5f).rx, reference->at(3.5f, 7.5f).rx);
    }
}

TEST(LensCorrection, AnEffectWithoutContextKnowsTheImageItWorksOn)
{
    fixtures::TempFolder folder;
    const auto profile = testDatabase(folder)->findProfile("Testmaker", "Testcam 1", "Testmaker 20mm f/2.8");
    ASSERT_TRUE(profile);
    auto exif = std::make_shared<QuorbeckExifData>();
    exif->focalLength = 20;
    exif->fNumber = 2.8f;
    exif->lensProfile = profile;
    ImageMetadata metadata;
    metadata.setExif(exif);
    const auto photo = photographedLines(true, 1.0f);
    // The image layer's own filter (level 1 below it) and a top-level adjustment layer over it.
    for (const unsigned long level : { 1ul, 0ul }) {
        ImageProcessor p;
        p.addLayer(std::make_shared<ImageLayer>(Image::create(photo, metadata)));
        auto layer = std::make_shared<AdjustmentLayer>();
        layer->setLevel(level);
        layer->addEffect(make("RAVXLensCorrectionEffect", { { "AutoLensCorrectionOn", 1 } }));
        p.addLayer(layer);
        ImageProcessorSettings s;
        s.useCache = false;
        const auto result = ravxtest::render(p, s);
        ASSERT_TRUE(result);
        EXPECT_LT(bow(*result), 0.6f) << "level " << level;
    }
}

TEST(LensCorrection, ACropShowsTheCorrectedCanvasUnderIt)
{
    // The lens's geometry belongs to the whole canvas: a crop only chooses what is shown.
    fixtures::TempFolder folder;
    const auto profile = testDatabase(folder)->findProfile("Testmaker", "Testcam 1", "Testmaker 20mm f/2.8");
    const auto photo = photographedLines(true, kRedScale);
    ImageProcessor p;
    p.addLayer(std::make_shared<ImageLayer>(photo));
    auto layer = std::make_shared<AdjustmentLayer>();
    layer->addEffect(lensEffect({ { "AutoLensCorrectionOn", 1 }, { "ChromaticAberrationOn", 1 }, { "Distortion", 20 },
                                  { "Vignette", 30 } },
                                profile, photo));
    p.addLayer(layer);
    p.setCropDescription({ 0.0f, { 200, 20, 150, 100 } });
    ImageProcessorSettings s;
    s.useCache = false;
    const auto cropped = ravxtest::render(p, s);
    s.applyCrop = false;
    const auto whole = ravxtest::render(p, s);
    ASSERT_TRUE(cropped && whole);
    ASSERT_EQ(cropped->size(), (_Size<int> { 150, 100 }));
    float worst = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x) {
            const auto& a = cropped->at(x, y);
            const auto& b = whole->at(x + 200, y + 20);
            worst = std::max({ worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b) });
        }
    EXPECT_LT(worst, 1e-4f);
}
