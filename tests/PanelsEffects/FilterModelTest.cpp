/*
 * Drives a QXFilterModel bound to a real layer of a test document and checks both directions of
 * its work. Changes to the layer, its mask or the edited layer must reach the observers as the
 * right messages, and user actions such as switching, duplicating, resetting and removing must
 * change the document, with history steps and command marks checked for some of them. The fixture
 * binds the model to the first of two filters and empties the recorder, so a test sees only the
 * messages it causes itself. The last tests cover two neighbours that depend on the same
 * notifications, the tool buttons and the active filter model.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Effects/FilterModel/QXAdjustViewModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

// Records the messages a filter model sends.
struct Recorder : QXFilterModelCommonObserving, QXFilterModelHeaderObserving {
    void handleChangesWith(QXAbstractModel*) override { calls << "changes"; }
    void filterModelUpdateBorder(QXFilterModel*) override { calls << "border"; }
    void filterModelDidChangeEffect(QXFilterModel*) override { calls << "effect"; }
    void filterModelDidChangeEnableState(QXFilterModel*) override { calls << "enable"; }
    void filterModelNeedsUpdateMaskVisibility(QXFilterModel*) override { calls << "maskVisibility"; }
    void filterModelMaskNeedsUpdate(QXFilterModel*) override { calls << "maskNow"; }
    void filterModelMaskNeedsScheduleUpdate(QXFilterModel*) override { calls << "maskLater"; }
    void filterModelNameDidChange(QXFilterModel*) override { calls << "name"; }
    QStringList calls;
};

// The document is the first member, so it is destroyed last and outlives the filters, the model
// and the recorder.
class FilterModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        light = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
        hsl = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
        model = std::make_shared<QXFilterModel>();
        // The recorder is attached before the model is bound, so binding may already send
        // messages. They are cleared at the end of SetUp, because several tests compare the whole
        // list of calls.
        model->addObserver(&recorder);
        model->setMainModel(&doc);
        model->setLayer(light);
        recorder.calls.clear();
    }
    // Gives the action name recorded for the current history level, or an empty string when that
    // level has none.
    QString lastStep() const { return doc.history->actionNameOfLevel(doc.level()).value_or(QString()); }

    TestDocument doc;
    std::shared_ptr<QXIPLayer> light, hsl;
    std::shared_ptr<QXFilterModel> model;
    Recorder recorder;
};

} // namespace

TEST_F(FilterModelTest, AnUnboundModelObservesNothing)
{
    // This model never gets a document or a layer. The rename below therefore concerns a filter
    // that exists but is not its own, and no message may arrive.
    QXFilterModel unbound;
    Recorder r;
    unbound.addObserver(&r);
    EXPECT_FALSE(unbound.layerExists());
    EXPECT_FALSE(unbound.layerEnabled());
    light->setName(QStringLiteral("Renamed"));
    EXPECT_TRUE(r.calls.isEmpty());
}

TEST_F(FilterModelTest, ForwardsTheLayerAndMaskNotifications)
{
    // Here and for the effect change only the presence of one message is checked, so additional
    // messages are allowed. The mask and selection checks below compare the complete list and so
    // fix the order too.
    light->setName(QStringLiteral("Bright"));
    EXPECT_TRUE(recorder.calls.contains("name"));
    recorder.calls.clear();
    effectOf(light, "RAVXExposureEffect")->parameters().first()->setValue(0.5);
    EXPECT_TRUE(recorder.calls.contains("effect"));
    recorder.calls.clear();

    auto& center = QXNotificationCenter::defaultCenter();
    // The notification is posted by hand with the filter's own mask as sender, so no stroke has to
    // be painted. With the painting-started flag the mask is to be updated at once; without it,
    // the second post, the update is only scheduled. The visibility message follows in both cases.
    center.post(kQXLayerMaskDidChangeNotification, light->mask().get(),
        { { QXLayerMask::kQXLayerMaskPaintingStarted, true } });
    EXPECT_EQ(recorder.calls, QStringList({ "maskNow", "maskVisibility" }));
    recorder.calls.clear();
    center.post(kQXLayerMaskDidChangeNotification, light->mask().get());
    EXPECT_EQ(recorder.calls, QStringList({ "maskLater", "maskVisibility" }));
    recorder.calls.clear();

    // Choosing the edited layer on the processor is enough to select this filter; the model itself
    // is not called.
    doc.processor->setEditedLayer(light);
    EXPECT_EQ(recorder.calls, QStringList({ "maskVisibility", "border", "changes" }));
    EXPECT_TRUE(model->isSelected());
    EXPECT_TRUE(model->isControlActivated());
}

TEST_F(FilterModelTest, EnableSwitchRecordsItsStepAndAsksTheRulesFirst)
{
    model->switchEnable();
    doc.settle();
    EXPECT_FALSE(light->isEnabled());
    EXPECT_EQ(lastStep(), QStringLiteral("%1: Disabled").arg(light->name()));
    // 148 is the mark the switch reports to the command rules. The refusal further down is keyed
    // to the same number.
    EXPECT_EQ(doc.commands->marks.last(), 148);
    EXPECT_TRUE(recorder.calls.contains("enable"));
    model->switchEnable();
    doc.settle();
    EXPECT_TRUE(light->isEnabled());
    EXPECT_EQ(lastStep(), QStringLiteral("%1: Enabled").arg(light->name()));

    // A mode whose rules refuse the mark leaves the filter as it is.
    doc.commands->refuse = [](qint64 mark) { return mark == 148; };
    // An unchanged level proves that a refused switch leaves no history step, not even an empty
    // one.
    const quint64 level = doc.level();
    model->switchEnable();
    doc.settle();
    EXPECT_TRUE(light->isEnabled());
    EXPECT_EQ(doc.level(), level);
}

TEST_F(FilterModelTest, DuplicateIsOneStepAndPlacesTheCopyRightAfterTheSource)
{
    // A value set by the test lets the later comparison tell a true copy from a new filter of the
    // same type.
    effectOf(light, "RAVXExposureEffect")->parameters().first()->setValue(0.75);
    doc.settle();
    const auto parent = doc.activeLayer();
    const qsizetype sourceIndex = parent->layers().indexOf(light);
    const qsizetype count = parent->layers().size();
    // Read after the value change has settled, so that change is not counted as part of the
    // duplication.
    const quint64 level = doc.level();
    model->duplicateFilter();
    doc.settle();
    ASSERT_EQ(parent->layers().size(), count + 1);
    const auto copy = parent->layers()[sourceIndex + 1];
    EXPECT_NE(copy, light);
    EXPECT_EQ(copy->identifier(), light->identifier());
    EXPECT_EQ(effectOf(copy, "RAVXExposureEffect")->parameters().first()->value(), 0.75);
    EXPECT_EQ(doc.level(), level + 1) << "one undo step for the user's action";
    EXPECT_EQ(lastStep(), QStringLiteral("%1: Duplicated").arg(light->name()));

    doc.history->undo();
    doc.settle();
    // The active layer is fetched again, so the check does not rely on parent still being the
    // active layer after the undo.
    EXPECT_EQ(doc.activeLayer()->layers().size(), count) << "one undo takes the copy away";
}

TEST_F(FilterModelTest, ResetWaitsForPendingDodgeAndBurnWork)
{
    effectOf(light, "RAVXExposureEffect")->parameters().first()->setValue(0.5);
    doc.settle();
    int refreshes = 0;
    // Counts the processor's state changes, which show whether the refresh has really taken place.
    QXNotificationObserver state(QXRavxProcessor::kQXImageProcessorStateDidChange, doc.processor.get(),
        [&](const QXNotification&) { ++refreshes; });
    // Entering the group by hand stands for a stroke still being processed. The group is shared by
    // the whole process, so the leave() below must balance this call; the checks in between use
    // EXPECT, which does not end the test early.
    QXDodgeBurnDispatchGroup::shared().enter();
    model->resetFilter();
    EXPECT_EQ(doc.commands->marks.last(), 150);
    // The reset has two parts: the filter's values are cleared immediately, and only the
    // processor's refresh waits for the group.
    EXPECT_FALSE(light->hasChanges()) << "the document reset the filter";
    QCoreApplication::processEvents();
    // The condition is never true, so this uses up the whole timeout and gives a premature refresh
    // the chance to show itself.
    waitFor([] { return false; }, 150);
    EXPECT_FALSE(doc.processor->notify()) << "still waiting for the strokes";
    EXPECT_EQ(refreshes, 0);
    // Leaving the group releases the waiting refresh. It need not run inside this call, so the
    // test waits for it, and notify() is true again afterwards.
    QXDodgeBurnDispatchGroup::shared().leave();
    EXPECT_TRUE(waitFor([&] { return refreshes > 0; }));
    EXPECT_TRUE(doc.processor->notify());
}

TEST_F(FilterModelTest, RemovingTheFilterBeingPaintedGoesBackToTheHand)
{
    // The filter is made the edited one and the mode set to 1 before the removal. Afterwards both
    // must be undone: no edited layer remains and the mode is 2.
    doc.processor->setEditedLayer(light);
    doc.state->transitStartWithRelease(1);
    ASSERT_EQ(doc.state->currentMode(), 1u);
    const qsizetype count = doc.activeLayer()->layers().size();
    model->removeFilter();
    doc.settle();
    EXPECT_EQ(doc.activeLayer()->layers().size(), count - 1);
    EXPECT_FALSE(doc.processor->editedLayer());
    EXPECT_EQ(doc.state->currentMode(), 2u);
}

TEST_F(FilterModelTest, LeavingAMaskModeClearsTheEditedFilter)
{
    doc.processor->setEditedLayer(light);
    // Moving from one mask mode to another keeps the edited filter. Only the step to mode 2 clears
    // it, and the model then reports a border change.
    doc.state->transitStartWithRelease(9);
    EXPECT_EQ(doc.processor->editedLayer(), light) << "still in a mask mode";
    recorder.calls.clear();
    doc.state->transitStartWithRelease(2);
    EXPECT_FALSE(doc.processor->editedLayer());
    EXPECT_TRUE(recorder.calls.contains("border"));
}

TEST_F(FilterModelTest, ToolButtonsShowOverAnEnabledFilter)
{
    QXAdjustViewModel tools;
    tools.setModel(model);
    // The mouse stays over the filter for the rest of the test, so later changes in visibility
    // come from the filter's state alone.
    tools.setMouseOver(true);
    EXPECT_FALSE(tools.removeButtonHidden());
    EXPECT_TRUE(tools.resetButtonHidden()) << "nothing to reset yet";
    effectOf(light, "RAVXExposureEffect")->parameters().first()->setValue(0.5);
    EXPECT_FALSE(tools.resetButtonHidden()) << "the effect change shows Reset";
    // The changed value is still there, so Reset would otherwise remain visible; disabling the
    // filter hides both buttons regardless.
    light->setEnabled(false);
    EXPECT_TRUE(tools.removeButtonHidden());
    EXPECT_TRUE(tools.resetButtonHidden());
}

TEST_F(FilterModelTest, ActiveFilterModelFollowsItsEffect)
{
    struct : QXActiveFilterModelProtocol {
        void topBottomEffectDidChange(QXActiveFilterModel*) override { ++effects; }
        void topBottomParamDidChange(QXActiveFilterModel*) override { ++params; }
        int effects = 0, params = 0;
    } observer;
    QXActiveFilterModel& active = doc.state->activeFilterModel();
    active.addObserver(&observer);
    const auto effect = effectOf(hsl, "RAVXHSLEffect");
    active.setTopBottomEffect(effect);
    // Setting the same effect again must not notify, which is why the count stays at 1 after two
    // calls.
    active.setTopBottomEffect(effect);
    EXPECT_EQ(observer.effects, 1);
    effect->parameterWithIdentifier("RedHue")->setValue(10);
    EXPECT_EQ(observer.params, 1);
    // Clearing the effect also ends the observation of its parameters: the change to 20 below
    // leaves the count at 1.
    active.setTopBottomEffect(nullptr);
    effect->parameterWithIdentifier("RedHue")->setValue(20);
    EXPECT_EQ(observer.params, 1);
    EXPECT_FALSE(active.topBottomEffect());
    // The active filter model belongs to the document's state and outlives this local observer, so
    // it has to be detached before the function returns.
    active.removeObserver(&observer);
}
