/*
 * Checks the value types around image effects: sharpening tables, effect identifiers, presets,
 * parameter groups and the effect that parks its values. The first tests compare fixed tables and
 * parsed dictionaries with what the classes return. The last two change live parameters, first by
 * copying one group into another, then by switching a flag on an effect and reading the same value
 * from the model and from the engine.
 */
#include "EffectTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Effects/QXSharpenParameters.h"

#include "ravx/effects/Effect.h"
#include "Platform/QXNotificationCenter.h"
#include "ravx/effects/EffectFactory.h"

#include <gtest/gtest.h>

namespace {

TEST(SharpenParameters, Table)
{
    // One expected result: a level and the raw flag select the four values that follow.
    struct Row {
        unsigned level;
        bool raw;
        double amount, radius, masking, dehalo;
    };
    // Levels 2 and 3 are equal without raw but differ with it. Above 3 the level and the raw flag
    // no longer matter: 4 and 99 both give amount 0, radius 50, masking 35 and dehalo 50.
    const QList<Row> rows = {
        { 1, false, 15, 25, 60, 20 }, { 2, false, 25, 30, 40, 35 }, { 3, false, 25, 30, 40, 35 },
        { 1, true, 25, 28, 60, 29 },  { 2, true, 40, 34, 40, 35 },  { 3, true, 70, 45, 30, 45 },
        { 4, false, 0, 50, 35, 50 },  { 4, true, 0, 50, 35, 50 },   { 99, true, 0, 50, 35, 50 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << (r.raw ? " RAW" : ""));
        const auto p = QXSharpenParameters::sharpenParametersForLevel(r.level, r.raw);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->amount(), r.amount);
        EXPECT_EQ(p->radius(), r.radius);
        EXPECT_EQ(p->masking(), r.masking);
        EXPECT_EQ(p->dehalo(), r.dehalo);
    }
    // Level 0 yields no object at all, unlike a level that is too high, which yields the row with
    // amount 0.
    EXPECT_FALSE(QXSharpenParameters::sharpenParametersForLevel(0, false));
    EXPECT_FALSE(QXSharpenParameters::sharpenParametersForLevel(0, true));
    // The direct lookup has no entry for level 4, so the values expected for it above come from
    // sharpenParametersForLevel and not from this table.
    EXPECT_FALSE(QXSharpenParameters::parametersForLevel(4));
    EXPECT_FALSE(QXSharpenParameters::rawParametersForLevel(0));
}

TEST(ImageEffectID, TheEngineMakesEveryBuiltInEffect)
{
    const QList<QPair<QString, QString>> table = {
        { QXImageEffectID::denoise(), "RAVXDenoiseEffect" },
        { QXImageEffectID::denoiseLaplacian(), "RAVXDenoiseLaplacianEffect" },
        { QXImageEffectID::sharpen(), "RAVXSharpenEffect" },
        { QXImageEffectID::details(), "RAVXDetailsEffect" },
        { QXImageEffectID::lensCorrection(), "RAVXLensCorrectionEffect" },
        { QXImageEffectID::textureOverlay(), "RAVXTextureOverlayEffect" },
        { QXImageEffectID::developCommon(), "RAVXDevelopCommonEffectID" },
        { QXImageEffectID::developCommonRaw(), "RAVXRawDevelopCommonEffectID" },
    };
    for (const auto& [id, expected] : table) {
        EXPECT_EQ(id, expected);
        // Comparing the text alone would not notice an identifier the engine has no effect for, so
        // the factory is asked as well.
        EXPECT_TRUE(ravx::EffectFactory::instance()->isSupported(id.toStdString())) << id.toStdString();
    }
    // The export's sharpen layer writes its four values into the first four parameters.
    const auto sharpen = QXIPEffect::effectWithIdentifier(QXImageEffectID::sharpen());
    ASSERT_TRUE(sharpen);
    EXPECT_GE(sharpen->parameters().size(), 4);
}

TEST(EffectPreset, FromTheCatalogue)
{
    // The second argument turns the icon's name into an image. The preset is expected to keep the
    // image that this function returns.
    const auto preset = QXEffectPreset::presetWithDictionary(
        { { "Identifier", "warm" },
          { "Name", "Warm" },
          { "Icon", "warm-icon" },
          { "Parameters", QVariantMap { { "Amount", QVariantMap { { "Value", 12.5 } } },
                                        { "Tint", QVariantMap {} } } } },
        [](const QString& name) {
            QImage image(2, 1, QImage::Format_RGB32);
            // The name travels inside the image as text, which lets the test see which icon was
            // asked for without loading a file.
            image.setText("name", name);
            return image;
        });
    EXPECT_EQ(preset->identifier(), "warm");
    EXPECT_EQ(preset->name(), "Warm");
    EXPECT_EQ(preset->icon().text("name"), "warm-icon");
    ASSERT_EQ(preset->parameters().size(), 2);
    // A QVariantMap is ordered by key, so Amount comes before Tint however the dictionary was
    // written.
    EXPECT_EQ(preset->parameters()[0].identifier(), "Amount");
    EXPECT_EQ(preset->parameters()[0].value(), 12.5);
    EXPECT_EQ(preset->parameters()[1].identifier(), "Tint");
    // Tint has an entry but no Value inside it. The parameter is kept in the list, and its value
    // tests false.
    EXPECT_FALSE(preset->parameters()[1].value());

    // An empty dictionary without an icon function still gives a preset object, so callers can
    // read its empty fields.
    const auto bare = QXEffectPreset::presetWithDictionary({});
    EXPECT_TRUE(bare->identifier().isEmpty());
    EXPECT_TRUE(bare->parameters().isEmpty());
}

TEST(ParametersGroup, CopiesByPositionOverTheCommonLength)
{
    const auto make = [](double value) {
        auto p = std::make_shared<QXIPParameter>();
        p->setValue(value);
        return p;
    };
    // The parameters are matched by index. They have no identifiers here, so only the order
    // decides which value goes where.
    QXIPEffectParametersGroup source, target, shorter;
    source.setParameters({ make(1), make(2), make(3) });
    target.setParameters({ make(0), make(0), make(0) });
    target.parameters()[1]->setDoNotReset(true); // groups copy these too
    target.copyParamsFromTabGroup(source, true);
    EXPECT_EQ(target.parameters()[0]->value(), 1);
    EXPECT_EQ(target.parameters()[1]->value(), 2);
    EXPECT_EQ(target.parameters()[2]->value(), 3);

    // One target against three sources: only index 0 is copied, and the surplus values 2 and 3 are
    // ignored.
    shorter.setParameters({ make(0) });
    shorter.copyParamsFromTabGroup(source, true);
    EXPECT_EQ(shorter.parameters()[0]->value(), 1);
    target.copyParamsFromTabGroup(QXIPEffectParametersGroup(), true); // empty source: nothing
    EXPECT_EQ(target.parameters()[0]->value(), 1);
}

TEST(IgnoreDisabling, ParksTheValueWhileTheLayerIsOff)
{
    // The test effect must be known to the engine before it can be created by identifier.
    effecttest::registerTestEffects();
    const auto effect = QXIgnoreDisablingEffect::effectWithIdentifier(effecttest::kTestEffectID);
    ASSERT_TRUE(effect);
    // The effect has to build its parameters as the parking subclass. With plain parameters
    // visibleValue would not be there to call.
    const auto p = std::dynamic_pointer_cast<QXIgnoreDisablingParameter>(effect->parameters()[0]);
    ASSERT_TRUE(p);
    p->setValue(40);
    int changes = 0;
    // The observer is added after the value was set to 40, so that change is not counted. It
    // listens to this one parameter only.
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXIPParameter::kQXEffectParamDidChangeNotification, p.get(), [&](const QXNotification&) { ++changes; });
    effect->setIgnoreDisabling(true);
    effect->setIgnoreDisabling(true); // touches the parameters once
    // Two calls with the same flag give one notification. Parking a second time would store the 0
    // already in place and lose the 40.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(p->value(), 0);
    EXPECT_EQ(p->visibleValue(), 40);
    // The effect has no parent with a queue, so the engine can be read at once, without waiting.
    EXPECT_EQ(effect->cppEffect()->getCurrentParameters()[0].value(), 0.0f);
    effect->setIgnoreDisabling(false);
    // The callback holds a reference to the local counter, so it must be gone before the test
    // returns.
    QXNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(p->value(), 40);
    EXPECT_EQ(p->visibleValue(), 40);
    EXPECT_EQ(effect->cppEffect()->getCurrentParameters()[0].value(), 40.0f);
}

} // namespace
