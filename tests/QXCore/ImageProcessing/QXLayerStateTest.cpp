/*
 * Checks how a layer's settings are captured into a state, written to a dictionary, hashed, read
 * back and applied to a layer again. A capture holds the layer's live effects rather than copies,
 * so tests that need a frozen snapshot send it through its dictionary first. The fixture supplies
 * the parent with the canvas, operation queue and history folder that the layers use, and the test
 * effects have to be registered before one is requested by identifier. Expected dictionaries are
 * spelled out by hand, with generated values replaced by tokens so that two runs compare equal.
 */
#include "EffectTestSupport.h"
#include "LayerTestSupport.h"

#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using layertest::namedLayer;
using layertest::TestParent;

namespace {

// Generated values (identifiers, UUIDs, raster names) become fixed tokens, at every depth.
QVariantMap normalized(QVariantMap dictionary)
{
    // Only keys that are present get a token. A dictionary that lacks an identifier therefore
    // stays different from one that has it, which the comparison of the form without identifiers
    // relies on.
    for (const QString& key : { QXLayerState::kIdentifierKey, QXLayerState::kLayerUUIDKey })
        if (dictionary.contains(key))
            dictionary.insert(key, QStringLiteral("<%1>").arg(key));
    if (dictionary.contains(QXLayerState::kHistoryMaskNameKey)) {
        // The name is checked before the token replaces it, because afterwards a malformed name
        // could no longer be noticed.
        EXPECT_TRUE(QXLayerMask::isValidRasterName(dictionary.value(QXLayerState::kHistoryMaskNameKey).toString()));
        dictionary.insert(QXLayerState::kHistoryMaskNameKey, QStringLiteral("<mask>"));
    }
    // Sublayer states are dictionaries of the same shape. The list is rebuilt and inserted again
    // because value() hands out a copy, so editing that copy would leave the dictionary unchanged.
    if (dictionary.contains(QXLayerState::kSubLayersStatesKey)) {
        QVariantList sublayers;
        for (const QVariant& sublayer : dictionary.value(QXLayerState::kSubLayersStatesKey).toList())
            sublayers.append(normalized(sublayer.toMap()));
        dictionary.insert(QXLayerState::kSubLayersStatesKey, sublayers);
    }
    return dictionary;
}

// Drops every cached snapshot of a tree, so the next request captures the live layers.
void dropStates(QXIPLayer& layer)
{
    layer.setState(nullptr);
    for (const auto& sublayer : layer.layers())
        dropStates(*sublayer);
}

} // namespace

// Gives each test its own parent, and helpers that attach a named layer to it or build an effect
// with known data.
class QXLayerStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resources and effects come first: the tests create effects by identifier and use the
        // result without a null check in most places.
        layertest::useSourceResources();
        effecttest::registerTestEffects();
        parent = std::make_shared<TestParent>();
        // The size is set on the parent's queue and waited for, so the operation has run before a
        // test captures a layer.
        parent->queue.addOperationAndWait([&] { parent->engine->setCanvasSize({ 64, 48 }); });
    }
    std::shared_ptr<QXIPLayer> topLayer(const QString& name)
    {
        // The layer is attached before it is returned, so masks and states made by the test
        // already belong to a layer with a parent.
        auto layer = namedLayer(name);
        parent->addTopLayer(layer);
        return layer;
    }
    // The test effect with a value and optional data of every kind.
    std::shared_ptr<QXIPEffect> effectWithEveryKindOfData()
    {
        // Strength is deliberately not set here. It shows up in the golden dictionary with its
        // value of 0.5, which proves that untouched parameters are written too.
        auto effect = QXIPEffect::effectWithIdentifier(effecttest::kTestEffectID);
        effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(25);
        // The five kinds of optional data set from here on are written as types 1 to 5, in this
        // order: numbers, text, named points, file path, file info. Amount carries none and is
        // written as type 0.
        effect->parameterWithIdentifier(QStringLiteral("Curve"))
            ->setOptionalData(QVariantList { 0.0, 0.5, 1.0 }, QXIPParameter::OptionalDataNumbers);
        effect->parameterWithIdentifier(QStringLiteral("Label"))
            ->setOptionalData(QStringLiteral("warm"), QXIPParameter::OptionalDataText);
        effect->parameterWithIdentifier(QStringLiteral("Points"))
            ->setOptionalData(QVariantList { QStringLiteral("a"), QVariantMap { { "x", 1.0 } } },
                              QXIPParameter::OptionalDataNamedPoints);
        effect->parameterWithIdentifier(QStringLiteral("Texture"))
            ->setOptionalData(QStringLiteral("paper.png"), QXIPParameter::OptionalDataFilePath);
        effect->parameterWithIdentifier(QStringLiteral("Profile"))
            ->setOptionalData(QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, QStringLiteral("p.dcp") },
                                            { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, QStringLiteral("P") } },
                              QXIPParameter::OptionalDataFileInfo);
        return effect;
    }

    // Held by the fixture so that the queue, engine and history stay reachable for the whole test.
    std::shared_ptr<TestParent> parent;
};

// Pins the exact written form: key names, value types, and which keys are left out when there is
// nothing to store. A change that makes this fail also changes what gets stored for a layer.
TEST_F(QXLayerStateTest, GoldenDictionaryOfAnAdjustmentLayerWithFilterMaskAndEveryKindOfData)
{
    const auto layer = topLayer(QStringLiteral("Adjustment Layer 1"));
    // A fixed identifier goes straight into the expected dictionary. Unlike the generated UUID, it
    // is not replaced by a token.
    layer->setIdentifier(QStringLiteral("PlainLayer"));
    layer->addEffect(effectWithEveryKindOfData());
    // The sublayer keeps its defaults, so its entry shows the minimal form next to the fully
    // populated parent.
    layer->addLayer(namedLayer(QStringLiteral("Tone"), QStringLiteral("ToneLayer")));
    layer->setAmount(0.5);
    layer->setEffectsAmount(0.25);
    layer->setBlendMode(QXBlendMode::blendModeWithIdentifier(QStringLiteral("Multiply")));
    // Scale 2 with offset 10, 20 gives m11 and m22 of 2, and tX and tY of 10 and 20, so swapped or
    // mixed-up matrix fields would show.
    layer->setAffineTransform(QTransform(2, 0, 0, 2, 10, 20));
    layer->setPresetUUID(QStringLiteral("PRESET"));
    layer->createMaskAndFillWith(1.0, true);

    const auto state = QXLayerState::initWithLayer(*layer);
    // The size is taken from the layer instead of being written out, so the expectation follows
    // whatever canvas the layer reports.
    const QString size = QXLayerState::stringFromSize(layer->canvasSize());
    // Builds one expected parameter record. Without data the OptionalData key is left out
    // altogether: p(25, 0) gives just Value 25 and OptionalDataType 0.
    const auto p = [](double value, qint64 type, const QVariant& data = {}) {
        QVariantMap r { { "Value", value }, { "OptionalDataType", type } };
        if (data.isValid())
            r.insert("OptionalData", data);
        return QVariant(r);
    };
    const QVariantMap effect {
        { "Identifier", effecttest::kTestEffectID },
        { "SelectedPresetId", QString() },
        { "Parameters",
          QVariantMap {
              { "Amount", p(25, 0) },
              { "Curve", p(0, 1, QVariantList { 0.0, 0.5, 1.0 }) },
              { "Label", p(0, 2, QStringLiteral("warm")) },
              { "Points", p(0, 3, QVariantList { QStringLiteral("a"), QVariantMap { { "x", 1.0 } } }) },
              { "Texture", p(0, 4, QStringLiteral("paper.png")) },
              { "Profile", p(0, 5, QVariantMap { { "QXParameterOptionalDataPathKey", "p.dcp" }, { "QXParameterOptionalDataOrigFileNameKey", "P" } }) },
              { "Strength", p(0.5, 0) },
          } },
    };
    // The sublayer entry has no EffectsArray, Transform, mask name, brush stack or PresetUUID,
    // since it has none of these, while flags and amounts are written even at their defaults.
    // BlendModeModified is true for the parent although the test only called setBlendMode:
    // choosing Multiply turns the flag on.
    QVariantMap expected {
        { "Name", "Adjustment Layer 1" },
        { "LayerIdentifier", "PlainLayer" },
        { "LayerUUID", "<LayerUUID>" },
        { "Identifier", "<Identifier>" },
        { "EffectsArray", QVariantList { effect } },
        { "SubLayersStates",
          QVariantList { QVariantMap { { "Name", "Tone" }, { "LayerIdentifier", "ToneLayer" }, { "LayerUUID", "<LayerUUID>" },
                                       { "Identifier", "<Identifier>" }, { "Amount", 1.0 }, { "EffectsAmount", 1.0 },
                                       { "Enabled", true }, { "MaskEnabled", true }, { "TextureScaleMode", 0 },
                                       { "PreferredCanvasSize", size }, { "BlendModeIdentifier", "Normal" },
                                       { "BlendModeModified", false }, { "Hidden", false } } } },
        { "Amount", 0.5 },
        { "EffectsAmount", 0.25 },
        { "Enabled", true },
        { "MaskEnabled", true },
        { "TextureScaleMode", 0 },
        { "Transform", QVariantMap { { "m11", 2.0 }, { "m12", 0.0 }, { "m21", 0.0 }, { "m22", 2.0 }, { "tX", 10.0 }, { "tY", 20.0 } } },
        { "PreferredCanvasSize", size },
        { "BlendModeIdentifier", "Multiply" },
        { "BlendModeModified", true },
        { "HistoryMaskName", "<mask>" },
        { "HistoryBrushStack", QVariantList {} }, // a masked layer's log is written even when empty
        { "PresetUUID", "PRESET" },
        { "Hidden", false },
    };
    // An empty canvas size is not written at all, so the key has to go from the parent and from
    // the sublayer. The nested list and map are copies, hence the change to the copy and the
    // insert that puts it back.
    if (size == QStringLiteral("{0, 0}")) {
        expected.remove("PreferredCanvasSize");
        auto sub = expected.value("SubLayersStates").toList();
        auto first = sub.first().toMap();
        first.remove("PreferredCanvasSize");
        expected.insert("SubLayersStates", QVariantList { first });
    }
    // Compared in the written form, where numbers of either width read back alike.
    const auto written = [](const QVariantMap& map) { return QXPropertyList::read(QXPropertyList::write(map, QXPropertyList::Format::Xml)); };
    EXPECT_EQ(written(normalized(state->serialize())), written(expected));

    // Leaving out identifiers removes Identifier at both levels and PresetUUID from the parent.
    // LayerUUID and LayerIdentifier stay, because they are still part of the written layer. The
    // sublayer never had a PresetUUID, so only one key is removed there.
    QVariantMap withoutIds = expected;
    withoutIds.remove("Identifier");
    withoutIds.remove("PresetUUID");
    auto sub = withoutIds.value("SubLayersStates").toList();
    auto first = sub.first().toMap();
    first.remove("Identifier");
    withoutIds.insert("SubLayersStates", QVariantList { first });
    EXPECT_EQ(written(normalized(state->serializeWithoutIdentifiers(true))), written(withoutIds));
    // The raster is looked up under the real name from the state, not the token, in the history's
    // resources folder.
    EXPECT_TRUE(QFileInfo::exists(parent->history->resourcesPath() + QLatin1Char('/')
                                  + state->historyMaskName()))
        << "the mask's raster is written before the state names it";
}

// The hash tells whether two states would look the same, so it must ignore identifiers and preset
// links, yet react to a written value such as the name, the blend flag or an effect parameter.
TEST_F(QXLayerStateTest, TheHashFollowsWrittenValuesButNotIdentities)
{
    const auto layer = topLayer(QStringLiteral("Layer"));
    const auto a = QXLayerState::initWithLayer(*layer);
    const auto b = QXLayerState::initWithLayer(*layer);
    // Each capture receives an identifier of its own, even when nothing changed in between. Equal
    // hashes are what show the two to be alike.
    EXPECT_NE(a->identifier(), b->identifier());
    EXPECT_EQ(a->stateHash(), b->stateHash());

    a->setPresetUUID(QStringLiteral("other preset"));
    EXPECT_EQ(a->stateHash(), b->stateHash()) << "the preset association is an identity";
    a->setName(QStringLiteral("Renamed"));
    EXPECT_NE(a->stateHash(), b->stateHash());

    // The layer's cached state follows its changes, the blend-mode flag too.
    const auto cachedHash = [&] { return std::dynamic_pointer_cast<QXLayerState>(layer->state())->stateHash(); };
    const QString flagOff = cachedHash();
    layer->setBlendModeModified(true);
    EXPECT_NE(cachedHash(), flagOff);

    // The effects are the live objects: a later value change shows in the hash.
    const auto effect = QXIPEffect::effectWithIdentifier(effecttest::kTestEffectID);
    layer->addEffect(effect);
    const auto withEffect = QXLayerState::initWithLayer(*layer);
    // Both hashes come from the same state object with no new capture in between, so the
    // difference can only come from the effect it shares with the layer.
    const QString before = withEffect->stateHash();
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(1);
    EXPECT_NE(withEffect->stateHash(), before);
}

// Covers old or partial dictionaries: a new state gets defaults, an existing state keeps what the
// dictionary doesn't mention, and a texture path decides the placement flags.
TEST_F(QXLayerStateTest, ReadingFillsWhatADictionaryLacks)
{
    // Missing amounts read as 1 and missing flags as true, so an entry without them shows the
    // layer fully. The identifier stays empty instead of being generated, and empty values are not
    // written back.
    const auto empty = QXLayerState::initWithoutSublayersAndEffectsFromInfo({});
    EXPECT_EQ(empty->amount(), 1.0f);
    EXPECT_EQ(empty->effectsAmount(), 1.0);
    EXPECT_TRUE(empty->enabled());
    EXPECT_TRUE(empty->maskEnabled());
    EXPECT_TRUE(empty->identifier().isEmpty());
    EXPECT_FALSE(empty->serialize().contains(QXLayerState::kIdentifierKey));
    EXPECT_FALSE(empty->serialize().contains(QXLayerState::kPreferredCanvasSizeKey));

    // Starts from values that differ from the defaults. If the update filled gaps with defaults,
    // the mask flag would turn true and the UUID would be lost.
    QXLayerState overlaid;
    overlaid.setMaskEnabled(false);
    overlaid.setLayerUUID(QStringLiteral("KEEP"));
    overlaid.updateWithInfo({ { QXLayerState::kPreferredCanvasSizeKey, QStringLiteral("{1000, 500.5}") } }, true);
    EXPECT_FALSE(overlaid.maskEnabled()) << "an absent flag keeps the mask as it was";
    EXPECT_EQ(overlaid.layerUUID(), QStringLiteral("KEEP"));
    EXPECT_EQ(overlaid.preferredCanvasSize(), QSizeF(1000, 500.5));
    // Formatting gives back the text that was parsed above: whole numbers without a decimal part,
    // fractions kept.
    EXPECT_EQ(QXLayerState::stringFromSize(QSizeF(1000, 500.5)), QStringLiteral("{1000, 500.5}"));

    // Texture paths: whether the texture still has to be fitted, and the history name they imply.
    struct Case {
        QString path;
        bool adjust;
        QString historyName;
    };
    // A generated UUID plus this extension is the kind of file name the history recognises; an
    // ordinary name like paper.png yields no history name.
    const QString compressed = qxNewUUIDString() + QStringLiteral(".ravxcompressedimagedata");
    // The file name is found after a backslash as well as after a slash, whatever platform the
    // test runs on. In these cases fitting is skipped only for the backslash path with a history
    // name; the same name under /home/me/ still asks for it.
    for (const Case& c : { Case { QStringLiteral("C:\\Users\\me\\") + compressed, false, compressed },
                           Case { QStringLiteral("/home/me/") + compressed, true, compressed },
                           Case { QStringLiteral("C:\\Users\\me\\paper.png"), true, QString() },
                           Case { QStringLiteral("paper.png"), true, QString() } }) {
        const auto state = QXLayerState::initWithoutSublayersAndEffectsFromInfo({ { QXLayerState::kTexturePathKey, c.path } });
        EXPECT_EQ(state->adjustTransform(), c.adjust) << c.path.toStdString();
        EXPECT_EQ(state->historyTextureName(), c.historyName) << c.path.toStdString();
        EXPECT_TRUE(state->isTexture());
    }
    // The same plain path asked for fitting in the last case above, so the stored transform alone
    // makes the difference. The matrix is incomplete on purpose: m12, m21 and tY are missing and
    // it is still accepted.
    const auto placed = QXLayerState::initWithoutSublayersAndEffectsFromInfo(
        { { QXLayerState::kTexturePathKey, QStringLiteral("paper.png") },
          { QXLayerState::kTransformKey, QVariantMap { { "m11", 1.0 }, { "m22", 1.0 }, { "tX", 3.0 } } } });
    EXPECT_FALSE(placed->adjustTransform()) << "a stored transform is the placement";
    ASSERT_TRUE(placed->transform());
    EXPECT_EQ(placed->transform()->dx(), 3.0);
}

// An entry can carry a plain value, a slider position, or values of the raw or plain variant of
// the same effect. The table shows which of them ends up in the parameter.
TEST_F(QXLayerStateTest, EffectEntriesApplyByValueSliderPositionOrAcrossVariants)
{
    // Forward turns a value into a slider position, 40 into 0.4; backward turns 0.4 into 40 again.
    const auto mapper = [](bool forward, double v) { return forward ? v / 100 : v * 100; };
    struct Case {
        QString effect, entry;
        QVariantMap values;
        double expected;
    };
    const QString plain = effecttest::kFallbackEffectID; // "RAVXTestFallbackEffect"
    const QString raw = QStringLiteral("RAVXRawTestFallbackEffect");
    // Case one copies 30 directly. In case two the slider position wins over the value: 0.4 * 100
    // = 40. In case three the entry belongs to the raw variant, so its 0.5 is taken as a position
    // and becomes 50. In case four the identifier is unrelated and the parameter stays at 0.
    for (const Case& c : {
             Case { plain, plain, { { "Value", 30.0 } }, 30 },
             Case { plain, plain, { { "Value", 30.0 }, { "NormalizedValue", 0.4 } }, 40 },
             Case { plain, raw, { { "Value", 0.5 } }, 50 },
             Case { plain, QStringLiteral("RAVXOtherEffect"), { { "Value", 30.0 } }, 0 },
         }) {
        const auto effect = QXIPEffect::effectWithIdentifier(c.effect);
        ASSERT_TRUE(effect);
        const auto amount = effect->parameterWithIdentifier(QStringLiteral("Amount"));
        // The mapper has to be in place before the update, because positions are converted while
        // the entry is being applied.
        amount->setNormalizedValueMapper(mapper);
        QXLayerState state;
        // The effect is put into the state directly, without a layer, so the update has an
        // existing effect to apply the entry to.
        state.effects().append(effect);
        state.updateWithInfo({ { QXLayerState::kEffectsArrayKey,
                                 QVariantList { QVariantMap { { "Identifier", c.entry },
                                                              { "SelectedPresetId", "S" },
                                                              { "Parameters", QVariantMap { { "Amount", c.values } } } } } } },
                             false);
        EXPECT_DOUBLE_EQ(amount->value(), c.expected) << c.entry.toStdString() << " " << c.values.size();
        EXPECT_EQ(effect->selectedPresetId(), QStringLiteral("S")) << "set whatever the identifier test says";
    }

    // Writing drops optional data the catalogue record carried when the parameter has none.
    const auto effect = QXIPEffect::effectWithIdentifier(plain);
    // Plants a stale OptionalData and an unrelated Min in the record. The written entry starts
    // from this record, so the stale key must be removed actively while Min has to survive.
    effect->setEffectInfo({ { "Identifier", plain },
                            { "Parameters", QVariantMap { { "Label", QVariantMap { { "OptionalData", "old" }, { "Min", 0 } } } } } });
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setNormalizedValueMapper(mapper);
    effect->parameterWithIdentifier(QStringLiteral("Amount"))->setValue(20);
    const QVariantMap entry = QXLayerState::effectEntry(*effect);
    const QVariantMap label = entry.value("Parameters").toMap().value("Label").toMap();
    EXPECT_FALSE(label.contains("OptionalData"));
    EXPECT_EQ(label.value("Min").toInt(), 0) << "the rest of the record stays";
    // The position is derived from the live value when writing: 20 / 100 = 0.2.
    EXPECT_DOUBLE_EQ(entry.value("Parameters").toMap().value("Amount").toMap().value("NormalizedValue").toDouble(), 0.2);
}

// A state saved on one canvas size must land in the same relative place on another. Doubling 1000
// x 500 to 2000 x 1000 turns scale 1 into 2 and offset 10 into 20. With the initial flag only the
// offset grows and the scale stays 1. A saved size with a zero side gives no usable ratio, so the
// transform is left alone.
TEST(QXLayerStateTransform, RescalesToTheCanvasTheStateIsAppliedTo)
{
    struct Case {
        QSizeF saved, now;
        bool initial;
        double m11, tX;
    };
    for (const Case& c : { Case { { 1000, 500 }, { 2000, 1000 }, false, 2, 20 },
                           Case { { 1000, 500 }, { 2000, 1000 }, true, 1, 20 },
                           Case { { 0, 0 }, { 2000, 1000 }, false, 1, 10 },
                           Case { { 1000, 0 }, { 2000, 1000 }, false, 1, 10 },
                           Case { { 1000, 500 }, { 1000, 500 }, false, 1, 10 } }) {
        // Built anew for each case, since updateTransform changes it in place.
        std::optional<QTransform> t = QTransform(1, 0, 0, 1, 10, 5);
        QXLayerState::updateTransform(t, c.saved, c.now, c.initial);
        EXPECT_EQ(t->m11(), c.m11);
        EXPECT_EQ(t->dx(), c.tX);
    }
    // A state without a transform must stay without one; making up an identity here would look
    // like a stored placement.
    std::optional<QTransform> none;
    QXLayerState::updateTransform(none, { 1, 1 }, { 2, 2 }, false);
    EXPECT_FALSE(none);
}

// Runs the full path of a saved document: capture, XML, parse, apply to another layer, capture
// again. The hash at the end must equal the first one, although names and identities of the two
// layers started out different.
TEST_F(QXLayerStateTest, CaptureWriteReadApplyGivesAnEqualHash)
{
    const auto source = topLayer(QStringLiteral("Source"));
    source->addEffect(effectWithEveryKindOfData());
    const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), source);
    ASSERT_TRUE(light);
    ASSERT_FALSE(light->effects().isEmpty());
    source->addLayer(light);
    // Changed after the adjustment layer was made, so the round trip has to carry an edited value
    // in a nested layer instead of defaults that would match anyway.
    light->effects().first()->parameters().first()->setValue(0.3);
    source->setName(QStringLiteral("Edited"));
    source->setAmount(0.75);
    source->createMaskAndFillWith(1.0, true);

    const auto captured = QXLayerState::initWithLayer(*source);
    const QString hash = captured->stateHash();
    // Goes through real XML bytes rather than passing the map on, so types that the format cannot
    // hold would be caught.
    const auto bytes = QXPropertyList::write(captured->serialize(), QXPropertyList::Format::Xml);
    const auto dictionary = QXPropertyList::read(bytes);
    ASSERT_TRUE(dictionary);

    const auto target = topLayer(QStringLiteral("Target"));
    const auto read = QXLayerState::initWithDic(dictionary->toMap(), target);
    EXPECT_EQ(read->identifier(), captured->identifier());
    target->setState(read);
    // Without this the target could answer with the state it was just given, and the comparison
    // would prove nothing about the live layers. After it, state() has to capture them.
    dropStates(*target);
    const auto applied = std::dynamic_pointer_cast<QXLayerState>(target->state());
    ASSERT_TRUE(applied);
    // Compared ahead of the hash because a mismatch here prints the differing entries, while two
    // unequal hashes explain nothing.
    EXPECT_EQ(applied->serializeWithoutIdentifiers(true).value("EffectsArray"),
              captured->serializeWithoutIdentifiers(true).value("EffectsArray"));
    EXPECT_EQ(applied->stateHash(), hash);
    EXPECT_EQ(target->effects().size(), 1) << "the layer's own effect comes back from its entry";
    // The target refers to the same raster as the source through its history name.
    EXPECT_EQ(target->mask()->historyMaskName(), captured->historyMaskName());
}

// Applying a state must restore exact values in the existing effect objects and remove sublayers
// that the state doesn't list, apart from the develop filter.
TEST_F(QXLayerStateTest, ApplyingComparesValuesAndKeepsATrailingDevelopFilter)
{
    const auto layer = topLayer(QStringLiteral("Layer"));
    const auto effect = QXIPEffect::effectWithIdentifier(effecttest::kTestEffectID);
    layer->addEffect(effect);
    const auto amount = effect->parameterWithIdentifier(QStringLiteral("Amount"));
    amount->setValue(10);
    // The capture is written and read back to cut its link to the live effect. A direct capture
    // would share the effect, follow the edit below and have nothing to restore.
    const auto saved = QXLayerState::initWithDic(QXLayerState::initWithLayer(*layer)->serialize(), layer);

    // A change far below any rounding still counts.
    amount->setValue(10.0000001);
    layer->setState(saved);
    EXPECT_EQ(amount->value(), 10.0);
    EXPECT_EQ(layer->effects().first(), effect) << "same identifier: the values are copied in place";

    // Extra filters go from the end until the develop filter (always kept first) is last.
    layer->addLayer(namedLayer(QStringLiteral("A")));
    layer->addLayer(namedLayer(QStringLiteral("B")));
    layer->addLayer(namedLayer(QStringLiteral("Develop"), QXIPLayer::kQXDevelopLayerIdentifier));
    layer->addLayer(namedLayer(QStringLiteral("C")));
    // The saved state has no sublayers, so all four are extra. The state is read anew and given
    // its own identifier, which makes it distinct from the one already applied.
    const auto fresh = QXLayerState::initWithDic(saved->serialize(), layer);
    fresh->setIdentifier(qxNewUUIDString());
    layer->setState(fresh);
    QStringList names;
    for (const auto& sublayer : layer->layers())
        names << sublayer->name();
    // With the develop filter kept first, removal from the end takes C, B and A and then stops,
    // even though the state lists no develop filter either.
    EXPECT_EQ(names, QStringList({ "Develop" }));
}
