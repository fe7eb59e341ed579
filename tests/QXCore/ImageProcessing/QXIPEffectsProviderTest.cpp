/*
 * Checks how catalogue dictionaries become layers and effects, and how these behave inside a layer
 * tree. Entries, read from the shipped property list or written inline, go through
 * makeAdjustmentLayer or makeEffectWithEffectInfo; the engine's factory settles which effects
 * exist, and the entry overlays names, ranges, groups and presets on their parameters. The context
 * layer selects the RAW, image or plain variant of a key, and a static switch, put back by the
 * fixture, widens the use of RAW effects. Later tests attach the result to a test parent and read
 * the engine's side through its queue, covering hashes, history, resets and shared descriptions.
 */
#include "LayerTestSupport.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Effects/QXEffectPreset.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "ravx/effects/EffectFactory.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace layertest;

namespace {

// An image layer of a camera RAW file.
class RawImageLayer : public QXIPImageLayer {
public:
    // Clearing the flag makes this a picture rather than a filter, as VariantLookupOrder does for
    // its plain image; that test expects the image variant as this layer's second choice.
    RawImageLayer() { setIsAdjustmentLayer(false); }
    bool isRaw() const override { return true; }
};

QVariantMap effectEntry(const QString& identifier, const QVariantMap& extra = {})
{
    QVariantMap entry { { "Identifier", identifier }, { "Name", identifier } };
    // The extra keys go in last and insert() replaces existing ones, so a caller can override
    // "Name" or even "Identifier".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// The first parameter identifiers of an engine effect.
QStringList engineParameters(const QString& identifier)
{
    QStringList names;
    const auto descriptor = ravx::EffectFactory::instance()->descriptor(identifier.toStdString());
    // An effect the engine does not know gives an empty list, not a failure. Callers therefore
    // assert on the size before they index into the names.
    if (descriptor) {
        for (const auto& spec : descriptor->parameters)
            names << QString::fromStdString(spec.name);
    }
    return names;
}

QStringList identifiers(const QList<std::shared_ptr<QXIPParameter>>& parameters)
{
    QStringList list;
    for (const auto& parameter : parameters)
        list << parameter->identifier();
    return list;
}

// The RAW switch is static and outlives a test. TearDown also runs after a failed ASSERT has left
// the test body early, so a test that turns the switch on cannot change the outcome of the next
// one.
class QXIPEffectsProviderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { useSourceResources(); }
    void TearDown() override { QXIPEffectsProvider::setReplaceEffectIDIntoRawID(false); }
};

} // namespace

// Positions ↔ values on sample ranges that exercise each mapper's branches.
TEST_F(QXIPEffectsProviderTest, ValueMapperTable)
{
    struct Case {
        const char* mapper;
        double lo, hi, d, input;
        // False goes from slider position to value, true from value to position.
        bool reverse;
        double expected;
    };
    // For the range 0..100 with default 25, f is 100 + 0 - 2 * 25 = 50 and g is 75 * 25 = 1875, so
    // g / f is 37.5. The ratio of the two halves is 75 / 25 = 3, and position 50 raises it to the
    // power 0.5, which is where the square root of 3 comes from.
    const double k = 25.0 + 37.5 * (std::sqrt(3.0) - 1.0); // ≈ 52.45
    // In the linear rows with range -100..100 and default 20, position 50 is halfway through the
    // upper 80 units, 20 + 40 = 60, and value -40 is halfway through the lower 120, position -50.
    const Case cases[] = {
        { "nonlinear", 0, 100, 25, 100, false, 100 },  { "nonlinear", 0, 100, 25, -100, false, 0 },
        { "nonlinear", 0, 100, 25, 0, false, 25 },     { "nonlinear", 0, 100, 25, 50, false, k },
        { "nonlinear", 0, 100, 25, k, true, 50 },      { "nonlinear", 0, 100, 25, 25, true, 0 },
        { "linear", -100, 100, 20, -100, false, -100 }, { "linear", -100, 100, 20, 0, false, 20 },
        { "linear", -100, 100, 20, 50, false, 60 },    { "linear", -100, 100, 20, 100, false, 100 },
        { "linear", -100, 100, 20, 20, true, 0 },      { "linear", -100, 100, 20, -40, true, -50 },
        // Defaults at the ends of the range are exact.
        { "linear", 0, 100, 0, 0, false, 0 },          { "linear", 0, 100, 0, 50, false, 50 },
        { "linear", 0, 100, 0, 50, true, 50 },         { "linear", -100, 0, 0, -50, false, -50 },
        { "linear", -100, 0, 0, 0, true, 0 },          { "linear", -100, 0, 0, -50, true, -50 },
    };
    for (const auto& c : cases) {
        const bool nonlinear = std::string(c.mapper) == "nonlinear";
        const double got = nonlinear ? QXIPEffectsProvider::nonlinearNormalizeValue(c.input, c.lo, c.hi, c.d, c.reverse)
                                     : QXIPEffectsProvider::linearNormalizeValue(c.input, c.lo, c.hi, c.d, c.reverse);
        EXPECT_NEAR(got, c.expected, 1e-9) << c.mapper << " " << c.input << (c.reverse ? " reverse" : "");
    }
    // Compares with a plain number as well, so that a slip in the expression for k cannot hide
    // behind the same slip in the mapper.
    EXPECT_NEAR(QXIPEffectsProvider::nonlinearNormalizeValue(50, 0, 100, 25, false), 52.45, 0.005);
}

// Every filter of the shipped catalogue builds, with all its effects, for each kind of context.
TEST_F(QXIPEffectsProviderTest, EveryShippedEntryBuilds)
{
    // The property list is read from the source tree, so the test follows the catalogue as it is
    // edited.
    const auto catalogue = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/EffectsInfo.plist");
    ASSERT_TRUE(catalogue);
    QXIPEffectsProvider provider(catalogue->toMap());
    const QVariantMap layers = provider.adjustmentLayers();
    // A lower bound lets the catalogue grow, yet catches an empty or truncated one, over which the
    // loops below would pass without checking anything.
    ASSERT_GE(layers.size(), 27);
    // The three contexts lead to different variants of a key: without a context the image one is
    // preferred, a default layer takes the plain one, and a RAW picture tries the RAW one first.
    const std::shared_ptr<QXIPLayer> contexts[] = { nullptr, std::make_shared<QXIPLayer>(),
                                                    std::make_shared<RawImageLayer>() };
    for (const bool rawSwitch : { false, true }) {
        QXIPEffectsProvider::setReplaceEffectIDIntoRawID(rawSwitch);
        for (const auto& context : contexts) {
            for (auto it = layers.begin(); it != layers.end(); ++it) {
                SCOPED_TRACE(it.key().toStdString());
                const QVariantMap entry = it.value().toMap();
                const auto layer = provider.makeAdjustmentLayer(it.key(), context);
                ASSERT_TRUE(layer);
                EXPECT_EQ(layer->identifier(), it.key());
                EXPECT_FALSE(layer->name().isEmpty());
                // The expected list has to be looked up with the same context the layer was built
                // with, because an entry may hold different effects for RAW pictures. Comparing
                // the sizes exposes an effect that was silently left out.
                const QVariantList effects
                    = QXIPEffectsProvider::objectForKey(QStringLiteral("Effects"), entry, context.get()).toList();
                EXPECT_EQ(layer->effects().size(), effects.size()) << "an effect the engine does not make";
                // The parent is set while the layer is being built, before it is attached to any
                // tree.
                for (const auto& effect : layer->effects())
                    EXPECT_EQ(effect->parent(), layer);
                // Filters written inline and filters named by identifier both become sublayers, so
                // the expected count is the sum of the two lists. A reference refused as circular
                // would make it fall short.
                EXPECT_EQ(layer->layers().size(), entry.value("Sublayers").toList().size()
                                                      + entry.value("SublayersIdentifiers").toList().size());
            }
        }
    }
    // Categories list entries, in order.
    const QVariantList categories = provider.effectsInfo();
    ASSERT_FALSE(categories.isEmpty());
    const QVariantList first = categories.first().toMap().value("AdjustmentLayers").toList();
    ASSERT_FALSE(first.isEmpty());
    // The order of the categories and of their entries matters, so the very first entry is pinned
    // by name.
    EXPECT_EQ(first.first().toMap().value("Identifier").toString(), QStringLiteral("DevelopAdjustmentLayer"));

    // The dodge-and-burn filter nests two levels of filters, the brush one resets its mask.
    const auto dodge = provider.makeAdjustmentLayer(QStringLiteral("DodgeBurnAdjustmentLayer"));
    // The assertion on the size has to stop the test here, since first() on an empty list is not
    // allowed.
    ASSERT_EQ(dodge->layers().size(), 1);
    const auto overlay = dodge->layers().first();
    EXPECT_TRUE(overlay->isDodgeBurnOverlayLayer());
    EXPECT_EQ(overlay->blendMode()->identifier(), QStringLiteral("Overlay"));
    // The mode given by the catalogue is also the layer's default, so a reset to the default keeps
    // Overlay instead of falling back to Normal.
    EXPECT_EQ(overlay->defaultBlendMode(), overlay->blendMode());
    ASSERT_EQ(overlay->layers().size(), 2);
    EXPECT_TRUE(overlay->layers()[1]->deleteMaskOnReset());
    EXPECT_TRUE(dodge->deleteMaskOnReset());
    const auto texture = provider.makeAdjustmentLayer(QStringLiteral("TextureOverlayAdjustmentLayer"));
    // Here the freshly built filter already reports its mode as differing from the default, unlike
    // a filter whose catalogue mode is the default itself.
    EXPECT_TRUE(texture->blendModeModified());
}

TEST_F(QXIPEffectsProviderTest, VariantLookupOrder)
{
    const QVariantMap entry { { "Name", "plain" }, { "NameRAW", "raw" }, { "NameIMG", "image" } };
    // Without the RAW key, the lookup for a RAW picture must fall to the image variant before the
    // plain one.
    const QVariantMap noRaw { { "Name", "plain" }, { "NameIMG", "image" } };
    const RawImageLayer raw;
    QXIPImageLayer image;
    image.setIsAdjustmentLayer(false);
    const QXIPLayer adjustment;
    // A RAW picture tries "NameRAW", then "NameIMG", then "Name". Other pictures start at
    // "NameIMG", and an adjustment layer goes straight to "Name".
    EXPECT_EQ(QXIPEffectsProvider::objectForKey("Name", entry, &raw).toString(), QStringLiteral("raw"));
    EXPECT_EQ(QXIPEffectsProvider::objectForKey("Name", noRaw, &raw).toString(), QStringLiteral("image"));
    EXPECT_EQ(QXIPEffectsProvider::objectForKey("Name", entry, &image).toString(), QStringLiteral("image"));
    EXPECT_EQ(QXIPEffectsProvider::objectForKey("Name", entry, &adjustment).toString(), QStringLiteral("plain"));
    // No context counts as an ordinary picture, so the image variant wins over the plain one. The
    // next check shows the fallback when that variant is absent.
    EXPECT_EQ(QXIPEffectsProvider::objectForKey("Name", entry, nullptr).toString(), QStringLiteral("image"));
    EXPECT_EQ(QXIPEffectsProvider::objectForKey("Name", QVariantMap { { "Name", "plain" } }, nullptr).toString(),
              QStringLiteral("plain"));
}

TEST_F(QXIPEffectsProviderTest, RawVariantsOfEffectIdentifiers)
{
    // Three effects cover the three outcomes: one with a RAW counterpart, one without, and one the
    // engine cannot make.
    const QVariantMap catalogue { { "AdjustmentLayers",
                                    QVariantMap { { "WB", QVariantMap { { "Identifier", "WB" },
                                                                        { "Effects", QVariantList {
                                                                              effectEntry("RAVXWhiteBalanceEffect"),
                                                                              effectEntry("RAVXDenoiseEffect"),
                                                                              effectEntry("RAVXNoSuchEffect") } } } } } } };
    QXIPEffectsProvider provider(catalogue);
    const auto raw = std::make_shared<RawImageLayer>();
    const auto plain = provider.makeAdjustmentLayer("WB", raw);
    // The layer is still built when one of its effects is unknown; the remaining effects keep
    // their order.
    ASSERT_EQ(plain->effects().size(), 2) << "an effect the engine does not know is left out";
    EXPECT_EQ(plain->effects()[0]->identifier(), QStringLiteral("RAVXWhiteBalanceEffect")) << "switch off";

    // The switch is read when a layer is made, so the same provider and the same catalogue give a
    // different effect from here on.
    QXIPEffectsProvider::setReplaceEffectIDIntoRawID(true);
    const auto layer = provider.makeAdjustmentLayer("WB", raw);
    ASSERT_EQ(layer->effects().size(), 2);
    // The RAW identifier is the plain one with "Raw" after the "RAVX" prefix.
    EXPECT_EQ(layer->effects()[0]->identifier(), QStringLiteral("RAVXRawWhiteBalanceEffect"));
    EXPECT_EQ(layer->effects()[1]->identifier(), QStringLiteral("RAVXDenoiseEffect")) << "no RAW variant: the plain one";
    // The switch alone is not enough: the context must be a RAW picture too.
    EXPECT_EQ(provider.makeAdjustmentLayer("WB", std::make_shared<QXIPLayer>())->effects()[0]->identifier(),
              QStringLiteral("RAVXWhiteBalanceEffect"))
        << "not a RAW context";
    // An unknown identifier yields a layer and not null, so a caller has to look at the identifier
    // to notice the miss.
    EXPECT_EQ(provider.makeAdjustmentLayer("Missing")->identifier(), QString()) << "a plain layer";
    EXPECT_FALSE(provider.makeAdjustmentLayer("Missing")->hasEffectsList());
}

// The application leaves the switch off; a RAW picture's develop effect is still the one with
// the camera profile, and any other picture's is the plain one.
TEST_F(QXIPEffectsProviderTest, ARawPicturesDevelopEffectCarriesTheCameraProfileWithTheSwitchOff)
{
    const QVariantMap catalogue { { "AdjustmentLayers",
                                    QVariantMap { { "Dev", QVariantMap { { "Identifier", "Dev" },
                                                                         { "Effects", QVariantList {
                                                                               effectEntry("RAVXDevelopCommonEffectID"),
                                                                               effectEntry("RAVXWhiteBalanceEffect") } } } } } } };
    QXIPEffectsProvider provider(catalogue);
    // Set explicitly although the fixture also clears it, because the switch being off is the very
    // condition under test.
    QXIPEffectsProvider::setReplaceEffectIDIntoRawID(false);
    const auto raw = provider.makeAdjustmentLayer("Dev", std::make_shared<RawImageLayer>());
    ASSERT_EQ(raw->effects().size(), 2);
    EXPECT_EQ(raw->effects()[0]->identifier(), QStringLiteral("RAVXRawDevelopCommonEffectID"));
    // The "Texture" parameter exists on the RAW effect and not on the plain one, as the last check
    // shows. It proves that the engine effect itself was exchanged and not just its identifier.
    EXPECT_TRUE(raw->effects()[0]->parameterWithIdentifier(QStringLiteral("Texture")));
    EXPECT_EQ(raw->effects()[1]->identifier(), QStringLiteral("RAVXWhiteBalanceEffect")) << "the others follow the switch";
    const auto plain = provider.makeAdjustmentLayer("Dev", std::make_shared<QXIPLayer>());
    EXPECT_EQ(plain->effects()[0]->identifier(), QStringLiteral("RAVXDevelopCommonEffectID"));
    EXPECT_FALSE(plain->effects()[0]->parameterWithIdentifier(QStringLiteral("Texture")));
}

TEST_F(QXIPEffectsProviderTest, OverlaysGroupsAndPresets)
{
    const QString id = QStringLiteral("RAVXVignetteEffect");
    const QStringList names = engineParameters(id);
    // The test takes two parameters, one to decorate and one to hide, and must stop before
    // indexing if the engine offers fewer.
    ASSERT_GE(names.size(), 2) << "the engine's vignette has several parameters";
    const QString a = names[0], b = names[1];
    // The first parameter receives nearly every kind of overlay, and is listed both in a tab group
    // and in an ordinary group. The second is only hidden, yet is listed in the tab group to show
    // that hiding wins.
    const QVariantMap entry = effectEntry(
        id, { { "Separatable", true },
              { "SelectedPresetId", "P1" },
              { "Parameters", QVariantMap { { a, QVariantMap { { "Name", "Exposure" },
                                                               { "HistoryName", "Exp" },
                                                               { "NumberFormat", "%.2f" },
                                                               { "VisibleMin", -2 },
                                                               { "DiscreteValues", QVariantList { "x", "y" } },
                                                               { "DoNotReset", true },
                                                               { "ValueFill", false },
                                                               { "GradientColors", QVariantMap { { "Default", QVariantList { "#000000", "bogus", "#ffffff" } },
                                                                                                 { "RAW", QVariantList { "#ff0000" } } } } } },
                                            { b, QVariantMap { { "Hidden", true } } } } },
              { "TabGroups", QVariantList { QVariantMap { { "Name", "Main" }, { "SelectedByDefault", true },
                                                          { "Parameters", QVariantList { a, b, "NotAParameter" } } } } },
              { "Groups", QVariantList { QVariantMap { { "Name", "Again" }, { "Parameters", QVariantList { a } } } } },
              { "GroupsPopupMenuName", "More" },
              { "Presets", QVariantList { QVariantMap { { "Identifier", "P1" }, { "Name", "Bright" },
                                                        { "Parameters", QVariantMap { { a, QVariantMap { { "Value", 0.5 } } } } } } } } });
    // An empty catalogue is enough here, because makeEffectWithEffectInfo takes the whole entry as
    // its argument and looks nothing up by identifier.
    const QXIPEffectsProvider provider(QVariantMap {});
    const auto effect = provider.makeEffectWithEffectInfo(entry);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->separatable());
    EXPECT_EQ(effect->selectedPresetId(), QStringLiteral("P1"));
    // The effect keeps the entry it was made from, unchanged, including the parts that were
    // skipped while building.
    EXPECT_EQ(effect->effectInfo(), entry);
    EXPECT_EQ(effect->groupsPopupMenuName(), QStringLiteral("More"));
    const auto pa = effect->parameterWithIdentifier(a);
    const auto pb = effect->parameterWithIdentifier(b);
    EXPECT_EQ(pa->name(), QStringLiteral("Exposure"));
    EXPECT_EQ(pa->historyName(), QStringLiteral("Exp"));
    EXPECT_EQ(pa->numberFormat(), QStringLiteral("%.2f"));
    EXPECT_EQ(pa->visibleMin(), -2.0);
    // The overlay gives only "VisibleMin", so the upper bound has to read as not set.
    EXPECT_FALSE(pa->visibleMax());
    EXPECT_EQ(pa->discreteValues(), QStringList({ "x", "y" }));
    EXPECT_TRUE(pa->doNotReset());
    EXPECT_FALSE(pa->fillNonDefaultValue());
    // Of the three texts "bogus" is not a colour, which leaves two, just enough for a gradient.
    EXPECT_EQ(pa->defaultGradientColors().size(), 2) << "invalid texts skipped";
    EXPECT_TRUE(pa->rawGradientColors().isEmpty()) << "one colour is not a gradient";
    EXPECT_TRUE(pb->hidden());
    ASSERT_EQ(effect->tabGroups().size(), 1);
    EXPECT_TRUE(effect->tabGroups()[0]->selectedByDefault());
    // The tab group names three parameters: one is kept, one is dropped as hidden, and one is
    // dropped because the effect has no such parameter.
    EXPECT_EQ(identifiers(effect->tabGroups()[0]->parameters()), QStringList({ a })) << "hidden and unknown left out";
    EXPECT_EQ(identifiers(effect->groups()[0]->parameters()), QStringList({ a })) << "in two groups";
    EXPECT_FALSE(identifiers(effect->ungrouppedParameters()).contains(a));
    EXPECT_FALSE(identifiers(effect->ungrouppedParameters()).contains(b));
    // Two parameters are missing from this list for different reasons: one belongs to groups, the
    // other is hidden. An effect with six parameters would leave four.
    EXPECT_EQ(effect->ungrouppedParameters().size(), names.size() - 2);
    ASSERT_EQ(effect->presets().size(), 1);
    EXPECT_EQ(effect->presets()[0]->name(), QStringLiteral("Bright"));
}

TEST_F(QXIPEffectsProviderTest, RawMappersFollowTheOverlay)
{
    const QString id = QStringLiteral("RAVXRawWhiteBalanceEffect");
    const QStringList names = engineParameters(id);
    ASSERT_GE(names.size(), 2);
    // One parameter asks for the nonlinear mapper and also has its default replaced; the other
    // refuses that mapper. Together they show that the key decides about valueMapper(), while
    // normalizedValueMapper() is there in both cases.
    const QVariantMap entry = effectEntry(
        id, { { "Parameters", QVariantMap { { names[0], QVariantMap { { "NonlinearForRaw", true }, { "DefaultValue", 0 } } },
                                            { names[1], QVariantMap { { "NonlinearForRaw", false } } } } } });
    const QXIPEffectsProvider provider(QVariantMap {});
    const auto effect = provider.makeEffectWithEffectInfo(entry);
    ASSERT_TRUE(effect);
    const auto p = effect->parameterWithIdentifier(names[0]);
    const auto q = effect->parameterWithIdentifier(names[1]);
    // A mapper is a callable that may be empty, so its presence is asserted before the calls
    // below.
    ASSERT_TRUE(p->valueMapper());
    ASSERT_TRUE(p->normalizedValueMapper());
    EXPECT_FALSE(q->valueMapper());
    ASSERT_TRUE(q->normalizedValueMapper());
    // Position 0 is the default the mapper was made with, from before "DefaultValue" changed it.
    const auto spec = ravx::EffectFactory::instance()->descriptor(id.toStdString())->parameters[0];
    // A mapper takes the direction first and the number second, the reverse of the provider's own
    // functions. False goes from position to value, so position 0 must give the engine's default
    // and not the 0 from the overlay.
    EXPECT_NEAR(p->valueMapper()(false, 0), spec.defaultValue, 1e-6);
    // In the other direction the parameter's own default must come out in the middle of the
    // slider.
    EXPECT_NEAR(q->normalizedValueMapper()(true, q->defaultValue()), 0.0, 1e-9);
}

TEST_F(QXIPEffectsProviderTest, NestedLookupAndSelfReference)
{
    // This filter has no key of its own in the catalogue; it can be found only by searching inside
    // "Outer".
    const QVariantMap inner { { "Identifier", "Inner" }, { "Name", "Inner" } };
    const QVariantMap catalogue { { "AdjustmentLayers",
                                    QVariantMap {
                                        { "Outer", QVariantMap { { "Identifier", "Outer" }, { "Sublayers", QVariantList { inner } } } },
                                        { "Loop", QVariantMap { { "Identifier", "Loop" }, { "Name", "Loop" },
                                                                { "SublayersIdentifiers", QVariantList { "Loop", "Outer" } } } },
                                        { "A", QVariantMap { { "Identifier", "A" }, { "SublayersIdentifiers", QVariantList { "B" } } } },
                                        { "B", QVariantMap { { "Identifier", "B" }, { "SublayersIdentifiers", QVariantList { "A" } } } },
                                    } } };
    QXIPEffectsProvider provider(catalogue);
    EXPECT_EQ(provider.makeAdjustmentLayer("Inner")->name(), QStringLiteral("Inner")) << "found inside Sublayers";
    const auto loop = provider.makeAdjustmentLayer("Loop");
    // "Loop" names itself and "Outer". Only the circular reference is dropped, and the sublayer
    // after it is still built.
    ASSERT_EQ(loop->layers().size(), 1) << "the reference to itself is refused";
    EXPECT_EQ(loop->layers()[0]->identifier(), QStringLiteral("Outer"));
    // The circle here takes two steps, so comparing a filter with its direct parent alone would
    // catch it one level too late. The chain of filters under construction has to be considered,
    // or the building would recurse without end.
    const auto a = provider.makeAdjustmentLayer("A");
    ASSERT_EQ(a->layers().size(), 1);
    EXPECT_TRUE(a->layers()[0]->layers().isEmpty()) << "A → B → A stops at B";
}

// The lens and transform panel shows the lens effect's first group in lens mode and its last
// in transform mode, for the filter and for the develop stage alike.
TEST_F(QXIPEffectsProviderTest, TheLensEffectGroupsLensFirstAndTransformLast)
{
    const auto catalogue = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/EffectsInfo.plist");
    ASSERT_TRUE(catalogue);
    QXIPEffectsProvider provider(catalogue->toMap());
    for (const QString& layerId : { QStringLiteral("LensCorrectionAdjustmentLayer"), QStringLiteral("DevelopAdjustmentLayer") }) {
        SCOPED_TRACE(layerId.toStdString());
        const auto layer = provider.makeAdjustmentLayer(layerId);
        // The null check comes first, so a missing layer fails the assertion instead of being
        // dereferenced.
        ASSERT_TRUE(layer && !layer->effects().isEmpty());
        const auto lens = layer->effects().first();
        EXPECT_EQ(lens->identifier(), QStringLiteral("RAVXLensCorrectionEffect"));
        // With fewer than two groups the first and the last would be the same one, and the lens
        // and transform modes could not differ.
        ASSERT_GE(lens->groups().size(), 2);
        EXPECT_TRUE(identifiers(lens->groups().first()->parameters()).contains(QStringLiteral("Distortion")));
        EXPECT_TRUE(identifiers(lens->groups().first()->parameters()).contains(QStringLiteral("DefringeOn")));
        // The transform group is compared as a whole, order included, while the lens group above
        // only has to contain the named parameters and may gain others.
        EXPECT_EQ(identifiers(lens->groups().last()->parameters()),
                  QStringList({ "Vertical", "Horizontal", "Rotate", "Aspect", "Scale", "OffsetX", "OffsetY" }));
    }
}

TEST_F(QXIPEffectsProviderTest, BuiltEffectsReachTheEngineLayer)
{
    const auto parent = std::make_shared<TestParent>();
    const auto top = namedLayer(QStringLiteral("Layer 1"));
    parent->addTopLayer(top);
    const auto catalogue = QXPropertyList::readFile(testsupport::sourceDir() + "/Resources/EffectsInfo.plist");
    ASSERT_TRUE(catalogue);
    QXIPEffectsProvider provider(catalogue->toMap());
    // The layer it will be added to serves as the context here, so variants are chosen for that
    // layer. The filter joins the tree only with addLayer() on the next line.
    const auto light = provider.makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), top);
    top->addLayer(light);
    size_t engineEffects = 0;
    // The engine's list is read in an operation on the parent's queue, not directly from the test.
    // Waiting for it is what allows the lambda to write to a local variable by reference and the
    // next line to read the result.
    parent->queue.addOperationAndWait(
        [&] { engineEffects = std::static_pointer_cast<ravx::AdjustmentLayer>(light->cppLayer())->effectsCount(); });
    EXPECT_EQ(engineEffects, size_t(light->effects().size()));
    EXPECT_EQ(light->fullName(), std::optional<QString>(light->name())) << "the parent has no effects list";

    // Rewrapping the engine layer brings the effects back.
    const auto wrapped = QXIPLayerFactory::layerWithCppLayer(light->cppLayer(), parent, parent->engine);
    EXPECT_EQ(wrapped->effects().size(), light->effects().size());

    // The hash follows every value; removing takes the engine effect out too.
    const quint64 before = light->effectsHash();
    const auto parameter = light->effects().last()->parameters().first();
    // The step is far smaller than a slider would show. A hash that rounded values to three
    // decimals would miss it, and the change would go unnoticed.
    parameter->setValue(parameter->value() + 1e-4);
    EXPECT_NE(light->effectsHash(), before) << "a change below 0.001 counts";
    EXPECT_TRUE(light->hasChanges());
    light->resetEffects();
    EXPECT_FALSE(light->hasChanges());
    // Removed on the wrapper only; the count read from the engine afterwards shows whether the
    // removal was carried through.
    light->removeEffect(light->effects().first());
    parent->queue.addOperationAndWait(
        [&] { engineEffects = std::static_pointer_cast<ravx::AdjustmentLayer>(light->cppLayer())->effectsCount(); });
    EXPECT_EQ(engineEffects, size_t(light->effects().size()));
}

// Positions past the 64th count, and a parameter that is not a number hashes without harm.
TEST_F(QXIPEffectsProviderTest, EffectsHashSeesEveryPosition)
{
    const QXIPEffectsProvider provider(QVariantMap {});
    const auto layer = std::make_shared<QXIPLayer>();
    QXIPLayer::Effects effects;
    // Seventy effects go beyond the number of bits in the 64-bit hash, so a scheme that gives each
    // position its own bit or shift would run out of room.
    for (int i = 0; i < 70; ++i)
        effects.append(provider.makeEffectWithEffectInfo(effectEntry(QStringLiteral("RAVXVignetteEffect"))));
    layer->addEffects(effects);
    ASSERT_EQ(layer->effects().size(), 70);
    const quint64 before = layer->effectsHash();
    // Index 66 lies past that limit. With a shift that wraps at 64 it would coincide with index 2,
    // and with a shift that drops bits it would vanish.
    const auto parameter = layer->effects()[66]->parameters()[1];
    parameter->setValue(parameter->value() + 1.0);
    EXPECT_NE(layer->effectsHash(), before);
    parameter->setValue(std::nan(""));
    // NaN is unequal to itself, but the hash is an integer. Two calls in a row must agree, or a
    // layer holding such a value would look changed each time it is asked.
    EXPECT_EQ(layer->effectsHash(), layer->effectsHash());
    // The same values in the same places give the same hash; filters count too.
    const auto other = std::make_shared<QXIPLayer>();
    other->addEffect(provider.makeEffectWithEffectInfo(effectEntry(QStringLiteral("RAVXVignetteEffect"))));
    const auto same = std::make_shared<QXIPLayer>();
    same->addEffect(provider.makeEffectWithEffectInfo(effectEntry(QStringLiteral("RAVXVignetteEffect"))));
    // The two layers share neither effects nor parameters, so an equal hash means that values and
    // places count and object identity does not.
    EXPECT_EQ(other->effectsHash(), same->effectsHash());
    // The added filter is empty, so its mere presence has to alter the hash.
    same->addLayer(std::make_shared<QXIPLayer>());
    EXPECT_NE(other->effectsHash(), same->effectsHash());
}

TEST_F(QXIPEffectsProviderTest, EffectsListAndResetFamily)
{
    const auto parent = std::make_shared<TestParent>();
    const auto top = namedLayer(QStringLiteral("Layer 1"));
    parent->addTopLayer(top);
    const QXIPEffectsProvider provider(QVariantMap {});
    const auto vignette = provider.makeEffectWithEffectInfo(effectEntry(QStringLiteral("RAVXVignetteEffect")));
    const auto other = provider.makeEffectWithEffectInfo(effectEntry(QStringLiteral("RAVXVignetteEffect")));
    // The recorder has to exist before the effects are added, as it counts their notifications.
    NotificationRecorder recorder({ QXIPLayer::kQXEffectListDidChangeSublayersNotification });
    // Drops whatever adding the top layer may have recorded, so that the count of two below
    // belongs to the two additions alone.
    parent->didInfos.clear();
    top->addEffect(vignette);
    // Position 0 puts the second effect in front, so the resulting order is the opposite of the
    // order of the calls.
    top->addEffect(other, 0);
    EXPECT_EQ(top->effects(), QXIPLayer::Effects({ other, vignette }));
    EXPECT_EQ(recorder.entries.size(), 2);
    ASSERT_EQ(parent->didInfos.size(), 2);
    EXPECT_TRUE(parent->didInfos[0].second.isEmpty()) << "the list climbs with an empty dictionary";
    EXPECT_EQ(vignette->parent(), top);
    std::vector<std::shared_ptr<ravx::Effect>> engineEffects;
    parent->queue.addOperationAndWait(
        [&] { engineEffects = std::static_pointer_cast<ravx::AdjustmentLayer>(top->cppLayer())->effects(); });
    // The vectors hold shared pointers, so this compares object identity as well as order: the
    // engine has to run the very effects the wrappers hold, in the sequence shown in the list.
    EXPECT_EQ(engineEffects, std::vector<std::shared_ptr<ravx::Effect>>({ other->cppEffect(), vignette->cppEffect() }));
    EXPECT_EQ(top->fullName(), std::optional<QString>(QStringLiteral("Layer 1")));

    // Reset: blend mode back to the default, amounts to 1, values to defaults, filters too.
    const auto filter = namedLayer(QStringLiteral("Tone"));
    top->addLayer(filter);
    filter->addEffect(provider.makeEffectWithEffectInfo(effectEntry(QStringLiteral("RAVXVignetteEffect"))));
    // The parent now has effects of its own, so its name is appended to the filter's. In
    // BuiltEffectsReachTheEngineLayer the parent has none and the name stands alone.
    EXPECT_EQ(filter->fullName(), std::optional<QString>(QStringLiteral("Tone Layer 1")));
    const auto screen = std::make_shared<QXBlendMode>(QStringLiteral("Screen"), QStringLiteral("Screen"));
    top->setBlendMode(screen);
    top->setAmount(0.5);
    top->setEffectsAmount(0.4);
    // The second parameter is used, and the values are set on both the layer and its filter, so
    // that a reset stopping at the layer's own effects would be noticed.
    vignette->parameters()[1]->setValue(40);
    filter->effects()[0]->parameters()[1]->setValue(30);
    filter->setAmount(0.2);
    // Shows that the preparation really left changes behind; otherwise the check for no changes
    // after the reset would prove nothing.
    ASSERT_TRUE(top->hasChanges());
    // The setters above may have added steps of their own, which must not mix with those of the
    // reset.
    parent->history->steps.clear();
    top->resetAll();
    EXPECT_EQ(top->blendMode()->identifier(), QStringLiteral("Normal"));
    EXPECT_FALSE(top->blendModeModified());
    EXPECT_EQ(top->amount(), 1.0);
    EXPECT_EQ(top->effectsAmount(), 1.0);
    EXPECT_FALSE(top->hasChanges());
    EXPECT_EQ(filter->amount(), 1.0) << "filters are reset whole";
    // The history step carries the layer's name in front of the action. Only its presence is
    // required, so the reset may record further steps.
    EXPECT_TRUE(parent->history->steps.contains(QStringLiteral("Layer 1: Reset")));
    parent->history->steps.clear();
    top->resetAdjustmentLayers();
    // The layer reports no changes by now, and the reset still records its steps. The filters'
    // step comes before the layer's own, and mid() leaves room for later ones.
    EXPECT_EQ(parent->history->steps.mid(0, 2), QStringList({ "Layer 1: Filters Reset", "Layer 1: Reset" }));

    top->removeAllEffects();
    // The engine's list is fetched anew, since the vector filled earlier is a copy that would
    // still hold both effects.
    parent->queue.addOperationAndWait(
        [&] { engineEffects = std::static_pointer_cast<ravx::AdjustmentLayer>(top->cppLayer())->effects(); });
    EXPECT_TRUE(engineEffects.empty());
    EXPECT_TRUE(top->effects().isEmpty());
}

TEST_F(QXIPEffectsProviderTest, ParametersOfOneEntryShareOneDescription)
{
    const QString id = QStringLiteral("RAVXRawWhiteBalanceEffect");
    const QStringList names = engineParameters(id);
    ASSERT_GE(names.size(), 2);
    // Only the first parameter is overlaid; the second stays as the engine made it, so sharing is
    // checked for both kinds.
    const QVariantMap entry = effectEntry(
        id, { { "Parameters", QVariantMap { { names[0], QVariantMap { { "Name", "Shown" }, { "NonlinearForRaw", false },
                                                                      { "VisibleMin", -1 } } } } } });
    const QXIPEffectsProvider provider(QVariantMap {});
    const auto first = provider.makeEffectWithEffectInfo(entry);
    const auto second = provider.makeEffectWithEffectInfo(entry);
    ASSERT_TRUE(first && second);
    const auto a = first->parameterWithIdentifier(names[0]);
    const auto b = second->parameterWithIdentifier(names[0]);
    // The descriptions are compared as pointers: two effects made from the same entry must refer
    // to one object, not to two equal ones.
    EXPECT_EQ(a->description(), b->description()) << "the overlaid parameter";
    EXPECT_EQ(first->parameterWithIdentifier(names[1])->description(),
              second->parameterWithIdentifier(names[1])->description())
        << "a parameter the catalogue leaves as the engine made it";
    EXPECT_EQ(a->name(), QStringLiteral("Shown"));

    // Values are each parameter's own.
    const double before = b->value();
    // The value belongs to the parameter and not to the shared description, so writing it must
    // leave the twin alone.
    a->setValue(before + 1);
    EXPECT_EQ(b->value(), before);

    // A described field written on one parameter goes into a copy of its own.
    const auto shared = b->description();
    a->setName(QStringLiteral("Renamed"));
    // This puts the default at the lower end of the range, the case where one half of the slider
    // has no width.
    a->setDefaultValue(a->minValue());
    EXPECT_EQ(b->name(), QStringLiteral("Shown"));
    // Looks at the shared object itself: the writes must have gone to a new copy, as changing it
    // in place would rename the parameter on every effect that uses it.
    EXPECT_EQ(shared->name, QStringLiteral("Shown"));
    EXPECT_NE(a->description(), shared);
    // The slider mapper follows each parameter's own range, and a copied-from twin keeps its
    // description.
    EXPECT_NEAR(a->normalizedValueMapper()(true, a->defaultValue()), 0.0, 1e-9);
    EXPECT_NEAR(b->normalizedValueMapper()(true, b->defaultValue()), 0.0, 1e-9);
    b->copyValuesFromParameter(*second->parameterWithIdentifier(names[0]), true);
    EXPECT_EQ(b->description(), shared);
}
