/*
 * Checks that a DCP camera profile changes colours by what its matrices, tables and tone curve
 * describe. The tests on the transform build a DcpProfile in memory, turn it into a
 * CameraProfileTransform for a scene temperature, run single pixels through it and compare them
 * with values worked out here in double precision. Others go through the RAW develop effect, with
 * profile files in a temporary folder. Unusable matrices make create return an empty result, so a
 * transform has to be asserted before it is used.
 */
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "fixtures/Fixtures.h"
#include "ravx/color/CameraProfileCache.h"
#include "ravx/color/CameraProfileTransform.h"
#include "ravx/io/WorkingSpace.h"

#include <cmath>
#include <filesystem>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

using V3 = std::array<double, 3>;
using M3 = std::array<double, 9>;

// Matrices are stored row by row, element (i, j) at 3 * i + j, and v is a column on the right.
V3 mul(const M3& m, const V3& v)
{
    return { m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
             m[6] * v[0] + m[7] * v[1] + m[8] * v[2] };
}

// The product applies b first and a second, so factors read from right to left in the order a
// colour meets them.
M3 mul(const M3& a, const M3& b)
{
    M3 c {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c[size_t(3 * i + j)] += a[size_t(3 * i + k)] * b[size_t(3 * k + j)];
    return c;
}

// The camera of the fixtures sees linear sRGB: XYZ (D65) -> sRGB, and sRGB -> XYZ adapted to D50.
const std::vector<double> kXYZToCamera { 3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                         0.0415560, 0.0556434,  -0.2040259, 1.0572252 };
// The rows sum to about (0.9642, 1, 0.8252), the D50 white, so camera white (1, 1, 1) lands on the
// white of the profile connection space.
const M3 kCameraToXYZD50 { 0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                           0.0606169, 0.0139322, 0.0971045, 0.7141733 };

// More saturation in the camera's space: each row sums to one, so neutrals stay.
M3 saturation(double k)
{
    // Luminance weights that sum to one: k = 1 gives the identity, k = 0 grey. Every element is
    // linear in k, so a weighted mix of two such matrices is the matrix of the mixed k; the test
    // with two calibrations relies on that.
    const double lr = 0.2126, lg = 0.7152, lb = 0.0722;
    return { lr + k * (1 - lr), lg * (1 - k),      lb * (1 - k),      lr * (1 - k), lg + k * (1 - lg),
             lb * (1 - k),      lr * (1 - k),      lg * (1 - k),      lb + k * (1 - lb) };
}

std::vector<double> asVector(const M3& m) { return std::vector<double>(m.begin(), m.end()); }

// Puts the whole look into the forward matrix: a camera colour is saturated first, then taken to
// XYZ. The look must keep neutrals, or white would move off D50.
DcpProfile matrixProfile(const M3& cameraLook)
{
    DcpProfile p;
    p.profileName = "Saturated";
    p.colorMatrix1 = kXYZToCamera;
    // 21 is the code for D65, the white that kXYZToCamera is written for.
    p.calibrationIlluminant1 = 21;
    p.forwardMatrix1 = asVector(mul(kCameraToXYZD50, cameraLook));
    return p;
}

M3 workingFromSRGB()
{
    const auto& m = linearSRGBToWorkingMatrix();
    return { m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2] };
}

// Adjugate over determinant; m must be invertible, because its determinant is the divisor.
M3 inverse(const M3& m)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    return { (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
             (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
             (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det };
}

// The transform works in place on three channel pointers and a pixel count; p is a copy, so the
// caller's colour stays available for the comparison.
PixelRGB<float> run(const CameraProfileTransform& t, PixelRGB<float> p)
{
    t.apply(&p.r, &p.g, &p.b, 1);
    return p;
}

// A different channel leads in each of the first three; the fourth is neutral and the fifth is
// bright, to reach the upper end of the tables and curves.
const PixelRGB<float> kColours[] = {
    { 0.40f, 0.20f, 0.10f }, { 0.10f, 0.30f, 0.15f }, { 0.12f, 0.14f, 0.45f }, { 0.30f, 0.30f, 0.30f }, { 0.9f, 0.5f, 0.7f },
};

// Hue (degrees) and saturation of a linear ProPhoto colour, as the tables see it.
std::pair<double, double> hueSat(const V3& c)
{
    const double mx = std::max({ c[0], c[1], c[2] }), mn = std::min({ c[0], c[1], c[2] }), d = mx - mn;
    double h = 0;
    // Greys have no hue and keep 0, which also avoids dividing by zero. Adding 6 keeps hues just
    // below red positive: (0.9, 0.5, 0.7) gives -0.5 + 6 = 5.5, or 330 degrees, with saturation
    // 0.4 / 0.9 = 0.44.
    if (d > 0)
        h = mx == c[0] ? std::fmod((c[1] - c[2]) / d + 6, 6.0) : mx == c[1] ? 2 + (c[2] - c[0]) / d : 4 + (c[0] - c[1]) / d;
    return { h * 60, mx > 0 ? d / mx : 0 };
}

V3 proPhotoOf(const CameraProfileTransform& t, const PixelRGB<float>& p) { return mul(t.toProPhoto(), V3 { p.r, p.g, p.b }); }

// Gives every entry the same three values, so interpolating between entries returns them unchanged
// and the expected result does not depend on where a colour falls in the table. Dims of 6, 2 and 1
// make 12 entries, 36 floats.
DcpProfile::HueSatTable uniformTable(std::array<uint32_t, 3> dims, float hueShift, float satScale, float valScale)
{
    DcpProfile::HueSatTable t;
    t.dims = dims;
    for (uint32_t i = 0; i < dims[0] * dims[1] * dims[2]; ++i)
        t.data.insert(t.data.end(), { hueShift, satScale, valScale });
    return t;
}

} // namespace

TEST(CameraProfile, ForwardMatricesChangeColoursAsTheySay)
{
    // The profile renders the camera's colours 1.4 times as saturated; the camera sees linear
    // sRGB, so the result must be that saturation applied in linear sRGB.
    const M3 look = saturation(1.4);
    const auto t = CameraProfileTransform::create(matrixProfile(look), 6500);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isIdentity());
    // The inputs are working-space colours, so the expected value goes to linear sRGB, takes the
    // look there and comes back.
    const M3 toWorking = workingFromSRGB(), toSRGB = inverse(toWorking);
    for (const auto& c : kColours) {
        const V3 expected = mul(toWorking, mul(look, mul(toSRGB, V3 { c.r, c.g, c.b })));
        const auto out = run(*t, c);
        EXPECT_NEAR(out.r, expected[0], 2e-3) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(out.g, expected[1], 2e-3);
        EXPECT_NEAR(out.b, expected[2], 2e-3);
    }
}

TEST(CameraProfile, ColourMatricesAloneAndTheBuiltInProfileKeepTheDevelopment)
{
    DcpProfile p;
    p.colorMatrix1 = kXYZToCamera;
    p.calibrationIlluminant1 = 21;
    const auto t = CameraProfileTransform::create(p, 6500);
    ASSERT_TRUE(t);
    // Without a forward matrix, table or curve the profile adds nothing to the normal development.
    EXPECT_TRUE(t->isIdentity());
    // A neutral table and a straight tone curve change nothing either.
    p.hueSatMap1 = uniformTable({ 6, 2, 1 }, 0, 1, 1);
    // Curve points are x, y pairs in one flat list, here (0, 0) and (1, 1).
    p.toneCurve = { 0, 0, 1, 1 };
    EXPECT_TRUE(CameraProfileTransform::create(p, 6500)->isIdentity());
    // Unusable matrices make no transform.
    p.colorMatrix1 = std::vector<double>(9, 0.0);
    // Nine zeros have the right count but no inverse; the cleared vector below is a matrix that is
    // absent.
    EXPECT_FALSE(CameraProfileTransform::create(p, 6500));
    p.colorMatrix1.clear();
    EXPECT_FALSE(CameraProfileTransform::create(p, 6500));

    // The RAW develop effect with the built-in profile (empty path), a missing file and a file
    // that is no profile: the development's colours, unchanged.
    fixtures::TempFolder folder;
    ASSERT_TRUE(fixtures::writeBytes(folder.file("junk.dcp"), fixtures::garbage(4000, 7)));
    const auto image = ravxtest::patternImage(24, 16);
    for (const std::string& path : { std::string(), folder.file("missing.dcp"), folder.file("junk.dcp") }) {
        auto e = make("RAVXRawDevelopCommonEffectID", {}, path);
        EXPECT_TRUE(e->isIdentity()) << path;
        // The flag alone would not show what the effect does to pixels, so the picture is compared
        // too.
        EXPECT_LT(ravxtest::maxDifference(*apply(image, e), *image), 1e-6f) << path;
    }
}

TEST(CameraProfile, TheRawDevelopmentAppliesAProfileFileAndNoticesItChanged)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("Saturated.dcp");
    const M3 look = saturation(1.5);
    ASSERT_TRUE(writeDcpFile(matrixProfile(look), path));
    const auto image = ravxtest::patternImage(24, 16);
    auto e = make("RAVXRawDevelopCommonEffectID", {}, path);
    EXPECT_FALSE(e->isIdentity());
    const auto out = apply(image, e);
    const M3 toWorking = workingFromSRGB(), toSRGB = inverse(toWorking);
    for (const auto& [x, y] : { std::pair { 3, 4 }, std::pair { 17, 9 }, std::pair { 22, 15 } }) {
        const auto& c = image->at(x, y);
        const V3 expected = mul(toWorking, mul(look, mul(toSRGB, V3 { c.r, c.g, c.b })));
        EXPECT_NEAR(out->at(x, y).r, expected[0], 3e-3);
        EXPECT_NEAR(out->at(x, y).g, expected[1], 3e-3);
        EXPECT_NEAR(out->at(x, y).b, expected[2], 3e-3);
    }
    // The same path with other contents: the new profile is used.
    DcpProfile plain;
    // Only colour matrices, so this profile is an identity and cannot be confused with the
    // saturated one written before.
    plain.colorMatrix1 = kXYZToCamera;
    plain.calibrationIlluminant1 = 21;
    plain.profileName = "Plain profile, a longer name so the size differs";
    ASSERT_TRUE(writeDcpFile(plain, path));
    // A new effect is made for the same path while the first one is still alive; anything
    // remembered from the old file would show up as a transform that is not an identity.
    EXPECT_TRUE(make("RAVXRawDevelopCommonEffectID", {}, path)->isIdentity());
}

TEST(CameraProfile, HueSaturationMapsLookTablesAndToneCurvesActInProPhoto)
{
    // setUp adds one feature to a profile that is otherwise neutral; check receives the same
    // colour before and after, both in linear ProPhoto.
    struct Case {
        const char* what;
        std::function<void(DcpProfile&)> setUp;
        std::function<void(const V3& in, const V3& out)> check;
    };
    const Case cases[] = {
        { "hue map turns hues by 60 degrees",
          [](DcpProfile& p) { p.hueSatMap1 = uniformTable({ 6, 3, 1 }, 60, 1, 1); },
          [](const V3& in, const V3& out) {
              // Wraps around the circle: 330 degrees turned by 60 is 30, not 390.
              const double turned = std::fmod(hueSat(in).first + 60, 360.0);
              EXPECT_NEAR(hueSat(out).first, turned, 0.5);
              EXPECT_NEAR(hueSat(out).second, hueSat(in).second, 1e-3);
          } },
        { "look table halves saturation, keeps value",
          [](DcpProfile& p) { p.lookTable = uniformTable({ 4, 2, 2 }, 0, 0.5f, 1); },
          [](const V3& in, const V3& out) {
              // Halving saturation with the largest channel fixed raises the smallest: 0.4 and 0.1
              // have saturation 0.75, and 0.375 needs 0.25 at the bottom.
              EXPECT_NEAR(hueSat(out).second, hueSat(in).second / 2, 1e-3);
              EXPECT_NEAR(std::max({ out[0], out[1], out[2] }), std::max({ in[0], in[1], in[2] }), 1e-4);
          } },
        { "value scale with sRGB encoding brightens",
          [](DcpProfile& p) {
              // With encoding 1 the scale acts on the sRGB-encoded value. A linear 0.3 encodes to
              // about 0.584, becomes 0.642 and decodes to about 0.370, a gain of 1.23 and not 1.1.
              p.hueSatMap1 = uniformTable({ 6, 2, 3 }, 0, 1, 1.1f);
              p.hueSatMapEncoding = 1;
          },
          [](const V3& in, const V3& out) {
              auto enc = [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
              const double vin = std::max({ in[0], in[1], in[2] }), vout = std::max({ out[0], out[1], out[2] });
              // Bright colours are left out because the scaled value can pass 1: 0.9 encodes to
              // about 0.955, and 1.1 times that is 1.05.
              if (vin < 0.85) {
                  EXPECT_NEAR(enc(vout), enc(vin) * 1.1, 1e-3);
              }
          } },
        { "tone curve through (0.5, 0.6) lifts the largest channel",
          [](DcpProfile& p) { p.toneCurve = { 0, 0, 0.5f, 0.6f, 1, 1 }; },
          [](const V3& in, const V3& out) {
              // Straight segments with slopes 0.6 / 0.5 = 1.2 and 0.4 / 0.5 = 0.8, so 0.4 becomes
              // 0.48 and 0.9 becomes 0.92. The largest and smallest channels are checked against
              // it, the middle one is not.
              auto curve = [](double v) { return v < 0.5 ? v * 1.2 : 0.6 + (v - 0.5) * 0.8; };
              const double hi = std::max({ in[0], in[1], in[2] }), lo = std::min({ in[0], in[1], in[2] });
              EXPECT_NEAR(std::max({ out[0], out[1], out[2] }), curve(hi), 1e-3);
              EXPECT_NEAR(std::min({ out[0], out[1], out[2] }), curve(lo), 1e-3);
          } },
        { "tone curve that stops short of white holds its last value",
          [](DcpProfile& p) { p.toneCurve = { 0, 0, 0.25f, 0.5f }; },
          [](const V3& in, const V3& out) {
              // Slope 2 up to the last point, then flat: 0.2 gives 0.4, while 0.4 gives 0.5.
              const double hi = std::max({ in[0], in[1], in[2] });
              EXPECT_NEAR(std::max({ out[0], out[1], out[2] }), hi < 0.25 ? 2 * hi : 0.5, 1e-3);
          } },
    };
    for (const auto& c : cases) {
        // A fresh profile for each case keeps the tables and curves of earlier cases out of this
        // one.
        DcpProfile p;
        p.colorMatrix1 = kXYZToCamera;
        p.calibrationIlluminant1 = 21;
        c.setUp(p);
        const auto t = CameraProfileTransform::create(p, 6500);
        ASSERT_TRUE(t) << c.what;
        EXPECT_FALSE(t->isIdentity()) << c.what;
        for (const auto& colour : kColours) {
            const V3 in = proPhotoOf(*t, colour);
            const auto outWorking = run(*t, colour);
            // Read the result back in ProPhoto to compare with what the table says.
            const V3 out = proPhotoOf(*t, outWorking);
            // The checks print no case name themselves, so the trace adds it to their failures.
            SCOPED_TRACE(c.what);
            c.check(in, out);
        }
    }
}

TEST(CameraProfile, TwoCalibrationsMixByTheSceneTemperature)
{
    DcpProfile p;
    p.colorMatrix1 = kXYZToCamera;
    // Both colour matrices are equal, which leaves the forward matrices as the only thing that
    // varies with temperature.
    p.colorMatrix2 = kXYZToCamera;
    p.calibrationIlluminant1 = 17; // standard light A, 2856 K
    p.calibrationIlluminant2 = 21; // D65
    p.forwardMatrix1 = asVector(mul(kCameraToXYZD50, saturation(1.6)));
    p.forwardMatrix2 = asVector(mul(kCameraToXYZD50, saturation(1.2)));
    const auto tungsten = CameraProfileTransform::create(p, 2856);
    const auto daylight = CameraProfileTransform::create(p, 6504);
    const auto between = CameraProfileTransform::create(p, 4000);
    // References with a single calibration have nothing to mix, so 6500 serves for both.
    const auto lowOnly = CameraProfileTransform::create(matrixProfile(saturation(1.6)), 6500);
    const auto highOnly = CameraProfileTransform::create(matrixProfile(saturation(1.2)), 6500);
    ASSERT_TRUE(tungsten && daylight && between && lowOnly && highOnly);
    const PixelRGB<float> c { 0.4f, 0.2f, 0.1f };
    EXPECT_NEAR(run(*tungsten, c).r, run(*lowOnly, c).r, 1e-4);
    EXPECT_NEAR(run(*daylight, c).r, run(*highOnly, c).r, 1e-4);
    // 4000 K weighs the tungsten calibration by (1/4000 - 1/6504) / (1/2856 - 1/6504).
    const double w = (1 / 4000.0 - 1 / 6504.0) / (1 / 2856.0 - 1 / 6504.0);
    // The weight is linear in 1/T: w is about 0.49 and the mixed saturation about 1.396. Mixing by
    // plain kelvin would give 0.69 and 1.475, well apart from it.
    const auto mixedLook = CameraProfileTransform::create(matrixProfile(saturation(1.6 * w + 1.2 * (1 - w))), 6500);
    EXPECT_NEAR(run(*between, c).r, run(*mixedLook, c).r, 1e-4);
    EXPECT_NEAR(run(*between, c).b, run(*mixedLook, c).b, 1e-4);
}

TEST(CameraProfile, HugeTableValuesAreRefusedAtReadingAndNeverBreakTheTransform)
{
    // Still finite, as float reaches about 3.4e38, so a check for infinity alone would let it
    // through, yet a small further scaling overflows.
    const float huge = 3e38f;
    // A saturation of 1.0 is the identity look, so the tables alone are under test.
    DcpProfile p = matrixProfile(saturation(1.0));
    p.hueSatMap1 = uniformTable({ 6, 3, 1 }, huge, 1, 1);
    p.lookTable = uniformTable({ 6, 3, 1 }, -huge, huge, huge);

    std::string error;
    EXPECT_FALSE(parseDcp(encodeDcp(p), &error));
    EXPECT_NE(error.find("table"), std::string::npos) << error;

    // Built directly, past the reader: every pixel still comes out without undefined steps.
    const auto t = CameraProfileTransform::create(p, 6500);
    ASSERT_TRUE(t);
    for (const auto& c : kColours) {
        const PixelRGB<float> out = run(*t, c);
        (void)out; // the sanitizers watch the float-to-integer steps
    }
}
