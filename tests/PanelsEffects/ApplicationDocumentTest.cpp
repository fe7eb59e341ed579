/*
 * Drives a QXFilterModel through a real QXDocument that has taken over the processor and history
 * of a TestDocument. The test first checks that the panels' adapter hands out the document's own
 * objects. It then moves the app state from mode 2 to mode 4 and back, repeating the same filter
 * actions. They must change the filter in mode 2 and leave it alone in mode 4.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/QXCoreInjectorService.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

// The panels over the application's own document and command layer: its processor, history
// and app state, and its rules before every filter action.
TEST(ApplicationDocumentTest, FilterActionsRunThroughTheDocumentsCommands)
{
    // The locator and the command classes are set up before the document exists, so creating it
    // and running its commands can already rely on both.
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    qxcommands::registerCommandClasses();
    TestDocument fixture; // a processor with a picture and a history
    const auto document = QXDocument::create();
    document->setHistoryManager(fixture.history);
    document->setImageProcessor(fixture.processor);
    ASSERT_TRUE(document->reaction());
    QXEffectPanelsMainModel* panels = QXEffectPanelsMainModel::fromObject(document.get());
    ASSERT_TRUE(panels);
    EXPECT_EQ(QXEffectPanelsMainModel::fromObject(document.get()), panels) << "one adapter per document";
    EXPECT_EQ(panels->imageProcessor(), fixture.processor);
    EXPECT_EQ(panels->historyManager(), document->historyManager());
    EXPECT_EQ(panels->appState(), document->appState());
    EXPECT_EQ(panels->reaction(), document->reaction());

    const auto filter = fixture.addFilter(QStringLiteral("LightAdjustmentLayer"));
    QXFilterModel model;
    model.setMainModel(document.get());
    model.setLayer(filter);
    const auto state = document->appState();
    state->transitStartWithRelease(2);
    ASSERT_EQ(state->currentMode(), 2u);

    model.switchEnable();
    EXPECT_FALSE(filter->isEnabled()) << "allowed in the hand mode";
    model.switchEnable();
    EXPECT_TRUE(filter->isEnabled());

    // Gives the filter a change to lose. Without it, the later checks could not tell a refused
    // reset from a completed one.
    effectOf(filter, QStringLiteral("RAVXExposureEffect"))->parameters().first()->setValue(0.5);
    ASSERT_TRUE(filter->hasChanges());
    // A tool mode disables the filter commands: both are consumed without effect.
    state->transitStartWithRelease(4);
    ASSERT_EQ(state->currentMode(), 4u);
    model.switchEnable();
    EXPECT_TRUE(filter->isEnabled());
    model.resetFilter();
    EXPECT_TRUE(filter->hasChanges());
    // Polls instead of reading once, because the flag may come back after resetFilter() has
    // returned.
    EXPECT_TRUE(waitFor([&] { return fixture.processor->notify(); }))
        << "a refused reset gives the notifications back";

    // Back in mode 2 the same call must now succeed, which shows that the mode alone caused the
    // refusal.
    state->transitStartWithRelease(2);
    model.resetFilter();
    EXPECT_FALSE(filter->hasChanges()) << "the document's handler reset the filter";
    EXPECT_TRUE(waitFor([&] { return fixture.processor->notify(); }));
    document->close();
}
