// The denoise tool's strength presets as the application ships them: each one is
// chosen for its ISO band and, on a fixture noised as that band is, raises the PSNR.
#include <gtest/gtest.h>

#include "Platform/QXPropertyList.h"
#include "TestSupport.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/effects/EffectFactory.h"
#include "ravx/processor/AdjustmentLayer.h"
#include "ravx/processor/ImageLayer.h"
#include "ravx/processor/ImageProcessor.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// One entry of the preset file. It carries two ISO ranges, both ends inclusive, and presetFor uses
// one or the other. A range whose ends are equal counts as no range.
struct Preset {
    QString name;
    qint64 isoMin = 0, isoMax = 0, appleMin = 0, appleMax = 0, discreteValue = 0;
    ravx::EffectNamedPoints effects;
};

std::vector<Preset> readPresets()
{
    std::vector<Preset> presets;
    const auto file = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/BundleDenoisePresetInfo.plist");
    EXPECT_TRUE(file);
    // A missing file is recorded as a failure and gives an empty list. The tests then stop at
    // their check for five presets, before anything indexes into it.
    if (!file)
        return presets;
    for (const QVariant& entry : file->toList()) {
        const QVariantMap m = entry.toMap();
        Preset p;
        p.name = m.value("Name").toString();
        // A missing key reads as 0. If both ends of a range are missing they are equal, and
        // presetFor passes over that range.
        p.isoMin = m.value("ISOMinValue").toLongLong();
        p.isoMax = m.value("ISOMaxValue").toLongLong();
        p.appleMin = m.value("ISOAppleMinValue").toLongLong();
        p.appleMax = m.value("ISOAppleMaxValue").toLongLong();
        p.discreteValue = m.value("discreteValue").toLongLong();
        const QVariantList effects = m.value("Effects").toList();
        EXPECT_EQ(effects.size() % 2, 0) << p.name.toStdString();
        // The list is flat and alternates an effect name with its map of values, so two entries
        // make one pair. Testing i + 1 keeps a trailing name without values from reading past the
        // end.
        for (int i = 0; i + 1 < effects.size(); i += 2) {
            std::map<std::string, float> values;
            const QVariantMap v = effects[i + 1].toMap();
            for (auto it = v.begin(); it != v.end(); ++it)
                values[it.key().toStdString()] = it.value().toFloat();
            p.effects.emplace_back(effects[i].toString().toStdString(), values);
        }
        presets.push_back(p);
    }
    return presets;
}

// The tool's choice: the first preset whose range (min ≠ max) holds the ISO, else the first.
const Preset& presetFor(const std::vector<Preset>& presets, double iso, bool apple)
{
    for (const auto& p : presets) {
        const qint64 lo = apple ? p.appleMin : p.isoMin;
        const qint64 hi = apple ? p.appleMax : p.isoMax;
        // The lo != hi test keeps an entry with an empty range from being picked by its number.
        // The same ISO can land differently in the two sets: 3200 is High by the iso range and
        // Very High by the apple one.
        if (iso >= double(lo) && lo != hi && iso <= double(hi))
            return p;
    }
    // Needs a non-empty list. The reference points into the caller's vector, which must outlive
    // it.
    return presets.front();
}

// Smooth ramps, colour edges and a fine texture, as sRGB values.
std::shared_ptr<ravx::RGBImageData> cleanPicture()
{
    const int w = 160, h = 128;
    auto img = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { w, h }, ravx::ColorProfileSRGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x) / w, fy = float(y) / h;
            // Only the right half carries the fine texture, so smooth areas and detail both count
            // in the PSNR. A filter that simply blurs gains on the left and loses on the right.
            const float texture = x > w / 2 ? 0.08f * std::sin(0.9f * x) * std::sin(0.7f * y) : 0.0f;
            // Integer division makes squares of 20 pixels, and the parity of their sum gives a
            // checkerboard of hard edges.
            const float edge = ((x / 20 + y / 20) % 2) ? 0.15f : 0.0f;
            // Red stays below 0.2 + 0.5 + 0.15 + 0.08 = 0.93, and the other channels also keep
            // inside the range, so the clamps do not flatten any of the pattern.
            img->at(x, y) = { std::clamp(0.2f + 0.5f * fx + edge + texture, 0.0f, 1.0f),
                              std::clamp(0.3f + 0.4f * fy + texture, 0.0f, 1.0f),
                              std::clamp(0.6f - 0.3f * fx + 0.5f * edge, 0.0f, 1.0f) };
        }
    return img;
}

// Sensor-like noise in every channel (luminance and colour noise alike), fixed seed.
std::shared_ptr<ravx::RGBImageData> noised(const ravx::RGBImageData& clean, float sigma)
{
    auto n = std::make_shared<ravx::RGBImageData>(clean);
    // The generator is created anew on each call, so the same picture and sigma give the same
    // noise and the measured gains are repeatable.
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0, sigma);
    for (size_t i = 0; i < n->pixelCount(); ++i) {
        auto& p = n->data()[i];
        // Values inside braces are evaluated left to right, so red, green and blue draw their
        // noise in a fixed order. Results are not clamped here and may leave 0 to 1; psnr does
        // that when comparing.
        p = { p.r + noise(rng), p.g + noise(rng), p.b + noise(rng) };
    }
    return n;
}

// Peak signal to noise ratio in decibels for a peak of 1, where higher means closer. Both pictures
// need the same size.
double psnr(const ravx::RGBImageData& a, const ravx::RGBImageData& b)
{
    double sum = 0;
    auto c = [](float v) { return double(std::clamp(v, 0.0f, 1.0f)); };
    for (size_t i = 0; i < a.pixelCount(); ++i) {
        const auto &p = a.data()[i], &q = b.data()[i];
        sum += std::pow(c(p.r) - c(q.r), 2) + std::pow(c(p.g) - c(q.g), 2) + std::pow(c(p.b) - c(q.b), 2);
    }
    // The sum over three channels per pixel is turned into a mean squared error, and the peak of 1
    // is divided by it. An error of 0.03 throughout gives a mean of 0.0009 and so about 30.5 dB.
    return 10 * std::log10(3.0 * double(a.pixelCount()) / sum);
}

// The noisy picture through the denoise tool's effect set as the preset says, back in sRGB.
std::shared_ptr<ravx::RGBImageData> denoised(const ravx::RGBImageData& noisy, const Preset& preset)
{
    auto effect = ravx::EffectFactory::instance()->makeEffectWithID("RAVXQuietmarkEffect");
    auto parameters = effect->getCurrentParameters();
    // The strength goes in as the parameter's value and the preset's effect list as its optional
    // data. The changed set is then handed back to the effect before the layer uses it.
    for (auto& q : parameters)
        if (q.name() == "DullParameter") {
            q.setValue(float(preset.discreteValue));
            q.setOptionalData(preset.effects);
        }
    effect->setParameters(parameters);
    ravx::ImageProcessor processor;
    // The picture enters in the working profile and the result is converted back, so psnr compares
    // sRGB values with the sRGB original. The image layer is added before the adjustment layer
    // that is to act on it.
    processor.addLayer(std::make_shared<ravx::ImageLayer>(ravx::convertedToColorProfile(noisy, ravx::ColorProfileWorking)));
    auto layer = std::make_shared<ravx::AdjustmentLayer>();
    layer->addEffect(effect);
    processor.addLayer(layer);
    ravx::ImageProcessorSettings settings;
    settings.useCache = false;
    if (!processor.startProcessing(settings))
        return nullptr;
    return ravx::convertedToColorProfile(*processor.getLastResult(), ravx::ColorProfileSRGB);
}

} // namespace

TEST(DenoisePresets, EveryIsoFindsItsBandAndTheFirstPresetIsTheFallback)
{
    const auto presets = readPresets();
    ASSERT_EQ(presets.size(), 5u);
    struct Case { double iso; bool apple; const char* expected; };
    // The pairs 400 and 401 pin the border between Low and Medium and show that the upper end
    // belongs to the lower band. 0 and -1 fit no band and fall back to the first preset.
    const Case cases[] = {
        { 0, false, "Standard" },      { -1, false, "Standard" }, { 50, false, "Low" },     { 400, false, "Low" },
        { 401, false, "Medium" },      { 1600, false, "Medium" }, { 3200, false, "High" },  { 12800, false, "Very High" },
        { 409600, false, "Very High" }, { 800, true, "High" },    { 100, true, "Low" },     { 3200, true, "Very High" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(presetFor(presets, c.iso, c.apple).name.toStdString(), c.expected) << c.iso << " " << c.apple;
    // Ranges follow one another without gaps, and strength rises with them.
    for (size_t i = 2; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].isoMin, presets[i - 1].isoMax + 1) << i;
        EXPECT_EQ(presets[i].appleMin, presets[i - 1].appleMax + 1) << i;
        EXPECT_GT(presets[i].discreteValue, presets[i - 1].discreteValue) << i;
    }
    for (const auto& p : presets) {
        ASSERT_EQ(p.effects.size(), 1u) << p.name.toStdString();
        EXPECT_EQ(p.effects.front().first, "RAVXDenoiseEffect");
    }
}

TEST(DenoisePresets, EachPresetRaisesThePsnrOfItsBandsNoiseByItsMargin)
{
    const auto presets = readPresets();
    ASSERT_EQ(presets.size(), 5u);
    const auto clean = cleanPicture();
    // Noise (sRGB sigma) of a typical camera in the middle of each band, and the gain each
    // preset must reach there.
    struct Case { const char* preset; float sigma; double margin; };
    // Margins are in decibels and grow with the noise, as there is more to remove. A sigma of
    // 0.008 starts near 42 dB and must gain 0.4, while 0.06 starts near 24 dB and must gain 4.
    const Case cases[] = {
        { "Low", 0.008f, 0.4 }, { "Medium", 0.016f, 1.0 }, { "High", 0.03f, 2.0 }, { "Very High", 0.06f, 4.0 },
    };
    for (const auto& c : cases) {
        const auto it = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == c.preset; });
        ASSERT_NE(it, presets.end()) << c.preset;
        const auto noisy = noised(*clean, c.sigma);
        const auto out = denoised(*noisy, *it);
        ASSERT_TRUE(out) << c.preset;
        // A difference in decibels is a ratio of errors: a gain of 4 means the mean squared error
        // fell to about 40 percent of the noisy picture's.
        EXPECT_GT(psnr(*out, *clean) - psnr(*noisy, *clean), c.margin) << c.preset;
    }
    // Strengths suit their bands: on light noise the strongest preset loses to the light one.
    const auto lightNoise = noised(*clean, 0.008f);
    // Presets are taken by position here: 1 is the lightest band and 4 the last, which the rising
    // strengths checked in the other test make the strongest.
    const auto low = denoised(*lightNoise, presets[1]), strongest = denoised(*lightNoise, presets[4]);
    ASSERT_TRUE(low && strongest);
    EXPECT_GT(psnr(*low, *clean), psnr(*strongest, *clean) + 1.0);
}
