/*
 * Checks an effect as the link between its model parameters, the engine's copy of them, and the
 * parent that records changes. A parameter change climbs to the effect, which pushes the value to
 * the engine through the parent's queue and reports to the parent, while the history gains a step.
 * Engine values therefore have to be read after the queue has drained. Further tests cover files
 * as optional data, presets, hashing, resets, copying and following a twin effect.
 */
#include "EffectTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include "Platform/QXNotificationCenter.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"
#include "ravx/effects/Effect.h"
#include "ravx/effects/EffectParametersContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

using effecttest::HistoryFixture;
using effecttest::kFallbackEffectID;
using effecttest::kTestEffectID;

// Positions of the test effect's parameters, used for both the model's list and the engine's list.
// The order must match the one the effect is registered with, which ConstructionByIdentifier
// checks.
enum Index { Amount, Curve, Label, Points, Texture, Profile, Strength };

// Gives each test a fresh test effect attached to the parent that the base fixture supplies, with
// a real queue between the model and the engine.
class EffectTest : public HistoryFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because the lines below use the parent that comes from the base
        // fixture.
        HistoryFixture::SetUp();
        parent->queue = std::make_unique<QXOperationQueue>(QXOperationQueue::queueName(QStringLiteral("effect-test")));
        effect = QXIPEffect::effectWithIdentifier(kTestEffectID);
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the effect again.
        ASSERT_TRUE(effect);
        effect->setParent(parent);
    }
    void TearDown() override
    {
        // The effect is released before the base fixture takes down what the effect was attached
        // to.
        effect.reset();
        HistoryFixture::TearDown();
    }
    std::shared_ptr<QXIPParameter> param(int index) const { return effect->parameters().at(index); }
    // The engine's parameters once every queued push has run.
    std::vector<ravx::EffectParameter> engine() const
    {
        // Without this wait a test could read the engine before the queued push has run and see
        // the old value.
        parent->queue->waitUntilAllOperationsAreFinished();
        return effect->cppEffect()->getCurrentParameters();
    }

    std::shared_ptr<QXIPEffect> effect;
};

TEST_F(EffectTest, ConstructionByIdentifier)
{
    EXPECT_EQ(effect->identifier(), kTestEffectID);
    QStringList identifiers;
    for (const auto& p : effect->parameters())
        identifiers.append(p->identifier());
    // Compares the order as well as the names, since the other tests address parameters by index.
    EXPECT_EQ(identifiers, (QStringList { "Amount", "Curve", "Label", "Points", "Texture", "Profile", "Strength" }));
    EXPECT_EQ(param(Amount)->minValue(), -100);
    EXPECT_EQ(param(Amount)->maxValue(), 100);
    EXPECT_EQ(param(Strength)->defaultValue(), 0.5);
    EXPECT_EQ(param(Strength)->value(), 0.5);
    EXPECT_TRUE(param(Strength)->hidden());
    EXPECT_EQ(param(Amount)->name(), "Amount");
    EXPECT_EQ(param(Amount)->parent(), effect);
    EXPECT_TRUE(steps().isEmpty()); // the initial values register nothing

    // "RAVXRaw" falls back to "RAVX" only when the engine lacks the name as given.
    const auto fallback = QXIPEffect::effectWithIdentifier(QStringLiteral("RAVXRawTestFallbackEffect"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->identifier(), kFallbackEffectID);
    // The engine knows this name as given, so the effect keeps it. Only idForPreset drops "Raw",
    // which gives the raw and the plain effect the same preset identifier.
    const auto raw = QXIPEffect::effectWithIdentifier(QStringLiteral("RAVXRawDevelopCommonEffectID"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->identifier(), "RAVXRawDevelopCommonEffectID");
    EXPECT_EQ(raw->idForPreset(), "RAVXDevelopCommonEffectID");
    EXPECT_EQ(QXIPEffect::effectWithIdentifier(QStringLiteral("RAVXDenoiseEffect"))->idForPreset(), "RAVXDenoiseEffect");
    EXPECT_EQ(QXIPEffect::effectWithIdentifier(QStringLiteral("QXNoSuchEffect")), nullptr);
    // Gives null because neither the name as given nor the one without "Raw" is known to the
    // engine.
    EXPECT_EQ(QXIPEffect::effectWithIdentifier(QStringLiteral("RAVXRawNoSuchEffect")), nullptr);

    // Wrapping an existing engine effect must rebuild the identifier and all seven parameters from
    // it.
    const auto wrapped = QXIPEffect::effectWithCppEffect(effect->cppEffect());
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->identifier(), kTestEffectID);
    EXPECT_EQ(wrapped->parameters().size(), 7);
}

TEST_F(EffectTest, AChangeReachesTheEngineAfterTheQueueDrainsAndClimbs)
{
    std::shared_ptr<QXIPParameter> announced;
    // The callback keeps the parameter carried in the notification's user info, to be compared
    // below.
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXIPEffect::kQXEffectParameterDidChange, effect.get(), [&](const QXNotification& n) {
            announced = n.userInfo.value(QXIPEffect::kQXChangedParameterUserInfoKey).value<std::shared_ptr<QXIPParameter>>();
        });
    param(Amount)->setValue(42);
    // Removed straight after the change, while the parameter is still expected below, so the
    // notification must be delivered during setValue and not later.
    QXNotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(engine()[Amount].value(), 42.0f);
    ASSERT_EQ(parent->didChanges.size(), 1);
    // The parent hears of the effect, not of the parameter. The parameter is named only in the
    // user info.
    EXPECT_EQ(parent->didChanges[0].first, effect.get());
    EXPECT_EQ(parent->didChanges[0].second.value(kQXEffectIDUserInfoKey).toString(), kTestEffectID);
    EXPECT_EQ(parent->didChanges[0].second.value(kQXParameterIDKey).toString(), "Amount");
    EXPECT_EQ(announced, param(Amount));
    EXPECT_EQ(steps(), (QList<QPair<QString, QString>> { { "Develop: Amount", "+42" } }));
}

TEST_F(EffectTest, EachParameterWritesOnlyItsOwnEnginePlace)
{
    // A snapshot of the engine's values, used to tell an untouched place from a written one.
    const std::vector<ravx::EffectParameter> before = engine();
    // The first and the last position, so a push that is off by one in either direction shows up.
    for (const Index changed : { Amount, Strength }) {
        SCOPED_TRACE(changed);
        // Amount goes from 0 to 0.25 and Strength from 0.5 to 0.75. Those numbers are exact in a
        // float, so the comparison below needs no tolerance.
        const double value = param(changed)->value() + 0.25;
        param(changed)->setValue(value);
        const std::vector<ravx::EffectParameter> after = engine();
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].value(), i == size_t(changed) ? float(value) : before[i].value()) << i;
        // Puts the old value back, or the next round would find a difference from the snapshot at
        // this place.
        param(changed)->setValue(before[changed].value());
    }
    // The index is the effect's business: what climbs further is as before.
    for (const auto& change : parent->didChanges)
        EXPECT_FALSE(change.second.contains(kQXParameterEngineIndexKey));

    // A parameter of another effect of the same kind, at the same place, is not this effect's.
    const auto other = QXIPEffect::effectWithIdentifier(kTestEffectID);
    ASSERT_TRUE(other);
    other->parameters().at(Amount)->setValue(33);
    // Calls the effect directly with the foreign parameter, first without and then with an engine
    // index. A check by identifier or index alone would accept it and write 33, so the effect must
    // recognise its own parameter objects.
    effect->parameterUpdated(other->parameters().at(Amount).get());
    effect->childDidChangeState(other->parameters().at(Amount).get(), { { kQXParameterEngineIndexKey, qint64(Amount) } });
    EXPECT_EQ(engine()[Amount].value(), before[Amount].value());
}

TEST_F(EffectTest, WithoutAQueueTheEngineChangesAtOnce)
{
    // With no queue there is nothing to wait for, so the engine is read directly rather than
    // through engine().
    parent->queue.reset();
    param(Amount)->setValue(-7);
    EXPECT_EQ(effect->cppEffect()->getCurrentParameters()[Amount].value(), -7.0f);
}

TEST_F(EffectTest, OptionalDataOfEachTypeReachesTheEngine)
{
    // With a history the effect passes on a copy of the file, and these paths would not reach the
    // engine unchanged.
    parent->history.reset(); // paths as chosen
    // The second argument goes with the kind of data: 1 for numbers, 2 for text, 3 for named
    // points, 4 for a file path, 5 for a path with a file name, and 0 for none.
    param(Curve)->setOptionalData(QVariantList { 0.0, 0.25, 1.0 }, 1);
    param(Label)->setOptionalData(QStringLiteral("héllo"), 2);
    // Names and coordinate maps alternate in one flat list: "spot" takes the map after it, while
    // "odd" has no map to pair with.
    param(Points)->setOptionalData(QVariantList { "spot", QVariantMap { { "x", 0.5 }, { "y", 0.25 } }, "odd" }, 3);
    param(Texture)->setOptionalData(QStringLiteral("/tmp/texture.png"), 4);
    param(Profile)->setOptionalData(
        QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, "/tmp/film.cube" },
                      { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, "Film.cube" } },
        5);
    const auto e = engine();
    // The accessor returns a pointer, so it is checked before the next line dereferences it.
    ASSERT_TRUE(e[Curve].optionalNumbers());
    EXPECT_EQ(*e[Curve].optionalNumbers(), (std::vector<float> { 0.0f, 0.25f, 1.0f }));
    EXPECT_EQ(e[Label].optionalText(), "héllo");
    const auto* points = std::get_if<ravx::EffectNamedPoints>(&e[Points].optionalData());
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 1u); // the unpaired last entry is left out
    EXPECT_EQ((*points)[0].first, "spot");
    EXPECT_EQ((*points)[0].second, (std::map<std::string, float> { { "x", 0.5f }, { "y", 0.25f } }));
    EXPECT_EQ(e[Texture].optionalText(), "/tmp/texture.png");
    // Only the path goes to the engine. The file name given beside it does not appear there.
    EXPECT_EQ(e[Profile].optionalText(), "/tmp/film.cube");

    // No data clears the engine's to an empty list of numbers.
    param(Curve)->setOptionalData(QXIPParameter::OptionalData(), 0);
    const auto cleared = engine();
    // Cleared data must be an empty list and not a missing one, so the pointer is still set.
    ASSERT_TRUE(cleared[Curve].optionalNumbers());
    EXPECT_TRUE(cleared[Curve].optionalNumbers()->empty());
}

TEST_F(EffectTest, AFileReachesTheEngineAsTheHistorysCopy)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("grain.png"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are no image, yet the file is expected to be taken over: this step copies the file
    // and does not depend on decoding it.
    file.write("not really a png");
    // Closing writes out the buffered bytes, so the history copies a complete file.
    file.close();
    param(Texture)->setOptionalData(chosen, 4);
    // The engine must receive a path under the history's resources folder, where the copy no
    // longer depends on the file the user chose.
    const QString pushed = QString::fromStdString(engine()[Texture].optionalText());
    EXPECT_NE(pushed, chosen);
    EXPECT_TRUE(pushed.startsWith(history->resourcesPath()));
    EXPECT_TRUE(QFile::exists(pushed));
}

TEST_F(EffectTest, ARefusedFileIsReportedToWhoeverSetIt)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("grain.png"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("texture bytes");
    file.close();
    EXPECT_TRUE(param(Texture)->setOptionalData(good, 4));
    EXPECT_FALSE(param(Texture)->optionalDataRefusal());

    const QString missing = dir.filePath(QStringLiteral("gone.png"));
    // The setter returns false, and the reason stays on the parameter until a later call succeeds,
    // as the clearing below shows.
    EXPECT_FALSE(param(Texture)->setOptionalData(missing, 4));
    ASSERT_TRUE(param(Texture)->optionalDataRefusal());
    EXPECT_TRUE(param(Texture)->optionalDataRefusal()->localizedDescription().contains(missing));
    EXPECT_TRUE(param(Texture)->setOptionalData(QXIPParameter::OptionalData(), 0)) << "clearing is never refused";
    EXPECT_FALSE(param(Texture)->optionalDataRefusal());

    // A colour table the engine cannot parse is refused as well.
    const auto lut = QXIPEffect::effectWithIdentifier(QXIPEffect::kLUTMappingEffectIdentifier);
    ASSERT_TRUE(lut);
    // This effect is made outside the fixture, so it needs the parent attached by hand.
    lut->setParent(parent);
    const auto table = lut->parameterWithIdentifier(QStringLiteral("Texture"));
    ASSERT_TRUE(table);
    const QString broken = dir.filePath(QStringLiteral("broken.cube"));
    QFile cube(broken);
    ASSERT_TRUE(cube.open(QIODevice::WriteOnly));
    // A table of size 2 needs 2 x 2 x 2 = 8 colour rows and only one is written, so the file
    // exists but cannot be parsed.
    cube.write("LUT_3D_SIZE 2\n0 0 0\n");
    cube.close();
    EXPECT_FALSE(table->setOptionalData(broken, 4));
    ASSERT_TRUE(table->optionalDataRefusal());
    EXPECT_TRUE(table->optionalDataRefusal()->localizedDescription().contains(QStringLiteral("broken.cube")));
}

TEST_F(EffectTest, PresetActivationSetsDefaultsThenPresetValues)
{
    // Moves three parameters off their defaults, so that a parameter left alone can be told from
    // one that was reset.
    param(Amount)->setValue(80);
    param(Strength)->setValue(0.9);
    param(Curve)->setValue(0.3);
    effect->setSelectedPresetId(QStringLiteral("before"));
    auto preset = QXEffectPreset::presetWithDictionary(
        { { "Identifier", "punchy" },
          { "Name", "Punchy" },
          { "Parameters", QVariantMap { { "Amount", QVariantMap { { "Value", 25 } } },
                                        { "Label", QVariantMap {} } } } });
    // Activation accepts only presets from this list, so it has to be set first.
    effect->setPresets({ preset });
    nextPass();
    // The number of steps so far is also the index of the first step that the activation adds.
    const qsizetype before = steps().size();
    effect->activatePreset(preset);
    EXPECT_EQ(steps().at(before).first, "Preset Develop: Activated");
    EXPECT_EQ(param(Amount)->value(), 25);
    EXPECT_EQ(param(Label)->value(), 0); // named without a value: 0
    EXPECT_EQ(param(Strength)->value(), 0.5); // not named: its default
    EXPECT_EQ(param(Curve)->value(), 0);
    // Activating a preset does not select it: the identifier set earlier stays, and changing it is
    // left to the caller.
    EXPECT_EQ(effect->selectedPresetId(), "before");
    EXPECT_EQ(engine()[Amount].value(), 25.0f);

    // Without values: the step, and nothing changes.
    auto empty = QXEffectPreset::presetWithDictionary({ { "Identifier", "empty" } });
    EXPECT_TRUE(empty->parameters().isEmpty());
    effect->setPresets({ preset, empty });
    param(Amount)->setValue(60);
    nextPass();
    const qsizetype count = steps().size();
    effect->activatePreset(empty);
    // Exactly one step is added although no value changes. Amount stays at 60 instead of falling
    // back to its default, so a preset without parameters skips the reset too.
    EXPECT_EQ(steps().size(), count + 1);
    EXPECT_EQ(param(Amount)->value(), 60);

    // Not one of the effect's presets: ignored.
    nextPass();
    // This preset does carry a value, but it is not in the list, so neither a step nor the value 1
    // may appear.
    effect->activatePreset(QXEffectPreset::presetWithDictionary({ { "Parameters", QVariantMap { { "Amount", QVariantMap { { "Value", 1 } } } } } }));
    EXPECT_EQ(steps().size(), count + 1);
    EXPECT_EQ(param(Amount)->value(), 60);
}

TEST_F(EffectTest, HashCountsEveryPositionAndValue)
{
    const auto other = QXIPEffect::effectWithIdentifier(kTestEffectID);
    EXPECT_EQ(effect->hash(), other->hash());
    // Both effects now hold a single 1, but at different positions. A hash that merely summed the
    // values would be equal.
    effect->parameters()[Amount]->setValue(1);
    other->parameters()[Curve]->setValue(1);
    EXPECT_NE(effect->hash(), other->hash());
    other->parameters()[Curve]->setValue(0);
    // Amount is 1 in one effect and 1.0001 in the other, so a hash of rounded values would miss
    // the difference.
    other->parameters()[Amount]->setValue(1.0001);
    EXPECT_NE(effect->hash(), other->hash());
    other->parameters()[Amount]->setValue(std::numeric_limits<double>::quiet_NaN());
    // NaN is not equal to itself, but the hash of an unchanged effect must still come out the same
    // twice.
    EXPECT_EQ(other->hash(), other->hash());

    // Positions past 64 count as much as the first.
    ravx::EffectDescriptor wide;
    wide.identifier = "QXTestWideEffect";
    for (int i = 0; i < 70; ++i)
        wide.parameters.push_back({ "P" + std::to_string(i), 0, 1, 0, false, ravx::OptionalDataKind::None });
    // The kernel does nothing, because the test only compares hashes and never renders with this
    // effect.
    wide.pointKernel = [](const void*, const ravx::PointRow&, const ravx::KernelContext&) { };
    ravx::EffectFactory::instance()->registerEffect(std::move(wide));
    const auto a = QXIPEffect::effectWithIdentifier("QXTestWideEffect");
    const auto b = QXIPEffect::effectWithIdentifier("QXTestWideEffect");
    // Index 66 of 70 is the only difference between the two effects, so a hash that stopped at 64
    // positions would call them equal.
    b->parameters()[66]->setValue(0.5);
    EXPECT_NE(a->hash(), b->hash());
}

TEST_F(EffectTest, HasChanges)
{
    EXPECT_FALSE(effect->hasChanges());
    // Optional data alone counts as a change, even while the numeric value is still at its
    // default.
    param(Label)->setOptionalData(QStringLiteral("x"), 2);
    EXPECT_TRUE(effect->hasChanges());
    param(Label)->setOptionalData(QXIPParameter::OptionalData(), 0);
    EXPECT_FALSE(effect->hasChanges());
    // Ordered comparisons with NaN are false, so a test such as "differs by more than a tolerance"
    // would report no change here.
    param(Amount)->setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(effect->hasChanges());
}

TEST_F(EffectTest, ContextChangeKeepsTheUsersValues)
{
    param(Amount)->setValue(33);
    param(Label)->setOptionalData(QStringLiteral("kept"), 2);
    auto image = ravx::Image::create(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 4, 4 }, ravx::PixelRGB<float> { 0.5f, 0.5f, 0.5f }));
    // A new context may rebuild the engine's parameters with default values, so the model's values
    // have to be written again afterwards.
    effect->updateParametersContextWithOriginalImage(image);
    const auto e = engine();
    EXPECT_EQ(e[Amount].value(), 33.0f);
    EXPECT_EQ(e[Label].optionalText(), "kept");
    // Read after engine() has drained the queue, so the context is checked once the pending work
    // is done.
    EXPECT_EQ(effect->cppEffect()->getParametersContext()->image(), image);
}

// When a context reshapes the engine's list, the model's values go back in by name.
TEST(EffectEngineValues, ApplyByIdentifierFollowsNamesNotPositions)
{
    // The numbers are minimum, maximum and default. Added stands in front, which moves Amount to
    // index 1 and Label to index 2.
    const ravx::ParameterSpec added { "Added", 0, 10, 4 }, amount { "Amount", -100, 100, 0 },
        label { "Label", 0, 1, 0, false, ravx::OptionalDataKind::Text };
    std::vector<ravx::EffectParameter> reshaped { ravx::EffectParameter(added), ravx::EffectParameter(amount),
                                                  ravx::EffectParameter(label) };
    QXIPEffect::EngineValue a;
    a.identifier = "Amount";
    a.value = 12;
    QXIPEffect::EngineValue l;
    l.identifier = "Label";
    l.type = QXIPParameter::OptionalDataText;
    l.data = std::make_shared<const QVariant>(QStringLiteral("text"));
    QXIPEffect::EngineValue gone;
    gone.identifier = "Removed";
    gone.value = 99;
    // By position, 12 would land in Added. By name it goes to index 1, Added keeps its default of
    // 4, and the 99 for Removed is dropped because no parameter has that name.
    QXIPEffect::applyEngineValuesByIdentifier(reshaped, { a, l, gone });
    EXPECT_EQ(reshaped[0].value(), 4.0f);
    EXPECT_EQ(reshaped[1].value(), 12.0f);
    EXPECT_EQ(reshaped[2].optionalText(), "text");
}

TEST_F(EffectTest, ResetAndCopy)
{
    param(Amount)->setValue(10);
    param(Strength)->setValue(0.7);
    param(Strength)->setDoNotReset(true);
    bool resetPosted = false;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXIPEffect::kQXEffectResetParams, effect.get(), [&](const QXNotification&) { resetPosted = true; });
    // Resetting named parameters must not post the notification that a full reset posts.
    effect->resetParamsWithIdentifiers({ "Amount" });
    EXPECT_FALSE(resetPosted);
    EXPECT_EQ(param(Amount)->value(), 0);
    param(Amount)->setValue(10);
    effect->resetParams();
    QXNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(resetPosted);
    EXPECT_EQ(param(Amount)->value(), 0);
    // The doNotReset mark protects the 0.7 from the full reset, which would otherwise bring back
    // 0.5.
    EXPECT_EQ(param(Strength)->value(), 0.7);

    const auto source = QXIPEffect::effectWithIdentifier(kTestEffectID);
    source->parameters()[Amount]->setValue(50);
    source->parameters()[Strength]->setValue(0.1);
    source->parameters()[Strength]->setFillFromPreset(true); // skipped into a doNotReset target
    source->setSelectedPresetId("chosen");
    // Amount takes the source's 50, while Strength keeps 0.7 instead of 0.1. The selected preset's
    // identifier is copied along with the values.
    effect->copyParamsFromEffect(*source);
    EXPECT_EQ(param(Amount)->value(), 50);
    EXPECT_EQ(param(Strength)->value(), 0.7);
    EXPECT_EQ(effect->selectedPresetId(), "chosen");
}

TEST_F(EffectTest, FollowsATwinEffect)
{
    const auto twin = QXIPEffect::effectWithIdentifier(kTestEffectID);
    ASSERT_TRUE(effect->syncWithEffect(twin));
    // The change is made on the twin only. It must reach this effect's parameter and, through the
    // queue, this effect's engine copy.
    twin->parameters()[Amount]->setValue(9);
    EXPECT_EQ(param(Amount)->value(), 9);
    EXPECT_EQ(engine()[Amount].value(), 9.0f);
    EXPECT_TRUE(effect->syncWithEffect(twin));

    // An effect of another kind is refused, and the refusal also ends the link to the twin that
    // was being followed.
    EXPECT_FALSE(effect->syncWithEffect(QXIPEffect::effectWithIdentifier(kFallbackEffectID)));
    EXPECT_EQ(effect->syncEffect(), nullptr);
    EXPECT_FALSE(effect->syncWithEffect(QXIPEffect::effectWithIdentifier("RAVXExposureEffect")));
    EXPECT_FALSE(effect->syncWithEffect(nullptr));
}

TEST_F(EffectTest, KeyPathsNameParameters)
{
    param(Amount)->setValue(17);
    effect->setName("Develop");
    // The part before the dot names a parameter and the rest one of its properties, while a path
    // without a dot reads the effect itself. An unknown parameter gives an invalid variant instead
    // of 0.
    EXPECT_EQ(effect->valueForKeyPath("Amount.value").toDouble(), 17);
    EXPECT_EQ(effect->valueForKeyPath("Strength.defaultValue").toDouble(), 0.5);
    EXPECT_EQ(effect->valueForKeyPath("name").toString(), "Develop");
    EXPECT_FALSE(effect->valueForKeyPath("Nothing.value").isValid());
}

TEST_F(EffectTest, FullNameAndInvalidationGoThroughTheParent)
{
    effect->setName("Own");
    EXPECT_EQ(effect->fullName(), "Develop");
    // The parent's name wins while it has one. Without it the effect falls back to its own name.
    parent->name.reset();
    EXPECT_EQ(effect->fullName(), "Own");
    effect->childInvalidated(param(Amount).get());
    // An invalidation is passed on in the effect's name, whereas the announcement of a coming
    // change below still names the parameter itself.
    EXPECT_EQ(parent->invalidated, QList<const void*> { effect.get() });
    effect->childWillChangeState(param(Amount).get(), { { "k", 1 } });
    ASSERT_EQ(parent->willChanges.size(), 1);
    EXPECT_EQ(parent->willChanges[0].first, param(Amount).get());
}

} // namespace
