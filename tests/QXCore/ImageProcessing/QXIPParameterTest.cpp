/*
 * Tests one effect parameter against a history and a parent that records what climbs to it. A
 * change of value or data registers a history step first, then takes effect, posts a notification
 * and passes an info map to the parent. The cases cover step texts, bursts of continuous changes,
 * reset, copying between parameters, following a twin and hashing. Calls to nextPass() separate
 * edits that are meant to count as steps of their own; nudges within a burst stay one step even
 * across it.
 */
#include "EffectTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include "Frameworks/QXClasses/QXScheduledOperation.h"
#include "Platform/QXNotificationCenter.h"

#include <cmath>
#include <limits>

namespace {

using effecttest::HistoryFixture;

// Adds to the history fixture a parameter that is ready to use and a way to see what it posts.
// Tests read registered steps through steps() and climbed infos through parent->didChanges.
class ParameterTest : public HistoryFixture {
protected:
    std::shared_ptr<QXIPParameter> makeParameter(double initial = 0)
    {
        auto p = std::make_shared<QXIPParameter>();
        p->setIdentifier(QStringLiteral("Exposure"));
        p->setName(QStringLiteral("Exposure"));
        p->setMinValue(-100);
        p->setMaxValue(100);
        p->setValue(initial); // before the parent: no step, no climb
        p->setParent(parent);
        return p;
    }
    // Names of the parameter notifications posted for `p` while `body` ran.
    QStringList notificationsDuring(const QXIPParameter* p, const std::function<void()>& body)
    {
        QStringList names;
        // Filters by sender, so notifications from other parameters are left out. The callback
        // writes to a local list by reference, which is why the observer has to be removed before
        // the function returns.
        const auto token = QXNotificationCenter::defaultCenter().addObserver(
            QString(), p, [&](const QXNotification& n) { names.append(n.name); });
        body();
        QXNotificationCenter::defaultCenter().removeObserver(token);
        return names;
    }
};

TEST_F(ParameterTest, ValueChangeRegistersTheNamedStep)
{
    // One way of setting up the parameter, the value then set, and the two texts the step must
    // carry: the action and the info.
    struct Case {
        const char* name;
        std::function<void(QXIPParameter&)> configure;
        double value;
        QString action, info;
    };
    // A prefix is put before the name with a colon, while a suffix is joined directly, so "EV" and
    // " Shift" give "EV Shift". Numbers lose their fraction towards zero, -3.7 giving -3, but a
    // multiplier gives two decimals: 150 * 0.01 is "+1.50". Discrete keys sit ten apart: 20 is
    // index 2, 15 rounds from 1.5 to 2, and 50 and -20 fall outside three keys. A list with one
    // key gives that key even at 70.
    const QList<Case> cases = {
        { "plain", [](QXIPParameter&) { }, 25, "Develop: Exposure", "+25" },
        { "prefix", [](QXIPParameter& p) { p.setHistoryPrefix("Tone"); }, 25, "Develop: Tone: Exposure", "+25" },
        { "history name and suffix",
          [](QXIPParameter& p) {
              p.setHistoryName("EV");
              p.setHistorySuffix(" Shift");
          },
          25, "Develop: EV Shift", "+25" },
        { "negative truncates", [](QXIPParameter&) { }, -3.7, "Develop: Exposure", "-3" },
        { "zero has no sign", [](QXIPParameter&) { }, 0, "Develop: Exposure", "0" },
        { "multiplier", [](QXIPParameter& p) { p.setNumberMultiplier(0.01); }, 150, "Develop: Exposure", "+1.50" },
        { "discrete third key",
          [](QXIPParameter& p) { p.setDiscreteValues(QStringList { "Low", "Mid", "High" }); }, 20,
          "Develop: Exposure", "High" },
        { "discrete rounds halves away from zero",
          [](QXIPParameter& p) { p.setDiscreteValues(QStringList { "Low", "Mid", "High" }); }, 15,
          "Develop: Exposure", "High" },
        { "discrete single key",
          [](QXIPParameter& p) { p.setDiscreteValues(QStringList { "Only" }); }, 70, "Develop: Exposure", "Only" },
        { "discrete out of range is empty",
          [](QXIPParameter& p) { p.setDiscreteValues(QStringList { "Low", "Mid", "High" }); }, 50,
          "Develop: Exposure", "" },
        { "discrete below the list is empty",
          [](QXIPParameter& p) { p.setDiscreteValues(QStringList { "Low", "Mid", "High" }); }, -20,
          "Develop: Exposure", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that sets 0 starts from 5. Starting from 0 it would be no change, and no step
        // would be registered.
        const auto p = makeParameter(c.value == 0 ? 5 : 0);
        c.configure(*p);
        nextPass();
        const qsizetype before = steps().size();
        p->setValue(c.value);
        ASSERT_EQ(steps().size(), before + 1);
        EXPECT_EQ(steps().last(), qMakePair(c.action, c.info));
        // The value is stored as given. The multiplier case keeps 150 although the maximum is 100,
        // so setValue does not clamp to the range.
        EXPECT_EQ(p->value(), c.value);
    }
}

TEST_F(ParameterTest, TheStepIsRegisteredBeforeTheValueChanges)
{
    const auto p = makeParameter();
    // Neither the old value 0 nor the new value 40, so a callback that did not run cannot pass for
    // a correct result.
    double valueWhenRegistered = -1;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        kQXHistoryManagerRegisterNewStateNotification, history.get(),
        [&](const QXNotification&) { valueWhenRegistered = p->value(); });
    // The observer runs while the step is being registered and reads the parameter at that moment.
    // Undo depends on this order: a step taken after the change would already hold 40.
    p->setValue(40);
    QXNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(valueWhenRegistered, 0);
}

TEST_F(ParameterTest, UnchangedValuesDoNothingAndNaNAlwaysChanges)
{
    const auto p = makeParameter(10);
    EXPECT_TRUE(notificationsDuring(p.get(), [&] { p->setValue(10); }).isEmpty());
    EXPECT_TRUE(steps().isEmpty());
    EXPECT_TRUE(parent->didChanges.isEmpty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is not equal to itself, so a plain comparison of old and new sees a change each time.
    // Both calls therefore climb, which makes two infos, while setting 10 over 10 above gave none.
    p->setValue(nan);
    nextPass();
    EXPECT_EQ(notificationsDuring(p.get(), [&] { p->setValue(nan); }),
              QStringList { QXIPParameter::kQXEffectParamDidChangeNotification });
    EXPECT_EQ(parent->didChanges.size(), 2);
}

TEST_F(ParameterTest, ChangeInfoClimbsToTheParent)
{
    const auto p = makeParameter();
    p->setValue(1);
    ASSERT_EQ(parent->didChanges.size(), 1);
    EXPECT_EQ(parent->didChanges[0].first, p.get());
    // The whole map is compared, so the do-not-reset and skip keys must be absent when their flags
    // are off, not present as false. The sync key is there in both cases and turns true only
    // during a continuous change.
    EXPECT_EQ(parent->didChanges[0].second,
              (QVariantMap { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType },
                             { kQXParameterIDKey, QStringLiteral("Exposure") },
                             { kQXProcessingSyncNotifyKey, false } }));

    p->setDoNotReset(true);
    p->setSkipUpdateLowResOnChange(true);
    p->setInContinuousChange(true); // a drag
    p->setValue(2);
    const QVariantMap info = parent->didChanges.last().second;
    EXPECT_EQ(info.value(kQXParameterDoNotResetKey), QVariant(true));
    EXPECT_EQ(info.value(kQXParameterSkipUpdateLowResKey), QVariant(true));
    EXPECT_EQ(info.value(kQXProcessingSyncNotifyKey), QVariant(true));
}

TEST_F(ParameterTest, WithoutParentOrHistoryTheValueIsStillStoredAndAnnounced)
{
    auto orphan = std::make_shared<QXIPParameter>();
    EXPECT_EQ(notificationsDuring(orphan.get(), [&] { orphan->setValue(3); }),
              QStringList { QXIPParameter::kQXEffectParamDidChangeNotification });
    EXPECT_EQ(orphan->value(), 3);

    // Takes the history away from the parent only. No step can be registered then, but the change
    // still has to climb.
    parent->history.reset();
    const auto p = makeParameter();
    p->setValue(4);
    EXPECT_TRUE(steps().isEmpty());
    EXPECT_EQ(parent->didChanges.size(), 1);
}

// A burst of nudges is one undo step, registered by the first nudge while the value is still
// the one from before the burst.
TEST_F(ParameterTest, ContinuousChangesRegisterOneStepBeforeTheFirstNudge)
{
    const auto p = makeParameter();
    // A list and not a single value, so that a second registration during the burst would show up.
    QList<double> valuesWhenRegistered;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        kQXHistoryManagerRegisterNewStateNotification, history.get(),
        [&](const QXNotification&) { valuesWhenRegistered.append(p->value()); });
    // The first nudge registers the step while the value is still 0, and the step text keeps that
    // nudge's "+10" although the burst goes on to 30. The parent, in contrast, hears of each
    // nudge, which makes three infos.
    for (double v : { 10.0, 20.0, 30.0 }) {
        p->setContinuousChangedValue(v);
        EXPECT_EQ(p->value(), v); // every nudge takes effect at once
        nextPass();
    }
    QXNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(valuesWhenRegistered, QList<double> { 0 });
    EXPECT_EQ(steps(), (QList<QPair<QString, QString>> { { "Develop: Exposure", "+10" } }));
    EXPECT_EQ(parent->didChanges.size(), 3);

    // A plain change closes the burst; the next nudge is a step of its own.
    p->setValue(35);
    nextPass();
    p->setContinuousChangedValue(40);
    // One step for the burst, one for the plain change to 35 and one for the nudge to 40. Without
    // the plain change in between, 40 would have joined the earlier burst.
    EXPECT_EQ(steps().size(), 3);
    EXPECT_EQ(steps().last().second, QStringLiteral("+40"));
}

TEST_F(ParameterTest, AParameterGoneDuringABurstLeavesNothingScheduled)
{
    auto p = makeParameter();
    p->setContinuousChangedValue(5);
    // Kept only as a key for the lookup after the parameter is gone; it is not dereferenced. A
    // nudge schedules work under this address, and work that outlived the parameter would run on a
    // dead object.
    const void* address = p.get();
    p.reset();
    EXPECT_FALSE(hasScheduledOperation(address, QStringLiteral("QXIPParameterContinuousChange")));
}

TEST_F(ParameterTest, OptionalDataRegistersItsStep)
{
    struct Case {
        const char* name;
        quint64 type;
        QVariant data;
        QString action;
        QString info;
    };
    // Types 4 and 5 name a file in the info and leave the name out of the action: type 4 takes the
    // last part of the path, type 5 the original file name, "Film.cube", in place of the path's
    // "x.cube". Types 1 and 2 give "Exposure Changed" and an empty info.
    const QList<Case> cases = {
        { "texture", 4, QStringLiteral("/tmp/some/texture.png"), "Develop: ", "texture.png" },
        { "profile", 5,
          QVariantMap { { QXIPParameter::kQXParameterOptionalDataPathKey, "/tmp/x.cube" },
                        { QXIPParameter::kQXParameterOptionalDataOrigFileNameKey, "Film.cube" } },
          "Develop: ", "Film.cube" },
        { "curve", 1, QVariantList { 0.0, 0.5, 1.0 }, "Develop: Exposure Changed", "" },
        { "text", 2, QStringLiteral("label"), "Develop: Exposure Changed", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = makeParameter();
        nextPass();
        const qsizetype before = steps().size();
        parent->didChanges.clear();
        const QStringList posted = notificationsDuring(p.get(), [&] { p->setOptionalData(c.data, c.type); });
        ASSERT_EQ(steps().size(), before + 1);
        EXPECT_EQ(steps().last(), qMakePair(c.action, c.info));
        // Data has a notification of its own. Setting it does not also post the one for a changed
        // value.
        EXPECT_EQ(posted, QStringList { QXIPParameter::kQXEffectPramaDidChangeOptionalData });
        ASSERT_EQ(parent->didChanges.size(), 1);
        EXPECT_EQ(parent->didChanges[0].second.value(kQXParameterOptionalDataTypeKey).toULongLong(), c.type);
        EXPECT_EQ(*p->optionalData(), c.data);
    }
}

TEST_F(ParameterTest, TheSameDataObjectIsNoChangeAnEqualOneIs)
{
    const auto p = makeParameter();
    // Held by shared pointer because the comparison is by object and not by content. The second
    // call with this pointer does nothing, while the copy made further down has equal content and
    // still counts as a change with its own step.
    const auto data = std::make_shared<const QVariant>(QVariantList { 1.0, 2.0 });
    p->setOptionalData(data, 1);
    nextPass();
    p->setOptionalData(data, 1);
    EXPECT_EQ(steps().size(), 1);
    EXPECT_EQ(parent->didChanges.size(), 1);
    p->setOptionalData(std::make_shared<const QVariant>(*data), 1);
    EXPECT_EQ(steps().size(), 2);
    EXPECT_EQ(parent->didChanges.size(), 2);
}

TEST_F(ParameterTest, Reset)
{
    const auto p = makeParameter(30);
    p->setDefaultValue(5);
    p->setOptionalData(QVariantList { 1.0 }, 1);
    p->setDoNotReset(true);
    nextPass();
    // Setting the data above has already climbed once, so the record is emptied before checking
    // that a blocked reset stays silent.
    parent->didChanges.clear();
    EXPECT_TRUE(notificationsDuring(p.get(), [&] { p->reset(); }).isEmpty());
    EXPECT_EQ(p->value(), 30);
    EXPECT_TRUE(parent->didChanges.isEmpty());

    p->setDoNotReset(false);
    p->reset();
    // A permitted reset goes back to the default, 5, and not to 0 or to the value at creation. It
    // also drops the data and sets its type back to 0.
    EXPECT_EQ(p->value(), 5);
    EXPECT_EQ(p->optionalData(), nullptr);
    EXPECT_EQ(p->optionalDataType(), 0u);
}

TEST_F(ParameterTest, CopyKeepsAChangedValueUnlessOverridden)
{
    auto source = std::make_shared<QXIPParameter>();
    source->setIdentifier("Exposure");
    source->setName("Exposure");
    source->setHistoryPrefix("Tone");
    source->setDefaultValue(10);
    source->setMinValue(-50);
    source->setMaxValue(50);
    source->setValue(20);
    source->setOptionalData(QVariantList { 3.0 }, 1);

    const auto changed = makeParameter(7); // default 0, so 7 is the user's
    // Whether a value counts as changed is judged against the parameter's own default from before
    // the copy: 7 differs from 0 and stays. Default, limits, prefix and data are taken over all
    // the same.
    changed->copyValuesFromParameter(*source, false);
    EXPECT_EQ(changed->value(), 7);
    EXPECT_EQ(changed->defaultValue(), 10);
    EXPECT_EQ(changed->minValue(), -50);
    EXPECT_EQ(changed->maxValue(), 50);
    EXPECT_EQ(changed->historyPrefix(), "Tone");
    ASSERT_TRUE(changed->optionalData());
    EXPECT_NE(changed->optionalData(), source->optionalData()); // a copy
    EXPECT_EQ(*changed->optionalData(), *source->optionalData());

    const auto atDefault = makeParameter(0);
    // Here 0 equals the old default, so the source's 20 is taken. Had the default been overwritten
    // with 10 before the comparison, 0 would look like a changed value and be kept.
    atDefault->copyValuesFromParameter(*source, false);
    EXPECT_EQ(atDefault->value(), 20);

    changed->copyValuesFromParameter(*source, true);
    EXPECT_EQ(changed->value(), 20);
}

TEST_F(ParameterTest, CopyKeepsTheSliderPositionAcrossRanges)
{
    // position = value / max on each side
    const QXIPParameter::ValueMapper mapperFor100 = [](bool forward, double v) { return forward ? v / 100 : v * 100; };
    // Called with true, a mapper turns a value into a position; with false it turns a position
    // back into a value.
    const QXIPParameter::ValueMapper mapperFor10 = [](bool forward, double v) { return forward ? v / 10 : v * 10; };
    auto source = std::make_shared<QXIPParameter>();
    source->setNormalizedValueMapper(mapperFor10);
    source->setValue(5);
    source->setMaxValue(10);
    const auto p = makeParameter(50);
    p->setNormalizedValueMapper(mapperFor100);
    // The target keeps its own position and its own mapper: 50 / 100 is 0.5, and 0.5 * 100 is 50
    // again. With the override the position comes from the source, so 5 / 10 also gives 50, and 2
    // / 10 gives 20 further down; copying the raw value would give 2.
    p->copyValuesFromParameter(*source, false); // own position 0.5
    EXPECT_EQ(p->value(), 50);
    p->copyValuesFromParameter(*source, true); // the source's position 0.5
    EXPECT_EQ(p->value(), 50);
    source->setValue(2);
    p->copyValuesFromParameter(*source, true);
    EXPECT_EQ(p->value(), 20);
}

TEST_F(ParameterTest, FollowsATwinOneWay)
{
    auto twin = std::make_shared<QXIPParameter>();
    twin->setIdentifier("Exposure");
    twin->setValue(12);
    const auto p = makeParameter();
    // Linking copies the twin's value at once, and later changes follow through the link. It runs
    // one way only: setting the follower to 1 leaves the twin at 13.
    ASSERT_TRUE(p->syncWithParameter(twin));
    EXPECT_EQ(p->value(), 12);
    twin->setValue(13);
    EXPECT_EQ(p->value(), 13);
    twin->setOptionalData(QStringLiteral("text"), 2);
    // The same pointer, so the follower shares the twin's data object, whereas
    // copyValuesFromParameter makes a copy.
    EXPECT_EQ(p->optionalData(), twin->optionalData());
    p->setValue(1);
    EXPECT_EQ(twin->value(), 13);
    EXPECT_TRUE(p->syncWithParameter(twin));

    auto other = std::make_shared<QXIPParameter>();
    other->setIdentifier("Contrast");
    EXPECT_FALSE(p->syncWithParameter(other));
    EXPECT_FALSE(p->syncWithParameter(nullptr));
    // Drops the last owner of the twin. The null result below shows that the follower does not
    // keep it alive.
    twin.reset(); // gone: nothing follows any more, nothing breaks
    EXPECT_EQ(p->syncParameter(), nullptr);
}

TEST_F(ParameterTest, HashSeesSmallChangesAndIsNaNSafe)
{
    const auto a = makeParameter(1.0);
    const auto b = makeParameter(1.0);
    EXPECT_EQ(a->hash(), b->hash());
    // The difference is far below what a rounded or printed number would show, so the hash has to
    // use the full precision of the value.
    b->setValue(1.0 + 1e-9);
    EXPECT_NE(a->hash(), b->hash());
    a->setValue(std::numeric_limits<double>::quiet_NaN());
    // NaNs with different signs have different bits, and so do 0.0 and -0.0 below. Hashing the raw
    // bits would tell them apart, so such values have to be brought to one form first.
    b->setValue(-std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(a->hash(), b->hash());
    a->setValue(0.0);
    b->setValue(-0.0);
    EXPECT_EQ(a->hash(), b->hash());
    b->setOptionalData(QVariantList { 1.0 }, 1);
    EXPECT_NE(a->hash(), b->hash());
    a->setOptionalData(QVariantList { 1.0 }, 1);
    EXPECT_EQ(a->hash(), b->hash()); // content, not identity
    // Value and data are equal at this point, so only the identifier can make the two hashes
    // differ.
    a->setIdentifier("Contrast");
    EXPECT_NE(a->hash(), b->hash());
}

} // namespace
