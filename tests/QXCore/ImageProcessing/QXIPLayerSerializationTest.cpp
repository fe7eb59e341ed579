/*
 * Checks the dictionary that a layer's filter stack is written as, how options and layer states
 * change it, and that the preset store gives back both the dictionary and its files. The fixture
 * supplies a parent with a history and one layer, Top; the tests hang filters with a test effect
 * below it, set parameters, and compare the written form with dictionaries built by hand, often as
 * property list text. A file path ends up under CachedResources only when the history holds a
 * copy, so chosenFile() has to run before a path that is expected there is serialized.
 */
#include "EffectTestSupport.h"
#include "LayerTestSupport.h"

#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/Layers/QXIgnoreDisablingLayer.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using namespace layertest;

namespace {

using Layer = std::shared_ptr<QXIPLayer>;
using Keys = QXIPLayer; // the dictionary's keys live on the layer

// A missing parameter fails the test but does not end it: the null pointer is returned and the
// callers use it at once, so pass only identifiers the effect has.
std::shared_ptr<QXIPParameter> parameter(const std::shared_ptr<QXIPEffect>& effect, const QString& identifier)
{
    auto found = effect->parameterWithIdentifier(identifier);
    EXPECT_TRUE(found) << identifier.toStdString();
    return found;
}

// The UUID is fixed by the caller so that expected dictionaries can name it. The layer belongs to
// no tree until the caller adds it to one.
Layer filter(const QString& name, const QString& identifier, const QString& uuid)
{
    auto layer = namedLayer(name, identifier);
    layer->setLayerUUID(uuid);
    return layer;
}

// Relies on the registration done in SetUp. The effect is attached before it is returned, so
// callers set its parameters while it is already part of the layer.
std::shared_ptr<QXIPEffect> addTestEffect(const Layer& layer)
{
    auto effect = QXIPEffect::effectWithIdentifier(effecttest::kTestEffectID);
    EXPECT_TRUE(effect);
    layer->addEffect(effect);
    return effect;
}

// The written form, so a mismatch shows as text and every type counts (integer, real, bool,
// and single against double precision).
QString plistText(const QVariantMap& dictionary)
{
    // QVariantMap keeps its keys sorted, so the order in which an expected dictionary lists its
    // keys makes no difference to the text. The order inside a QVariantList does.
    return QString::fromUtf8(QXPropertyList::write(dictionary, QXPropertyList::Format::Xml));
}

// Layer UUIDs are new for every catalogue layer; the rest must match.
QVariant withoutLayerUUIDs(const QVariant& value)
{
    // The walk goes down through maps and lists alike, because nested filters sit in a list inside
    // a map inside their parent's entry. It works on copies, so the caller's dictionary keeps its
    // UUIDs.
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        map.remove(Keys::kQXPresetLayerUUIDKey);
        // Only values are replaced here, never keys, so the iterator stays valid while the map is
        // being changed.
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = withoutLayerUUIDs(it.value());
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = withoutLayerUUIDs(item);
        return list;
    }
    // Plain values end the recursion and come back as they are, with their type intact for
    // plistText().
    return value;
}

// Reads one level only, in written order. To look at nested filters, pass an entry's Sublayers
// dictionary, which has the same shape. An entry without a UUID gives an empty string, and a
// missing list gives an empty result.
QStringList writtenUUIDs(const QVariantMap& dictionary)
{
    QStringList uuids;
    for (const QVariant& entry : dictionary.value(Keys::kQXPresetAdjustmentLayersKey).toList())
        uuids << entry.toMap().value(Keys::kQXPresetLayerUUIDKey).toString();
    return uuids;
}

QVariantMap firstParameters(const QVariantMap& dictionary)
{
    // QList::value(0) on an empty list gives an invalid QVariant, and toMap() turns that into an
    // empty map. A missing layer, effect or parameter dictionary therefore ends as an empty
    // result, not as an access out of range.
    const QVariantMap entry = dictionary.value(Keys::kQXPresetAdjustmentLayersKey).toList().value(0).toMap();
    return entry.value(Keys::kQXPresetEffectsKey)
        .toList()
        .value(0)
        .toMap()
        .value(Keys::kQXPresetParametersKey)
        .toMap();
}

} // namespace

// Gives each test a temporary container folder, a parent with its history and queue, and the layer
// Top without filters.
class QXIPLayerSerializationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The assertion ends SetUp early, so the container directory is never pointed at a folder
        // that could not be created.
        ASSERT_TRUE(container.isValid());
        // This setting outlives the fixture object, which is why TearDown clears it again.
        qxfile::setContainerDirectory(container.path());
        useSourceResources();
        effecttest::registerTestEffects();
        parent = std::make_shared<TestParent>();
        top = namedLayer(QStringLiteral("Top"));
        // Top has to hang in the parent to reach its history. A layer that does not, like the
        // loose one further down, writes no CachedResources.
        parent->addTopLayer(top);
    }
    void TearDown() override
    {
        // Wait first: queued operations could otherwise still be running while the container
        // setting is cleared and the layers are destroyed.
        parent->queue.waitUntilAllOperationsAreFinished();
        qxfile::setContainerDirectory({});
    }

    // A file of the user's, chosen in this document: the history holds a copy of it.
    QString chosenFile(const QString& name)
    {
        // All chosen files get the same pixels, so tests tell them apart by path and not by
        // content.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        const QString path = container.filePath(name);
        // The format is given explicitly, so the file is a PNG whatever extension the name has.
        EXPECT_TRUE(image.save(path, "PNG"));
        // This puts the copy into the history, and later calls to cachedPathForTextureWithPath()
        // depend on it.
        EXPECT_TRUE(parent->history->updateCacheTextureWithPath(path).has_value());
        return path;
    }

    // Declared before the parent and the layer. Members are destroyed in reverse order, so those
    // are released before the folder is deleted.
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    std::shared_ptr<TestParent> parent;
    Layer top;
};

// Top gets four filters, of which one is hidden, so three entries are expected, in the order of
// adding: tone, keep, plain.
TEST_F(QXIPLayerSerializationTest, AFilterStackIsWrittenExactly)
{
    const QString look = chosenFile(QStringLiteral("look.png"));
    // The copy's path is the value expected under CachedResources; the chosen path is its key.
    const QString lookCopy = *parent->history->cachedPathForTextureWithPath(look);

    // A disabled filter with a blend mode and one effect covering every parameter rule.
    auto tone
        = filter(QStringLiteral("Tone"), QStringLiteral("ToneAdjustmentLayer"), QStringLiteral("UUID-A"));
    top->addLayer(tone);
    // Disabled is not hidden: the filter is still written, with Enabled set to false.
    tone->setEnabled(false);
    tone->setAmount(0.3);
    tone->setBlendMode(QXBlendMode::blendModeWithIdentifier(QStringLiteral("Multiply")));
    auto effect = addTestEffect(tone);
    // Only this effect selects a preset. The inner filter's effect does not, and its expected
    // entry has no SelectedPresetId key at all.
    effect->setSelectedPresetId(QStringLiteral("Warm"));
    auto amount = parameter(effect, QStringLiteral("Amount"));
    // The mapper set next is applied in its forward direction on writing: 25 / 100 gives the 0.25
    // expected below. The inner filter's Amount has no mapper and is written as the plain -50.
    amount->setValue(25);
    // Stored as the slider shows it.
    amount->setValueMapper([](bool forward, double value) { return forward ? value / 100 : value * 100; });
    // The value is not touched here. The optional data alone gets the parameter written, with
    // Value 0, and the second argument comes back as OptionalDataType.
    parameter(effect, QStringLiteral("Curve"))->setOptionalData(QVariantList { 0.0, 0.5, 1.0 }, 1);
    auto label = parameter(effect, QStringLiteral("Label"));
    // The flag outweighs both the value and the data set next: Label does not appear in the
    // expected dictionary.
    label->setDoNotReset(true);
    label->setValue(1);
    label->setOptionalData(QStringLiteral("kept out"), 2);
    // A plain path with type 4 here, and a map holding the same path with type 5 for Profile
    // below. Both forms must lead to the file being listed.
    parameter(effect, QStringLiteral("Texture"))->setOptionalData(look, 4);
    const QVariantMap fileInfo { { QXIPParameter::kQXParameterOptionalDataPathKey, look },
        { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, QStringLiteral("look.png") } };
    parameter(effect, QStringLiteral("Profile"))->setOptionalData(fileInfo, 5);
    // Strength is missing from the expected dictionary, because a distance of 0.00005 is too small
    // to count as a change.
    parameter(effect, QStringLiteral("Strength"))->setValue(0.5 + 0.00005);

    // Hidden filters are never written, at any depth.
    auto gone
        = filter(QStringLiteral("Gone"), QStringLiteral("GoneAdjustmentLayer"), QStringLiteral("UUID-X"));
    top->addLayer(gone);
    gone->setHidden(true);

    // A type-1 filter without effects of its own, holding a filter.
    auto keep = std::make_shared<QXIgnoreDisablingLayer>();
    // Built by hand because filter() makes layers that are written with LayerType 0, while this
    // class is written with 1.
    keep->setIdentifier(QStringLiteral("KeepAdjustmentLayer"));
    keep->setLayerUUID(QStringLiteral("UUID-B"));
    top->addLayer(keep);
    auto inner
        = filter(QStringLiteral("Inner"), QStringLiteral("InnerAdjustmentLayer"), QStringLiteral("UUID-B1"));
    keep->addLayer(inner);
    parameter(addTestEffect(inner), QStringLiteral("Amount"))->setValue(-50);
    auto innerGone = filter(
        QStringLiteral("Inner gone"), QStringLiteral("InnerAdjustmentLayer"), QStringLiteral("UUID-Y"));
    keep->addLayer(innerGone);
    // Hidden one level down, so keepEntry must list only the inner filter under Sublayers.
    innerGone->setHidden(true);

    // No identifier, and only hidden filters below it.
    auto plain = filter(QStringLiteral("Plain"), QString(), QStringLiteral("UUID-C"));
    top->addLayer(plain);
    auto hiddenBelow = filter(QStringLiteral("Hidden below"), QString(), QStringLiteral("UUID-Z"));
    plain->addLayer(hiddenBelow);
    hiddenBelow->setHidden(true);

    // The literal types matter as much as the values. setAmount() was given the double 0.3, but
    // the entry holds single precision, and 0.3f and 0.3 differ as text. The same goes for qint32
    // against quint64 where the number is equal.
    const QVariantMap toneEntry {
        { "Identifier", "ToneAdjustmentLayer" },
        { "LayerUUID", "UUID-A" },
        { "Effects",
            QVariantList { QVariantMap {
                { "Identifier", effecttest::kTestEffectID },
                { "SelectedPresetId", "Warm" },
                { "Parameters",
                    QVariantMap {
                        { "Amount", QVariantMap { { "OptionalDataType", qint32(0) }, { "Value", 0.25f } } },
                        { "Curve",
                            QVariantMap { { "OptionalData", QVariantList { 0.0, 0.5, 1.0 } },
                                { "OptionalDataType", qint32(1) }, { "Value", 0.0f } } },
                        { "Texture",
                            QVariantMap { { "OptionalData", look }, { "OptionalDataType", qint32(4) },
                                { "Value", 0.0f } } },
                        { "Profile",
                            QVariantMap { { "OptionalData", fileInfo }, { "OptionalDataType", qint32(5) },
                                { "Value", 0.0f } } },
                    } },
            } } },
        { "Enabled", false },
        { "BlendModeIdentifier", "Multiply" },
        { "Amount", 0.3f },
        { "LayerType", quint64(0) },
    };
    // Enabled, blend mode and amount were never set on this filter. They are written with their
    // initial values all the same, unlike parameters, which are left out at the default.
    const QVariantMap innerEntry {
        { "Identifier", "InnerAdjustmentLayer" },
        { "LayerUUID", "UUID-B1" },
        { "Effects",
            QVariantList { QVariantMap {
                { "Identifier", effecttest::kTestEffectID },
                { "Parameters",
                    QVariantMap { { "Amount",
                        QVariantMap { { "OptionalDataType", qint32(0) }, { "Value", -50.0f } } } } },
            } } },
        { "Enabled", true },
        { "BlendModeIdentifier", "Normal" },
        { "Amount", 1.0f },
        { "LayerType", quint64(0) },
    };
    // The nested dictionary has no CachedResources of its own; file copies are listed once, at the
    // outermost level.
    const QVariantMap keepEntry {
        { "Identifier", "KeepAdjustmentLayer" },
        { "LayerUUID", "UUID-B" },
        { "Sublayers", QVariantMap { { "AdjustmentLayers", QVariantList { innerEntry } } } },
        { "Effects", QVariantList() },
        { "Enabled", true },
        { "BlendModeIdentifier", "Normal" },
        { "Amount", 1.0f },
        { "LayerType", quint64(1) },
    };
    // The empty identifier and the missing visible sublayers leave their keys out altogether,
    // whereas an empty effect list is written as an empty list.
    const QVariantMap plainEntry {
        { "LayerUUID", "UUID-C" },
        { "Effects", QVariantList() },
        { "Enabled", true },
        { "BlendModeIdentifier", "Normal" },
        { "Amount", 1.0f },
        { "LayerType", quint64(0) },
    };
    // Two parameters naming one file give one entry.
    const QVariantMap expected {
        { "AdjustmentLayers", QVariantList { toneEntry, keepEntry, plainEntry } },
        { "CachedResources", QVariantMap { { look, lookCopy } } },
    };
    EXPECT_EQ(plistText(top->serialize()), plistText(expected));

    // The form that leaves the files to the caller.
    QVariantMap cache;
    QVariantMap bare = expected;
    bare.remove("CachedResources");
    // The call puts the pair of original path and copy into the second argument, where serialize()
    // would have put it under CachedResources.
    EXPECT_EQ(plistText(top->serializeWithOptions(std::nullopt, cache)), plistText(bare));
    EXPECT_EQ(cache, (QVariantMap { { look, lookCopy } }));
}

// Runs one filter per case through the rule that decides whether a parameter is written and which
// keys its entry gets.
TEST_F(QXIPLayerSerializationTest, ParametersAreWrittenByTheirDistanceFromTheDefault)
{
    struct Case {
        const char* name;
        // Added to the parameter's default, so 0 means unmoved.
        double offset;
        bool doNotReset;
        bool optionalData;
        QStringList keys; // empty: not written
    };
    // The cases place the tolerance somewhere from 0.00005 up to just below 0.001. The negative
    // offset shows that distance counts in both directions, and the last two that do-not-reset
    // wins over a large move as well as over data.
    const Case cases[] = {
        { "at the default", 0, false, false, {} },
        { "within the tolerance", 0.00005, false, false, {} },
        { "beyond the tolerance", 0.001, false, false, { "OptionalDataType", "Value" } },
        { "below the default", -0.001, false, false, { "OptionalDataType", "Value" } },
        { "at the default with data", 0, false, true, { "OptionalData", "OptionalDataType", "Value" } },
        { "do-not-reset and moved", 10, true, false, {} },
        { "do-not-reset with data", 10, true, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = filter(QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("U"));
        top->addLayer(layer);
        auto effect = addTestEffect(layer);
        auto amount = parameter(effect, QStringLiteral("Amount"));
        amount->setDoNotReset(c.doNotReset);
        amount->setValue(amount->defaultValue() + c.offset);
        if (c.optionalData)
            amount->setOptionalData(QStringLiteral("note"), 2);
        const QVariantMap parameters = firstParameters(top->serialize());
        // An unwritten parameter reads as an empty map, whose key list equals the empty list of
        // the case. The keys of a QVariantMap come sorted, so the lists in the table have to be
        // sorted too.
        EXPECT_EQ(parameters.value("Amount").toMap().keys(), c.keys);
        if (!c.keys.isEmpty()) {
            // The written value is compared with the offset alone, which holds only while Amount
            // has a default of 0. It is written in single precision, hence the cast.
            EXPECT_EQ(parameters.value("Amount").toMap().value("Value"), QVariant(float(c.offset)));
        }
        // firstParameters() reads the first entry, so the filter has to go before the next case
        // adds its own.
        top->removeLayer(layer);
    }
}

TEST_F(QXIPLayerSerializationTest, TheCameraProfileOptionDropsOnlyTheRawDevelopProfile)
{
    // Two separate files, so that CachedResources shows which of them was dropped.
    const QString profile = chosenFile(QStringLiteral("camera.png"));
    const QString texture = chosenFile(QStringLiteral("grain.png"));
    auto develop
        = filter(QStringLiteral("Develop"), QXIPLayer::kQXDevelopLayerIdentifier, QStringLiteral("U1"));
    top->addLayer(develop);
    auto raw = QXIPEffect::effectWithIdentifier(QXImageEffectID::developCommonRaw());
    ASSERT_TRUE(raw);
    // The rule under test depends on which effect holds the parameter, so make sure the lookup
    // returned exactly this one.
    ASSERT_EQ(raw->identifier(), QXImageEffectID::developCommonRaw());
    develop->addEffect(raw);
    parameter(raw, QStringLiteral("Texture"))
        ->setOptionalData(QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, profile },
                              { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, "camera.dcp" } },
            5);
    // The same parameter name in another effect is no camera profile.
    auto other
        = filter(QStringLiteral("Grain"), QStringLiteral("GrainAdjustmentLayer"), QStringLiteral("U2"));
    top->addLayer(other);
    parameter(addTestEffect(other), QStringLiteral("Texture"))->setOptionalData(texture, 4);

    struct Case {
        const char* name;
        // No options and an empty options map are different inputs; both must keep the profile.
        std::optional<QVariantMap> options;
        bool profileKept;
    };
    const QString key = QXIPLayer::kQXSerializationOptionsSaveDCPKey;
    const Case cases[] = {
        { "no options", std::nullopt, true },
        { "options without the key", QVariantMap(), true },
        { "YES", QVariantMap { { key, true } }, true },
        { "NO", QVariantMap { { key, false } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap written = top->serializeWithOptions(c.options);
        const QVariantList entries = written.value("AdjustmentLayers").toList();
        // Has to be an assertion, because both entries are indexed below.
        ASSERT_EQ(entries.size(), 2);
        const auto parametersOf = [](const QVariant& entry) {
            return entry.toMap().value("Effects").toList().value(0).toMap().value("Parameters").toMap();
        };
        const QVariantMap rawProfile = parametersOf(entries[0]).value("Texture").toMap();
        // Dropping the profile does not drop the parameter: its entry stays with Value, and only
        // the data and the data type go.
        EXPECT_EQ(rawProfile.keys(),
            c.profileKept ? (QStringList { "OptionalData", "OptionalDataType", "Value" })
                          : QStringList { "Value" });
        EXPECT_EQ(parametersOf(entries[1]).value("Texture").toMap().value("OptionalData"), texture);
        // The dropped profile must also leave the file list, while the other effect's texture
        // stays listed in each case.
        QVariantMap cached { { texture, *parent->history->cachedPathForTextureWithPath(texture) } };
        if (c.profileKept)
            cached.insert(profile, *parent->history->cachedPathForTextureWithPath(profile));
        EXPECT_EQ(written.value("CachedResources").toMap(), cached);
    }
}

TEST_F(QXIPLayerSerializationTest, OptionsChooseTheFiltersOfEachLevel)
{
    // Visible: A, B (with b1, b2), C; a hidden filter sits between A and B.
    auto a = filter("A", "A", "UA");
    // Added at position 1 in the layer list but given no option entry. Any code that counts hidden
    // filters would shift the options of B and C.
    auto hidden = filter("H", "H", "UH");
    auto b = filter("B", "B", "UB");
    auto c = filter("C", "C", "UC");
    for (const auto& layer : { a, hidden, b, c })
        top->addLayer(layer);
    hidden->setHidden(true);
    b->addLayer(filter("b1", "b1", "Ub1"));
    b->addLayer(filter("b2", "b2", "Ub2"));

    const QVariantMap defaults = top->defaultSerializationOptions();
    // filter() got the same text as name and identifier for these layers, so one argument serves
    // both keys. Sublayers is present only for a filter that has visible ones.
    const auto option = [](const char* name, const QVariantMap& sublayers = {}) {
        QVariantMap entry { { "Serialize", true }, { "Identifier", name }, { "Name", name } };
        if (!sublayers.isEmpty())
            entry.insert("Sublayers", sublayers);
        return QVariant(entry);
    };
    const QVariantMap nested { { "AdjustmentLayers", QVariantList { option("b1"), option("b2") } } };
    EXPECT_EQ(plistText(defaults),
        plistText(
            { { "AdjustmentLayers", QVariantList { option("A"), option("B", nested), option("C") } } }));
    EXPECT_EQ(writtenUUIDs(top->serializeWithOptions(defaults)), (QStringList { "UA", "UB", "UC" }));

    // Index 1 is the second visible filter, B; the hidden one takes no index.
    const auto withFlags = [&](const QList<QVariant>& flags, const QList<QVariant>& nestedFlags = {}) {
        // Flags apply by position. Positions beyond the given list, or holding an invalid
        // QVariant, keep the default of true, so an empty list leaves the whole level switched on.
        QVariantList entries = defaults.value("AdjustmentLayers").toList();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QVariantMap entry = entries[i].toMap();
            if (i < flags.size() && flags[i].isValid())
                entry.insert("Serialize", flags[i]);
            if (entry.contains("Sublayers") && !nestedFlags.isEmpty()) {
                QVariantList inner = entry.value("Sublayers").toMap().value("AdjustmentLayers").toList();
                for (qsizetype j = 0; j < inner.size() && j < nestedFlags.size(); ++j) {
                    QVariantMap innerEntry = inner[j].toMap();
                    innerEntry.insert("Serialize", nestedFlags[j]);
                    // toMap() and toList() return copies, so each changed level has to be stored
                    // back into the one around it: the entry into its list, the list into
                    // Sublayers, and the outer entry into the result.
                    inner[j] = innerEntry;
                }
                entry.insert("Sublayers", QVariantMap { { "AdjustmentLayers", inner } });
            }
            entries[i] = entry;
        }
        return QVariantMap { { "AdjustmentLayers", entries } };
    };
    // B is found by its UUID because its position shifts when A is left out. The fallback text
    // keeps "B is missing" apart from "B has no nested filters".
    const auto nestedUUIDs = [](const QVariantMap& written) {
        for (const QVariant& entry : written.value("AdjustmentLayers").toList())
            if (entry.toMap().value("LayerUUID") == "UB")
                return writtenUUIDs(entry.toMap().value("Sublayers").toMap());
        return QStringList { "B not written" };
    };

    // If the hidden filter took an index, the false at index 1 would fall on it and UB would still
    // be written.
    const QVariantMap dropB = withFlags({ true, false, true });
    EXPECT_EQ(writtenUUIDs(top->serializeWithOptions(dropB)), (QStringList { "UA", "UC" }));

    // Leaving out the first filter does not touch the first filter of another one: each
    // level reads its own option entries.
    const QVariantMap dropA = withFlags({ false, true, true });
    EXPECT_EQ(writtenUUIDs(top->serializeWithOptions(dropA)), (QStringList { "UB", "UC" }));
    // If the levels shared their flags, the false at index 0 would remove b1 as well as A.
    EXPECT_EQ(nestedUUIDs(top->serializeWithOptions(dropA)), (QStringList { "Ub1", "Ub2" }));
    // The empty first list leaves A, B and C switched on, so only b1 is turned off.
    const QVariantMap dropB1 = withFlags({}, { false, true });
    EXPECT_EQ(nestedUUIDs(top->serializeWithOptions(dropB1)), QStringList { "Ub2" });

    // Callers that list the top level only: nested filters are all written, and a filter
    // without an option entry of its own (or with a flag that is no YES) is left out.
    const QVariantMap topOnly { { "AdjustmentLayers",
        QVariantList { QVariantMap { { "Serialize", false } }, QVariantMap { { "Serialize", true } } } } };
    // The first entry drops A, the second keeps B, and C has no entry and is dropped. B's entry
    // has no Sublayers, which means no choice was made for b1 and b2, so both are written.
    const QVariantMap written = top->serializeWithOptions(topOnly);
    EXPECT_EQ(writtenUUIDs(written), QStringList { "UB" });
    EXPECT_EQ(nestedUUIDs(written), (QStringList { "Ub1", "Ub2" }));
    const QVariantMap textFlag { { "AdjustmentLayers",
        QVariantList { QVariantMap { { "Serialize", "YES" } } } } };
    // The text "YES" is not a boolean, so A is left out; the other filters have no entry. Nothing
    // is left.
    EXPECT_TRUE(writtenUUIDs(top->serializeWithOptions(textFlag)).isEmpty());
}

TEST_F(QXIPLayerSerializationTest, AnEmptyLayerAndALayerOutsideAnyDocumentWriteNoFiles)
{
    // The filter list is written even when empty, while CachedResources is left out when there are
    // no files.
    EXPECT_EQ(plistText(top->serialize()), plistText({ { "AdjustmentLayers", QVariantList() } }));
    EXPECT_EQ(
        plistText(top->defaultSerializationOptions()), plistText({ { "AdjustmentLayers", QVariantList() } }));

    // Without a history nothing is cached, but the parameter keeps its path.
    const QString look = chosenFile(QStringLiteral("look.png"));
    // Never added to the parent. The history does hold a copy of the file, so the missing entry
    // comes from the layer having no access to a history and not from a missing copy.
    auto loose = namedLayer(QStringLiteral("Loose"));
    auto child = filter("F", "F", "U");
    loose->addLayer(child);
    parameter(addTestEffect(child), QStringLiteral("Texture"))->setOptionalData(look, 4);
    const QVariantMap written = loose->serialize();
    EXPECT_FALSE(written.contains("CachedResources"));
    EXPECT_EQ(firstParameters(written).value("Texture").toMap().value("OptionalData"), look);

    // A file the history never copied (a path from a foreign project, say) is not cached.
    auto stranger = filter("S", "S", "US");
    top->addLayer(stranger);
    // The path was never handed to the history, and no file was created there either.
    parameter(addTestEffect(stranger), QStringLiteral("Texture"))
        ->setOptionalData(container.filePath("never.png"), 4);
    EXPECT_FALSE(top->serialize().contains("CachedResources"));
}

TEST_F(QXIPLayerSerializationTest, PaintedDodgeAndBurnIsWrittenAsTheCatalogueMakesIt)
{
    const auto provider = QXIPEffectsProvider::sharedEffectsProvider();
    auto dodgeBurn = provider->makeAdjustmentLayer(QXIPLayer::kQXDodgeBurnLayerIdentifier);
    ASSERT_TRUE(dodgeBurn);
    top->addLayer(dodgeBurn);
    ASSERT_FALSE(dodgeBurn->visibleLayers().isEmpty());
    const auto overlay = dodgeBurn->visibleLayers().first();
    // The checks below expect the overlay as the first visible filter, so a different catalogue
    // order must stop the test here.
    ASSERT_TRUE(overlay->isDodgeBurnOverlayLayer());

    ASSERT_FALSE(dodgeBurn->hasChanges());
    // Unpainted: the overlay keeps its blend mode, the layers below it have neither blend
    // mode nor filters in the dictionary.
    const QVariantMap clean = dodgeBurn->serialize();
    const QVariantMap overlayEntry = clean.value("AdjustmentLayers").toList().value(0).toMap();
    EXPECT_EQ(overlayEntry.value("BlendModeIdentifier"), "Overlay");
    const QVariantList below = overlayEntry.value("Sublayers").toMap().value("AdjustmentLayers").toList();
    ASSERT_EQ(below.size(), 2);
    for (const QVariant& entry : below) {
        EXPECT_FALSE(entry.toMap().contains("BlendModeIdentifier"));
        EXPECT_FALSE(entry.toMap().contains("Sublayers"));
        EXPECT_TRUE(entry.toMap().contains("Amount"));
    }

    // Painted: neither the layer itself nor a layer holding it lets the painting through.
    overlay->setAmount(0.4);
    ASSERT_TRUE(dodgeBurn->hasChanges());
    // A second, untouched layer from the catalogue serves as the expected form. Its UUIDs differ
    // from those of the first, so they are removed on both sides before comparing.
    auto fresh = provider->makeAdjustmentLayer(QXIPLayer::kQXDodgeBurnLayerIdentifier);
    const QVariant catalogueForm = withoutLayerUUIDs(fresh->serialize());
    const QVariantMap painted = dodgeBurn->serialize();
    EXPECT_EQ(plistText(withoutLayerUUIDs(painted).toMap()), plistText(catalogueForm.toMap()));
    // The UUIDs differ from the earlier ones as well, so the written filters are not the painted
    // layer's own with their values put back.
    EXPECT_NE(writtenUUIDs(painted), writtenUUIDs(clean));
    // Written through the layer holding it, the entry keeps the dodge-and-burn layer's own UUID,
    // and only what lies under Sublayers is in the catalogue form.
    const QVariantMap held = top->serialize().value("AdjustmentLayers").toList().value(0).toMap();
    EXPECT_EQ(held.value("LayerUUID"), dodgeBurn->layerUUID());
    EXPECT_EQ(
        plistText(withoutLayerUUIDs(held.value("Sublayers")).toMap()), plistText(catalogueForm.toMap()));
}

TEST_F(QXIPLayerSerializationTest, ThePresetStoreKeepsTheDictionaryAndItsFiles)
{
    const QString look = chosenFile(QStringLiteral("look.png"));
    auto layer = filter("F", "FAdjustmentLayer", "U");
    top->addLayer(layer);
    auto effect = addTestEffect(layer);
    parameter(effect, QStringLiteral("Texture"))->setOptionalData(look, 4);
    parameter(effect, QStringLiteral("Amount"))->setValue(12.5);

    QVariantMap dictionary = top->serialize();
    // The serialized dictionary carries no preset identifier. This one is also the package name by
    // which the stored preset is found below.
    dictionary.insert(QXPreset::kIdentifierKey, QStringLiteral("Mine.zvp"));
    // Creates missing parent folders too, and does no harm if the folder is already there.
    QDir().mkpath(QXPresetGroup::userFolder());
    const QString uuid = QXPresetService::createPresetWithDic(dictionary);
    ASSERT_FALSE(uuid.isEmpty());

    const auto stored = QXPreset::presetWithPath(QXPresetGroup::userFolder() + QStringLiteral("/Mine.zvp"));
    ASSERT_TRUE(stored);
    const QVariantMap layersInfo = stored->layersInfo();
    // Only the filter list is compared. CachedResources is expected to differ, since its values
    // now point into the package and no longer at the history's copies.
    EXPECT_EQ(plistText({ { "AdjustmentLayers", layersInfo.value("AdjustmentLayers") } }),
        plistText({ { "AdjustmentLayers", dictionary.value("AdjustmentLayers") } }));
    // The parameter's path finds the package's own copy of the file.
    const QString packaged = layersInfo.value("CachedResources").toMap().value(look).toString();
    ASSERT_FALSE(packaged.isEmpty());
    EXPECT_TRUE(qxfile::isInsideFolder(
        packaged, QXPresetGroup::userFolder() + QStringLiteral("/Mine.zvp/Contents/resources")));
    QFile original(look), copy(packaged);
    // Both files must be open: reading two closed files would give two empty arrays, which compare
    // equal.
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
}
