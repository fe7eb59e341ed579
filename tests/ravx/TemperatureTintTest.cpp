/*
 * Checks that the temperature and tint found for a picked point, fed back through the
 * white-balance effects, turn that point grey. Flat patches of a known cast go to the picker, its
 * kelvin and engine tint are converted to what the effect takes, and the cast left in the output
 * is measured. Bitmaps are measured against 6500 K and tint 0 and go through a slider position;
 * RAWs take kelvin directly and are measured against as-shot values, which picker and effect must
 * both be given. The remaining tests cover refused picks, the tint and slider scales, and a
 * balance read from a DNG.
 */
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "RenderFixtures.h"
#include "fixtures/Fixtures.h"
#include "ravx/color/TemperatureTintPicker.h"
#include "ravx/color/WhiteBalance.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/core/Image.h"
#include "ravx/effects/EffectParametersContext.h"
#include "ravx/io/ImageReader.h"

#include <cmath>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// The white-balance panel's own conversion of kelvin into a slider position.
double panelPosition(double kelvin) { return 100 * std::log((kelvin - 6500) * 14000 / 83250000 + 1) / 1.413693335308005; }

// The patch is flat, so the colour picked is the same whether one pixel is read or several around
// it are averaged.
std::shared_ptr<RGBImageData> filledWith(PixelRGB<float> colour, int w = 12, int h = 10)
{
    auto image = std::make_shared<RGBImageData>(_Size<int> { w, h }, ColorProfileWorking);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->at(x, y) = colour;
    return image;
}

// How far a pixel is from grey, relative to its brightness.
float colourCast(const PixelRGB<float>& p)
{
    // For { 0.26, 0.22, 0.15 } the mean is 0.21 and the largest distance from it 0.06, so the cast
    // is about 0.29. A black pixel would divide by zero, so callers pass colours with some
    // brightness.
    const float m = (p.r + p.g + p.b) / 3;
    return std::max({ std::fabs(p.r - m), std::fabs(p.g - m), std::fabs(p.b - m) }) / m;
}

// Casts the controls' ranges can take out.
const PixelRGB<float> kCasts[] = {
    { 0.26f, 0.22f, 0.15f }, // tungsten-warm
    { 0.16f, 0.20f, 0.28f }, // shade-blue
    { 0.20f, 0.25f, 0.21f }, // fluorescent-green
    { 0.26f, 0.20f, 0.24f }, // magenta
    { 0.18f, 0.18f, 0.18f }, // already grey
};

// The effect learns the as-shot balance from the document in its context, so the same kelvin and
// percent can change one image and leave another as it is. A null document is accepted and makes
// 6500 K with tint 0 the starting point.
std::shared_ptr<Effect> rawWhiteBalance(float kelvin, float percent, const std::shared_ptr<Image>& document)
{
    auto effect = make("RAVXRawWhiteBalanceEffect", { { "Temperature", kelvin }, { "Tint", percent } });
    effect->setParametersContext(std::make_shared<EffectParametersContext>(document));
    return effect;
}

} // namespace

TEST(TemperatureTint, PickingAPointOfABitmapThenApplyingItMakesItNeutral)
{
    for (const auto& cast : kCasts) {
        const auto image = filledWith(cast);
        float temperature = 0, tint = 0;
        // Empty metadata carries no as-shot balance, which makes this the bitmap case.
        ASSERT_TRUE(getTemperatureTintForPickedPoint(image, {}, { 3, 4 }, temperature, tint));
        // As the panel does for a bitmap: kelvin to slider position, engine tint to percent.
        const auto out = apply(image, make("RAVXWhiteBalanceEffect", { { "Temperature", float(panelPosition(temperature)) },
                                                                        { "Tint", grfx_map_tint_percents(true, tint) } }));
        EXPECT_LT(colourCast(out->at(3, 4)), 2e-3f) << cast.r << " " << cast.g << " " << cast.b;
    }
    // With no as-shot values, a grey point must give back the bitmap's neutral setting, 6500 K and
    // tint 0.
    float temperature = 0, tint = 0;
    ASSERT_TRUE(getTemperatureTintForPickedPoint(filledWith({ 0.2f, 0.2f, 0.2f }), {}, { 0, 0 }, temperature, tint));
    EXPECT_NEAR(temperature, 6500, 1);
    EXPECT_NEAR(tint, 0, 1e-3);
}

// The picker gets the metadata directly and the effect gets it through the document. Both must
// hold the same as-shot pair, or the correction would start from a different balance than the one
// measured against.
TEST(TemperatureTint, PickingAPointOfARawMeasuresAgainstItsAsShotBalance)
{
    ImageMetadata metadata;
    metadata.setEntry(ImageMetadata::kAsShotTemperatureKey, 5200.0);
    metadata.setEntry(ImageMetadata::kAsShotTintKey, 9.0);
    for (const auto& cast : kCasts) {
        const auto pixels = filledWith(cast);
        const auto document = Image::create(pixels, metadata);
        float temperature = 0, tint = 0;
        ASSERT_TRUE(getTemperatureTintForPickedPoint(pixels, metadata, { 5, 5 }, temperature, tint));
        // The RAW panel sets kelvin as it is.
        const auto out = apply(pixels, rawWhiteBalance(temperature, grfx_map_tint_percents(true, tint), document));
        EXPECT_LT(colourCast(out->at(5, 5)), 2e-3f) << cast.r << " " << cast.g << " " << cast.b;
    }
    // A grey already is as shot: the answer is the as-shot balance, which changes nothing.
    const auto grey = filledWith({ 0.2f, 0.2f, 0.2f });
    float temperature = 0, tint = 0;
    ASSERT_TRUE(getTemperatureTintForPickedPoint(grey, metadata, { 5, 5 }, temperature, tint));
    EXPECT_NEAR(temperature, 5200, 1);
    EXPECT_NEAR(tint, 9, 1e-3);
    // 9 is an engine tint and the effect takes percent, so it is mapped first, as a picked tint
    // is.
    const auto asShot = rawWhiteBalance(5200, grfx_map_tint_percents(true, 9), Image::create(grey, metadata));
    EXPECT_TRUE(asShot->isIdentity());
    // The defaults are not as shot on this image: they must not be skipped as if they were.
    EXPECT_FALSE(rawWhiteBalance(6500, 0, Image::create(grey, metadata))->isIdentity());
    EXPECT_TRUE(rawWhiteBalance(6500, 0, nullptr)->isIdentity());
}

// Covers the entry point that takes a bare colour and the as-shot pair as numbers, without an
// image or metadata. The bitmap case passes 6500 and 0; the RAW case passes 4300 and -15 and must
// store the same pair in the document's metadata for the effect.
TEST(TemperatureTint, PickingAColourThenApplyingItMakesItNeutral)
{
    struct Case { float asShotTemperature, asShotTint; bool raw; };
    const Case cases[] = { { 6500, 0, false }, { 4300, -15, true } };
    for (const auto& c : cases)
        for (const auto& cast : kCasts) {
            // The colour picker hands over sRGB components.
            PixelRGB<float> srgb {};
            // The casts are in the working profile, so a single pixel is converted to sRGB here.
            // The effect is still applied to the unconverted cast, which means the function has to
            // undo this conversion itself.
            ASSERT_TRUE(colorTransformIpp(&cast, &srgb, ColorProfileWorking, ColorProfileSRGB, ColorDataTypeRGBFloat, { 1, 1 }));
            float temperature = -1, tint = -1;
            grfx_temperature_tint_for_picked_point(srgb.r, srgb.g, srgb.b, c.asShotTemperature, c.asShotTint, &temperature, &tint);
            const auto pixels = filledWith(cast);
            std::shared_ptr<RGBImageData> out;
            if (c.raw) {
                ImageMetadata metadata;
                metadata.setEntry(ImageMetadata::kAsShotTemperatureKey, double(c.asShotTemperature));
                metadata.setEntry(ImageMetadata::kAsShotTintKey, double(c.asShotTint));
                out = apply(pixels, rawWhiteBalance(temperature, grfx_map_tint_percents(true, tint), Image::create(pixels, metadata)));
            } else {
                out = apply(pixels, make("RAVXWhiteBalanceEffect", { { "Temperature", float(panelPosition(temperature)) },
                                                                      { "Tint", grfx_map_tint_percents(true, tint) } }));
            }
            EXPECT_LT(colourCast(out->at(1, 1)), 5e-3f) << c.raw << " " << cast.r << " " << cast.g << " " << cast.b;
        }
}

// A pick without an answer must return false and leave both outputs as they were, so a caller can
// keep its current settings.
TEST(TemperatureTint, PointsAndColoursWithoutAnAnswerLeaveTheOutputsAlone)
{
    // 8 by 6 pixels, so valid points run from 0,0 to 7,5 and the first two cases miss by exactly
    // one.
    const auto image = filledWith({ 0.3f, 0.2f, 0.1f }, 8, 6);
    struct Case { _Point<int> point; std::shared_ptr<RGBImageData> pixels; };
    const Case cases[] = {
        { { 8, 0 }, image },                                // one right of the last column
        { { 0, 6 }, image },                                // one below the last row
        { { -1, 2 }, image },
        { { 2, 2 }, filledWith({ 0, 0, 0 }) },              // black has no neutral
        { { 2, 2 }, filledWith({ 0.3f, -0.01f, 0.2f }) },   // nor does a colour with a negative channel
        { { 0, 0 }, nullptr },
    };
    for (const auto& c : cases) {
        // The trace reads a pixel, so it has to test for the case with null pixels before touching
        // it.
        SCOPED_TRACE(testing::Message() << "point " << c.point.x << "," << c.point.y
                                        << (c.pixels ? " " : " no pixels ")
                                        << (c.pixels ? c.pixels->at(0, 0).g : 0.0f));
        // 123 lies below the 2000 K floor checked further down, so it cannot be mistaken for a
        // computed temperature.
        float temperature = 123, tint = 45;
        EXPECT_FALSE(getTemperatureTintForPickedPoint(c.pixels, {}, c.point, temperature, tint));
        EXPECT_EQ(temperature, 123);
        EXPECT_EQ(tint, 45);
    }
    float temperature = 123, tint = 45;
    grfx_temperature_tint_for_picked_point(0, 0, 0, 6500, 0, &temperature, &tint);
    EXPECT_EQ(temperature, 123);
    // Null outputs must be tolerated even for a colour that has an answer; the check is that the
    // call returns.
    grfx_temperature_tint_for_picked_point(0.5f, 0.5f, 0.5f, 6500, 0, nullptr, nullptr);
    // Extreme casts stay within the controls' ranges.
    ASSERT_TRUE(getTemperatureTintForPickedPoint(filledWith({ 1.0f, 0.001f, 0.0001f }), {}, { 0, 0 }, temperature, tint));
    EXPECT_GE(temperature, 2000);
    EXPECT_LE(temperature, 25000);
    // The tint limit is tested in percent, with a little slack for float rounding in the mapping.
    EXPECT_LE(std::fabs(grfx_map_tint_percents(true, tint)), 100.0f + 1e-3f);
}

// Engine tint runs to 150 where the control shows 100 percent; passing true maps engine to percent
// and false maps back.
TEST(TemperatureTint, TintPercentsMapBothWaysAndTheScaleMatchesThePanel)
{
    for (float t : { -150.0f, -33.3f, 0.0f, 12.0f, 150.0f })
        EXPECT_NEAR(grfx_map_tint_percents(false, grfx_map_tint_percents(true, t)), t, 1e-4);
    EXPECT_NEAR(grfx_map_tint_percents(true, 150), 100, 1e-4);
    // The list includes both ends of the range: the panel formula puts 2000 K at -100, 6500 K at 0
    // and 25000 K at 100. An engine scale that drifted from it would make picked values land on
    // the wrong slider position.
    for (double k : { 2000.0, 2850.0, 5500.0, 6500.0, 9000.0, 25000.0 }) {
        EXPECT_NEAR(whitebalance::positionOfTemperature(k), panelPosition(k), 1e-4) << k;
        EXPECT_NEAR(whitebalance::temperatureOfPosition(whitebalance::positionOfTemperature(k)), k, 1e-6) << k;
    }
}

TEST(TemperatureTint, AsShotValuesComeFromTheCameraForADevelopedRaw)
{
    fixtures::TempFolder folder;
    fixtures::DngOptions options;
    options.asShotNeutral = { 1.6, 1.0, 0.45 }; // warm light
    const std::string dng = folder.file("warm.dng");
    // A patch the light paints as the camera's neutral (grey once as shot) and a daylight grey.
    ASSERT_TRUE(fixtures::writeDng(dng, 32, 32, [](int x, int) {
        // Divided by asShotNeutral, the left half gives 0.48 / 1.6 = 0.3 / 1.0 = 0.135 / 0.45 =
        // 0.3, equal channels. The right half starts at x = 16, so the point 24,16 picked below
        // lies in the daylight grey.
        return x < 16 ? PixelRGB<float> { 0.48f, 0.3f, 0.135f } : PixelRGB<float> { 0.3f, 0.3f, 0.3f };
    }, options));
    // The develop flag is what makes the camera's balance apply: the same DNG read without it at
    // the end of this test reports none.
    const int32_t flags = ImageReader::ReadFlagsBase | ImageReader::ReadFlagRawDevelop;
    const auto image = ImageReader::instance()->readImage(dng, {}, flags, {});
    ASSERT_TRUE(image);
    float camera = 0, cameraTint = 0;
    // Reads the balance straight from the file, as an independent value to hold the opened image's
    // default against.
    ASSERT_TRUE(ImageReader::getTemperatureAndTint(camera, cameraTint, dng));
    float temperature = 0, tint = 0;
    EXPECT_TRUE(getDefaultTemperatureTint(image, temperature, tint));
    EXPECT_FLOAT_EQ(temperature, camera);
    EXPECT_FLOAT_EQ(tint, cameraTint);
    EXPECT_LT(temperature, 4000);

    // Picking the daylight grey and applying the answer on the document neutralises it.
    const auto pixels = image->imageData(SizeZero, RectZero, false);
    ASSERT_TRUE(getTemperatureTintForPickedPoint(pixels, image->metadata(), { 24, 16 }, temperature, tint));
    EXPECT_GT(temperature, camera + 500); // the grey looks blue under a warm balance: it asks for warmer
    // The effect is given a separate image data object, not the one obtained from the document.
    auto copy = std::make_shared<RGBImageData>(*pixels);
    const auto out = apply(copy, rawWhiteBalance(temperature, grfx_map_tint_percents(true, tint), std::const_pointer_cast<Image>(image)));
    EXPECT_LT(colourCast(out->at(24, 16)), 0.01f);

    // Bitmaps and RAWs read with daylight carry no camera balance.
    const std::string jpg = folder.file("t.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    for (const auto& [path, readFlags] : { std::pair { jpg, ImageReader::ReadFlagsBase | 0 }, std::pair { dng, ImageReader::ReadFlagsBase | 0 } }) {
        const auto other = ImageReader::instance()->readImage(path, {}, readFlags, {});
        ASSERT_TRUE(other) << path;
        // Unlike a refused pick, this false result does write the outputs: they come in holding
        // earlier values and must be reset to 6500 and 0.
        EXPECT_FALSE(getDefaultTemperatureTint(other, temperature, tint)) << path;
        EXPECT_EQ(temperature, 6500);
        EXPECT_EQ(tint, 0);
    }
}
