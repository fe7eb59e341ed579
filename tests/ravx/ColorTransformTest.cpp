#include <gtest/gtest.h>

#include "ravx/core/ColorTransform.h"

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace ravx;

namespace {

const ImageDataColorProfileType kAll[] = { ColorProfileSRGB, ColorProfileWorking, ColorProfileProPhoto,
                                           ColorProfileAdobeRGB, ColorProfileP3 };

// sRGB values over the whole cube, converted into the profile under test. Saturated sRGB
// blues lie outside ProPhoto: the float road carries the negative values through.
RGBImageData samples()
{
    RGBImageData d({ 6, 6 }, ColorProfileSRGB);
    for (int i = 0; i < 36; ++i)
        d.data()[i] = { (i % 6) / 5.0f, (i / 6) / 5.0f, ((i * 7) % 11) / 10.0f };
    return d;
}

} // namespace

TEST(ColorTransform, RoundTripsBetweenEveryPair)
{
    for (auto from : kAll) {
        const auto start = convertedToColorProfile(samples(), from);
        ASSERT_TRUE(start);
        for (auto to : kAll) {
            const auto there = convertedToColorProfile(*start, to);
            ASSERT_TRUE(there);
            const auto back = convertedToColorProfile(*there, from);
            for (size_t i = 0; i < start->pixelCount(); ++i) {
                EXPECT_NEAR(back->data()[i].r, start->data()[i].r, 1e-4) << from << "→" << to;
                EXPECT_NEAR(back->data()[i].g, start->data()[i].g, 1e-4) << from << "→" << to;
                EXPECT_NEAR(back->data()[i].b, start->data()[i].b, 1e-4) << from << "→" << to;
            }
        }
    }
}

TEST(ColorTransform, KnownValues)
{
    PixelRGB<float> grey { 0.5f, 0.5f, 0.5f }, out;
    ASSERT_TRUE(colorTransformIpp(&grey, &out, ColorProfileSRGB, ColorProfileWorking, ColorDataTypeRGBFloat, { 1, 1 }));
    EXPECT_NEAR(out.r, 0.2140, 2e-4);
    EXPECT_NEAR(out.g, 0.2140, 2e-4);
    EXPECT_NEAR(out.b, 0.2140, 2e-4);
    // Pure sRGB red in linear Rec. 2020 (the BT.2087 matrix's first column).
    PixelRGB<float> red { 1, 0, 0 };
    ASSERT_TRUE(colorTransformIpp(&red, &out, ColorProfileSRGB, ColorProfileWorking, ColorDataTypeRGBFloat, { 1, 1 }));
    EXPECT_NEAR(out.r, 0.6274, 2e-3);
    EXPECT_NEAR(out.g, 0.0691, 2e-3);
    EXPECT_NEAR(out.b, 0.0164, 2e-3);
    // Linear light above 1 survives the trip to sRGB (no clipping of highlights).
    PixelRGB<float> bright { 2, 2, 2 };
    ASSERT_TRUE(colorTransformIpp(&bright, &out, ColorProfileWorking, ColorProfileSRGB, ColorDataTypeRGBFloat, { 1, 1 }));
    EXPECT_GT(out.r, 1.2f);
}

namespace {

// Values for the float roads: highlights far above 1, negative values, not-a-number, groups of
// eight wholly inside 0…1 (saturated and near grey, so that the matrix keeps them inside) and
// groups with a stray value, and a tail.
std::vector<PixelRGB<float>> roadValues()
{
    std::vector<PixelRGB<float>> in;
    const float specials[] = { 0.0f, 1.0f, -0.0f, 1.0000001f, 0.99999994f, -1e-7f, 40.0f, -3.0f,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (float v : specials)
        in.push_back({ v, 0.5f, v });
    for (int i = 0; i < 3000; ++i)
        in.push_back({ -1.0f + 3.0f * float(i) / 2999.0f, float(i % 37) / 18.0f - 0.5f, float((i * 13) % 101) / 40.0f });
    for (int i = 0; i < 2001; ++i)
        in.push_back({ float(i) / 2000.0f, float((i * 7919) % 2003) / 2002.0f, float((i * 13) % 257) / 256.0f });
    for (int i = 0; i < 2003; ++i) {
        const float grey = 0.1f + 0.8f * float(i) / 2002.0f;
        in.push_back({ grey + float(i % 7) / 300.0f, grey, grey - float(i % 5) / 300.0f });
    }
    return in;
}

} // namespace

// The roads for an encode to integers clip before the curve; after the clip to 0…1 that every
// encode does, each sample must equal the unbounded road's, and the road straight to samples must
// give those samples.
TEST(ColorTransform, ValuesToClipGiveTheUnboundedRoadsIntegerSamples)
{
    const std::vector<PixelRGB<float>> in = roadValues();
    auto quantised = [](float v, float scale) {
        const float c = (v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * scale;
        return int(c + 0.5f);
    };
    const _Size<int> size { int(in.size()), 1 };
    for (auto from : kAll)
        for (auto to : kAll) {
            std::vector<PixelRGB<float>> unbounded(in.size()), toClip(in.size());
            ASSERT_TRUE(colorTransformIpp(in.data(), unbounded.data(), from, to, ColorDataTypeRGBFloat, size));
            ASSERT_TRUE(colorTransformIpp(in.data(), toClip.data(), from, to, ColorDataTypeRGBFloatToClip, size));
            const float* a = &unbounded[0].r;
            const float* b = &toClip[0].r;
            for (size_t i = 0; i < in.size() * 3; ++i)
                for (float scale : { 255.0f, 65535.0f })
                    ASSERT_EQ(quantised(a[i], scale), quantised(b[i], scale))
                        << from << "→" << to << " sample " << i << " of " << (&in[0].r)[i] << " at scale " << scale;
            for (int bits : { 8, 16 }) {
                std::vector<uint16_t> samples(in.size() * 3);
                std::vector<uint8_t> bytes(in.size() * 3);
                void* out = bits == 16 ? static_cast<void*>(samples.data()) : bytes.data();
                ASSERT_TRUE(colorTransformToSamples(in.data(), out, from, to, bits, in.size()));
                if (bits == 8)
                    std::copy(bytes.begin(), bytes.end(), samples.begin());
                const float scale = bits == 16 ? 65535.0f : 255.0f;
                for (size_t i = 0; i < in.size() * 3; ++i)
                    ASSERT_EQ(samples[i], quantised(a[i], scale))
                        << from << "→" << to << " sample " << i << " of " << (&in[0].r)[i] << " in " << bits << " bits";
            }
        }
}

// Many pixels at once take the eight-wide road where the processor has it; a single pixel takes
// the value-at-a-time road. Both give the same bits, on every road.
TEST(ColorTransform, EightAtATimeEqualsOneAtATime)
{
    const std::vector<PixelRGB<float>> in = roadValues();
    const auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0; };
    for (auto from : kAll)
        for (auto to : kAll)
            for (int type : { ColorDataTypeRGBFloat, ColorDataTypeRGBFloatToClip }) {
                std::vector<PixelRGB<float>> many(in.size()), one(in.size());
                ASSERT_TRUE(colorTransformIpp(in.data(), many.data(), from, to, type, { int(in.size()), 1 }));
                for (size_t p = 0; p < in.size(); ++p)
                    ASSERT_TRUE(colorTransformIpp(&in[p], &one[p], from, to, type, { 1, 1 }));
                for (size_t i = 0; i < in.size() * 3; ++i)
                    ASSERT_TRUE(same((&many[0].r)[i], (&one[0].r)[i]))
                        << from << "→" << to << " type " << type << " sample " << i << " of " << (&in[0].r)[i];
                // In place too.
                std::vector<PixelRGB<float>> inPlace = in;
                ASSERT_TRUE(colorTransformIpp(inPlace.data(), inPlace.data(), from, to, type, { int(in.size()), 1 }));
                for (size_t i = 0; i < in.size() * 3; ++i)
                    ASSERT_TRUE(same((&inPlace[0].r)[i], (&many[0].r)[i])) << from << "→" << to << " in place";
            }
}

TEST(ColorTransform, EightBitAndRefusals)
{
    uint8_t in[3] = { 255, 0, 0 }, out[3] = {};
    ASSERT_TRUE(colorTransformIpp(in, out, ColorProfileSRGB, ColorProfileAdobeRGB, ColorDataTypeRGB8, { 1, 1 }));
    EXPECT_NEAR(out[0], 219, 2); // sRGB red is inside Adobe RGB
    EXPECT_FALSE(colorTransformIpp(in, out, ColorProfileSRGB, ColorProfileInvalid, ColorDataTypeRGB8, { 1, 1 }));
    EXPECT_FALSE(colorTransformIpp(in, out, ColorProfileSRGB, ColorProfileP3, 9, { 1, 1 }));
    EXPECT_FALSE(colorTransformIpp(in, out, ColorProfileSRGB, ColorProfileP3, ColorDataTypeRGB8, { 0, 1 }));
    const PixelRGB<float> pixel { 0.5f, 0.5f, 0.5f };
    EXPECT_FALSE(colorTransformToSamples(&pixel, out, ColorProfileWorking, ColorProfileSRGB, 12, 1));
    EXPECT_FALSE(colorTransformToSamples(&pixel, out, ColorProfileWorking, ColorProfileInvalid, 8, 1));
}

TEST(ColorTransform, IccBytesDescribeTheProfilesAndReadBack)
{
    for (auto type : kAll) {
        const auto& bytes = iccProfileData(type);
        ASSERT_GT(bytes.size(), 128u) << type;
        cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
        ASSERT_TRUE(p);
        EXPECT_EQ(cmsGetColorSpace(p), cmsSigRgbData);
        cmsCloseProfile(p);
    }
    EXPECT_TRUE(iccProfileData(ColorProfileInvalid).empty());

    // An embedded profile (here our own Adobe RGB bytes, so lcms2's general float pipeline)
    // converts like the built-in float road.
    const auto transform = EmbeddedProfileTransform::toWorking(iccProfileData(ColorProfileAdobeRGB));
    ASSERT_TRUE(transform);
    EXPECT_TRUE(transform->isMatrixShaper());
    auto viaFile = convertedToColorProfile(samples(), ColorProfileAdobeRGB);
    const auto expected = convertedToColorProfile(*viaFile, ColorProfileWorking);
    transform->apply(*viaFile);
    EXPECT_EQ(viaFile->colorProfile(), ColorProfileWorking);
    for (size_t i = 0; i < expected->pixelCount(); ++i) {
        EXPECT_NEAR(viaFile->data()[i].r, expected->data()[i].r, 1e-4);
        EXPECT_NEAR(viaFile->data()[i].g, expected->data()[i].g, 1e-4);
        EXPECT_NEAR(viaFile->data()[i].b, expected->data()[i].b, 1e-4);
    }

    // A grey profile goes through lcms2's general road: white stays white.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number length = 0;
    cmsSaveProfileToMem(grey, nullptr, &length);
    std::vector<uint8_t> greyBytes(length);
    cmsSaveProfileToMem(grey, greyBytes.data(), &length);
    cmsCloseProfile(grey);
    const auto greyTransform = EmbeddedProfileTransform::toWorking(greyBytes, EmbeddedProfileTransform::Gray);
    ASSERT_TRUE(greyTransform);
    EXPECT_FALSE(greyTransform->isMatrixShaper());
    const float whiteAndBlack[2] = { 1.0f, 0.0f };
    PixelRGB<float> out[2];
    greyTransform->apply(whiteAndBlack, out, 2);
    EXPECT_NEAR(out[0].r, 1.0f, 2e-3);
    EXPECT_NEAR(out[0].b, 1.0f, 2e-3);
    EXPECT_NEAR(out[1].g, 0.0f, 1e-4);

    EXPECT_FALSE(EmbeddedProfileTransform::toWorking({ 1, 2, 3 }));
    EXPECT_FALSE(EmbeddedProfileTransform::toWorking(iccProfileData(ColorProfileSRGB), EmbeddedProfileTransform::CMYK));
}

TEST(ColorTransform, ThreadsShareTransformsMadeOnFirstUse)
{
    // Several threads ask for the same pair at once; all must get the same answer.
    const auto input = convertedToColorProfile(samples(), ColorProfileP3);
    std::vector<std::shared_ptr<RGBImageData>> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = convertedToColorProfile(*input, ColorProfileAdobeRGB); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results) {
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, *results[0]);
    }
}
