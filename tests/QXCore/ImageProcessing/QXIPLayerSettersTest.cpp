/*
 * Checks what a layer's setters leave behind in four places: the history steps, the posted
 * notifications, the change information passed up to the parent, and the value in the engine
 * layer. run() empties the records, makes one change and returns what was recorded, while engine()
 * reads the engine layer through the parent's queue, behind the updates already waiting there. The
 * tests go through values that change something, repeated values that must do nothing, and values
 * that must be refused, then cover hidden filters, presets, states and workspaces.
 */
#include "LayerTestSupport.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace layertest;

namespace {

const QString kBlend = QXIPLayer::kQXBlendUserInfoKey;

// Holds one layer directly below a recording parent, so that each step, notification and climb can
// be traced to a single setter call.
class QXIPLayerSettersTest : public testing::Test {
protected:
    void SetUp() override
    {
        parent = std::make_shared<TestParent>();
        layer = namedLayer(QStringLiteral("Layer 2"));
        parent->addTopLayer(layer);
        // What adding the layer recorded is not part of any result.
        parent->history->steps.clear();
        parent->didInfos.clear();
    }

    // What one setter did: steps, notifications, climbs.
    struct Seen {
        // Each step reads as layer name, action and, where there is one, the info after a bar, as
        // in "Layer 2: Blend|Multiply".
        QStringList steps;
        QStringList notifications;
        // The user info maps that reached the parent, in order of arrival.
        QList<QVariantMap> climbs;
    };
    Seen run(const std::function<void()>& change)
    {
        parent->history->steps.clear();
        parent->didInfos.clear();
        // Hears only the names in the list below. A notification missing there goes unnoticed, so
        // a setter that posts a new one needs its name added.
        NotificationRecorder recorder(notificationNames);
        change();
        // Taken right after the change without waiting for the queue, so it shows what the setter
        // did before returning.
        Seen seen { parent->history->steps, recorder.names(), {} };
        for (const auto& [child, info] : parent->didInfos) {
            // A change in a nested filter must also arrive through the top layer, so this holds
            // even when the change was made on a child.
            EXPECT_EQ(child, layer.get());
            seen.climbs.append(info);
        }
        // Kept for tests that look at sender or user info. The next run() overwrites it.
        last = recorder.entries;
        return seen;
    }
    // The engine layer once the queue has drained.
    template <typename Read> auto engine(Read read)
    {
        // The reader's result is first value-initialized, so it has to be a type that can be
        // created empty. Capturing by reference is fine because the call waits for the operation
        // to finish.
        decltype(read(*layer->cppLayer())) value {};
        parent->queue.addOperationAndWait([&] { value = read(*layer->cppLayer()); });
        return value;
    }

    const QStringList notificationNames { kQXImageLayerEnableStateDidChange,
                                          kQXImageLayerAmountDidChange,
                                          kQXImageLayerEffectsAmountDidChange,
                                          kQXImageLayerBlendModeDidChange,
                                          QXIPLayer::kQXLayerDidChangeNameNotification,
                                          kQXLayerDidChangeSublayersNotification,
                                          QXIPLayer::kQXLayerPresetDidSet,
                                          QXIPLayer::kQXLayerPresetDidReset,
                                          QXLayerProtocol::kQXLayerWorkspaceDidChangeNotification };
    std::shared_ptr<TestParent> parent;
    std::shared_ptr<QXIPLayer> layer;
    QList<NotificationRecorder::Entry> last;
};

// Every instance reports the same identifier, so two objects count as one state, and the counter
// shows how often it was applied.
class FakeState : public QXLayerStateModelProtocol {
public:
    QString identifier() const override { return QStringLiteral("S"); }
    void updateLayer(QXIPLayer&) override { ++applied; }
    int applied = 0;
};

} // namespace

// The setter table: history name and info, notification, climb, engine value.
TEST_F(QXIPLayerSettersTest, SwitchesAndAmounts)
{
    auto seen = run([&] { layer->setEnabled(false); });
    EXPECT_EQ(seen.steps, QStringList({ "Layer 2: Disabled" }));
    EXPECT_EQ(seen.notifications, QStringList({ kQXImageLayerEnableStateDidChange }));
    // The type key names the change, and that same name is the key under which the new value is
    // found.
    EXPECT_EQ(seen.climbs, QList<QVariantMap>({ { { kQXChangeTypeStateInfoKey, kQXImageLayerEnableStateDidChange },
                                                  { kQXImageLayerEnableStateDidChange, false } } }));
    EXPECT_FALSE(engine([](ravx::BaseLayer& l) { return l.isEnabled(); }));
    EXPECT_EQ(run([&] { layer->setEnabled(true); }).steps, QStringList({ "Layer 2: Enabled" }));
    EXPECT_TRUE(engine([](ravx::BaseLayer& l) { return l.isEnabled(); }));
    EXPECT_TRUE(run([&] { layer->setEnabled(true); }).notifications.isEmpty()) << "no change, nothing";

    // Active: no history, climb unless skipped, the notification in both cases.
    seen = run([&] { layer->setActive(false, true); });
    // The second argument suppresses the climb only.
    EXPECT_TRUE(seen.steps.isEmpty());
    EXPECT_TRUE(seen.climbs.isEmpty());
    EXPECT_EQ(seen.notifications, QStringList({ kQXImageLayerEnableStateDidChange }));
    // The layer itself is still enabled here, so the engine's flag depends on both enabled and
    // active.
    EXPECT_FALSE(engine([](ravx::BaseLayer& l) { return l.isEnabled(); })) << "inactive layers take no part";
    seen = run([&] { layer->setActive(true); });
    EXPECT_EQ(seen.climbs.size(), 1);
    EXPECT_TRUE(engine([](ravx::BaseLayer& l) { return l.isEnabled(); }));

    struct AmountCase {
        double value;
        const char* amountInfo;
        const char* effectsInfo;
    };
    // 0.29 * 100 lies just below 29 in double precision, so cutting it off gives 28, while
    // rounding gives 29. Likewise 12.5 is cut to 12 but rounded to 13.
    const AmountCase cases[] = {
        { 0.29, "+28", "+29" }, // truncated against rounded after narrowing to float
        { 0.0, "0", "0" },
        { -0.3, "-30", "-30" },
        { 0.125, "+12", "+13" }, // halves away from zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        seen = run([&] { layer->setAmount(c.value); });
        if (c.value != 0.0 || layer->amount() != 0.0) {
            EXPECT_EQ(seen.steps, QStringList({ QStringLiteral("Layer 2: Opacity|") + c.amountInfo }));
            EXPECT_EQ(seen.notifications, QStringList({ kQXImageLayerAmountDidChange }));
            EXPECT_EQ(seen.climbs, QList<QVariantMap>({ { { kQXChangeTypeStateInfoKey, kQXImageLayerAmountDidChange },
                                                          { kQXImageLayerAmountDidChange, c.value } } }));
            EXPECT_FLOAT_EQ(engine([](ravx::BaseLayer& l) { return l.opacity(); }), float(c.value));
        }
        seen = run([&] { layer->setEffectsAmount(c.value); });
        EXPECT_EQ(seen.steps, QStringList({ QStringLiteral("Layer 2: Filters Amount|") + c.effectsInfo }));
        EXPECT_EQ(seen.notifications, QStringList({ kQXImageLayerEffectsAmountDidChange }));
        // Unlike the opacity climb, this one carries an additional sync flag.
        EXPECT_EQ(seen.climbs, QList<QVariantMap>({ { { kQXChangeTypeStateInfoKey, kQXImageLayerEffectsAmountDidChange },
                                                      { kQXImageLayerEffectsAmountDidChange, c.value },
                                                      { kQXProcessingSyncNotifyKey, true } } }));
        EXPECT_FLOAT_EQ(engine([](ravx::BaseLayer& l) { return l.getEffectAmount(); }), float(c.value));
    }

    // The preset association survives amount changes.
    layer->setPresetUUID(QStringLiteral("P"));
    layer->setAmount(0.7);
    layer->setEffectsAmount(0.7);
    EXPECT_EQ(layer->presetUUID(), QStringLiteral("P"));

    // A dodge-and-burn overlay names its amount so.
    layer->setIdentifier(QXIPLayer::kQXDodgeBurnOverlayLayerIdentifier);
    EXPECT_EQ(run([&] { layer->setAmount(0.5); }).steps, QStringList({ "Layer 2: Amount|+50" }));

    // Not a number, or infinite, never reaches the engine.
    for (const double bad : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        seen = run([&] {
            // Both setters run in one go, so a step or notification from either would fail the
            // checks below.
            layer->setAmount(bad);
            layer->setEffectsAmount(bad);
        });
        EXPECT_TRUE(seen.steps.isEmpty());
        EXPECT_TRUE(seen.notifications.isEmpty());
    }
    // Still the value from the overlay check above, so the refused numbers did not reach the model
    // either.
    EXPECT_DOUBLE_EQ(layer->amount(), 0.5);
}

TEST_F(QXIPLayerSettersTest, BlendMode)
{
    // Made directly and kept, because the checks below depend on whether the very same object is
    // set again.
    const auto multiply = std::make_shared<QXBlendMode>(QStringLiteral("Multiply"), QStringLiteral("Multiply"));
    auto seen = run([&] { layer->setBlendMode(multiply); });
    EXPECT_EQ(seen.steps, QStringList({ "Layer 2: Blend|Multiply" }));
    // Non-"Normal" turns the modified flag on first, which posts too.
    EXPECT_EQ(seen.notifications, QStringList({ kQXImageLayerBlendModeDidChange, kQXImageLayerBlendModeDidChange }));
    // Both notifications have the same name. The last one belongs to the mode change itself and
    // carries the new mode.
    EXPECT_EQ(last.last().userInfo.value(kBlend).value<std::shared_ptr<QXBlendMode>>(), multiply);
    // QVariant hands back a pointer only under the type it was stored with, so this has to ask for
    // the protocol pointer and not for the layer class.
    EXPECT_EQ(last.last().userInfo.value(QXIPLayer::kQXAdjustmentLayerUserInfoKey).value<std::shared_ptr<QXLayerProtocol>>(),
              layer);
    ASSERT_EQ(seen.climbs.size(), 2);
    EXPECT_EQ(seen.climbs.last().value(kQXChangeTypeStateInfoKey), kQXImageLayerBlendModeDidChange);
    EXPECT_EQ(seen.climbs.last().value(kQXImageLayerBlendModeDidChange).value<std::shared_ptr<QXBlendMode>>(), multiply);
    EXPECT_TRUE(layer->blendModeModified());
    EXPECT_EQ(engine([](ravx::BaseLayer& l) { return int(l.blendMode()); }), int(ravx::BlendModeMultiply));

    EXPECT_TRUE(run([&] { layer->setBlendMode(multiply); }).steps.isEmpty()) << "same object, already modified";
    // The same object while not marked modified runs fully again.
    layer->setBlendModeModified(false);
    seen = run([&] { layer->setBlendMode(multiply); });
    EXPECT_EQ(seen.steps, QStringList({ "Layer 2: Blend|Multiply" }));
    // Another object of the same identifier always runs.
    EXPECT_EQ(run([&] { layer->setBlendMode(std::make_shared<QXBlendMode>(QStringLiteral("Multiply"), QString())); })
                  .steps.size(),
              1);

    // An identifier the engine does not know is kept but leaves the engine's mode alone.
    run([&] { layer->setBlendMode(std::make_shared<QXBlendMode>(QStringLiteral("Dissolve"), QStringLiteral("D"))); });
    EXPECT_EQ(layer->blendMode()->identifier(), QStringLiteral("Dissolve"));
    // Still Multiply from the earlier calls: model and engine may differ after an unknown
    // identifier.
    EXPECT_EQ(engine([](ravx::BaseLayer& l) { return int(l.blendMode()); }), int(ravx::BlendModeMultiply));

    seen = run([&] { layer->setBlendModeModified(false); });
    // Clearing the flag posts the blend notification but is no step for the history.
    EXPECT_TRUE(seen.steps.isEmpty());
    EXPECT_EQ(seen.notifications, QStringList({ kQXImageLayerBlendModeDidChange }));
}

TEST_F(QXIPLayerSettersTest, NameHiddenPresetAndState)
{
    auto seen = run([&] { layer->setName(QStringLiteral("Portrait")); });
    EXPECT_EQ(seen.steps, QStringList({ "Layer 2: Rename|Portrait" }));
    EXPECT_EQ(seen.notifications, QStringList({ QXIPLayer::kQXLayerDidChangeNameNotification }));
    EXPECT_TRUE(seen.climbs.isEmpty()) << "a rename does not climb";
    EXPECT_TRUE(run([&] { layer->setName(QStringLiteral("Portrait")); }).steps.isEmpty()) << "the same text";
    // The prefix is given without a trailing space; the setter puts one between it and the old
    // name.
    layer->updateNameWithPrefix(QStringLiteral("Copy of"));
    EXPECT_EQ(layer->name(), QStringLiteral("Copy of Portrait"));

    const auto filter = namedLayer(QStringLiteral("Tone"));
    layer->addLayer(filter);
    // An empty operation that is waited for drains the queue, so adding the filter is finished
    // before the recording starts.
    parent->queue.addOperationAndWait([] {});
    seen = run([&] { filter->setHidden(true); });
    EXPECT_EQ(seen.steps, QStringList({ "Tone: Deleted" }));
    EXPECT_EQ(seen.notifications, QStringList({ kQXLayerDidChangeSublayersNotification }));
    EXPECT_EQ(last.first().sender, layer.get()) << "posted with the parent as object";
    EXPECT_TRUE(layer->visibleLayers().isEmpty());
    EXPECT_EQ(layer->layers().size(), 1) << "a hidden filter stays in the tree";
    EXPECT_EQ(parent->engineLayers(), parent->modelLayers()) << "and in the engine list";
    // Starts as the opposite of the expected result, so a read that never ran would fail the
    // check.
    bool filterRenders = true;
    parent->queue.addOperationAndWait([&] { filterRenders = filter->cppLayer()->isEnabled(); });
    EXPECT_FALSE(filterRenders) << "but draws nothing";
    // Showing the filter again is recorded as an added filter, the counterpart of "Deleted" above.
    EXPECT_EQ(run([&] { filter->setHidden(false); }).steps, QStringList({ "Tone: Added Filter" }));
    parent->queue.addOperationAndWait([&] { filterRenders = filter->cppLayer()->isEnabled(); });
    EXPECT_TRUE(filterRenders);

    // Of the five calls only two change anything: none to A posts the set notification, and A to
    // none posts the reset. Clearing an empty preset or repeating A is silent.
    seen = run([&] {
        layer->setPresetUUID(QString());
        layer->setPresetUUID(QStringLiteral("A"));
        layer->setPresetUUID(QStringLiteral("A"));
        layer->setPresetUUID(QString());
        layer->setPresetUUID(QString());
    });
    EXPECT_EQ(seen.notifications, QStringList({ QXIPLayer::kQXLayerPresetDidSet, QXIPLayer::kQXLayerPresetDidReset }));

    const auto state = std::make_shared<FakeState>();
    layer->setState(state);
    layer->setState(std::make_shared<FakeState>()); // same identifier: kept
    EXPECT_EQ(layer->state(), state);
    // Applied once by the first call. The second object has the same identifier and was ignored,
    // so it replaced nothing.
    EXPECT_EQ(state->applied, 1);
    layer->setEnabled(false);
    EXPECT_EQ(layer->cachedState(), nullptr) << "every change drops the snapshot";
    filter->setState(state);
    layer->setState(state);
    // Called on the nested filter, it must also clear the snapshot of the layer above.
    filter->resetStateAscending();
    EXPECT_EQ(filter->cachedState(), nullptr);
    EXPECT_EQ(layer->cachedState(), nullptr);
}

TEST_F(QXIPLayerSettersTest, WorkspaceReplacesFiltersOnce)
{
    const auto workspace = QXWorkspace::workspaceWithName(QStringLiteral("Portrait"),
                                                          { namedLayer(QStringLiteral("A")), namedLayer(QStringLiteral("B")) });
    auto seen = run([&] { layer->setWorkspace(workspace); });
    // Only the first step is fixed, so replacing the filters may record more after it.
    EXPECT_EQ(seen.steps.first(), QStringLiteral("Workspace Portrait: Selected"));
    EXPECT_EQ(layer->layers().size(), 2);
    EXPECT_EQ(layer->workspace(), workspace);
    // Counted by name, since exchanging the filters can post other notifications of its own.
    EXPECT_EQ(seen.notifications.count(QXLayerProtocol::kQXLayerWorkspaceDidChangeNotification), 1);
    EXPECT_EQ(parent->engineLayers(), parent->modelLayers());

    // The same identifier again changes nothing; a structural change detaches it.
    const auto again = QXWorkspace::workspaceWithName(QStringLiteral("Other"), {});
    // This workspace has another name and no filters, so applying it by mistake would record
    // steps.
    again->setIdentifier(workspace->identifier());
    EXPECT_TRUE(run([&] { layer->setWorkspace(again); }).steps.isEmpty());
    layer->removeLastLayer();
    EXPECT_EQ(layer->workspace(), nullptr);
}

TEST_F(QXIPLayerSettersTest, FullNamePredicatesAndSky)
{
    EXPECT_FALSE(layer->fullName());
    EXPECT_FALSE(layer->hasSky());
    const auto develop = namedLayer(QStringLiteral("Develop"), QXIPLayer::kQXDevelopLayerIdentifier);
    const auto inner = namedLayer(QStringLiteral("Inner"));
    layer->addLayer(develop);
    develop->addLayer(inner);
    // The check looks at the layers above: inner is inside the develop layer, whereas the outer
    // layer only contains it and does not count.
    EXPECT_TRUE(inner->isDevelopLayerOrDescendant());
    EXPECT_FALSE(layer->isDevelopLayerOrDescendant());
    EXPECT_TRUE(develop->isDevelopLayer());
    // A bare layer with no identifier set and no parent must also be able to answer.
    EXPECT_FALSE(QXIPLayer().isDodgeBurnLayer());
}
