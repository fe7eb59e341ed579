/*
 * Exercises the photo filter, skin softener and sky enhancer panels and the black and white header
 * by clicking their buttons or calling their methods, then reading parameters, modes and control
 * states. The skin softener tests also need a full document, because a pick travels from a pipette
 * button through the document's app state and pipette settings to the effect's parameter. The sky
 * tests deal with an answer that arrives later from the processing queue, so they control when the
 * queue runs and which layer the panel shows.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Special/BlackWhite/QXBWHeaderViewController.h"
#include "Classes/Panels/Special/Filters/QXPhotoFilterViewController.h"
#include "Classes/Panels/Special/Filters/QXSkinSoftenerEffectViewController.h"
#include "Classes/Panels/Special/Filters/QXSkyEnhancerEffectViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/QXCoreInjectorService.h"
#include "tests/common/TestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace effectpanelstest;

TEST(PhotoFilterPanelTest, TheSwitchShowsAnyPositiveValueAndWritesTenOrZero)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("PhotoFilterAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXPhotoFilterEffect"));
    QXPhotoFilterViewController panel;
    panel.setViewModel(bindEffect(doc, filter, effect).viewModel);
    panel.loadViewIfNeeded();
    const auto luminosity = effect->parameterWithIdentifier(QXPhotoFilterViewController::kPreserveLuminosity);
    ASSERT_TRUE(luminosity);
    for (const double value : { 0.0, 0.5, 3.0 }) {
        // Written straight to the parameter, past the button, so the button has to follow changes
        // made elsewhere. It must do so at once, as nothing is settled before the check.
        luminosity->setValue(value);
        EXPECT_EQ(panel.preserveLuminocityButton()->pushed(), value > 0) << value;
    }
    // The loop ended at 3, so the button is on and this click writes 0. The next one writes 10 and
    // does not bring back the 3.
    panel.preserveLuminocityButton()->click();
    EXPECT_DOUBLE_EQ(luminosity->value(), 0);
    panel.preserveLuminocityButton()->click();
    EXPECT_DOUBLE_EQ(luminosity->value(), 10);
    EXPECT_TRUE(panel.paramViewControllerForIdentifier(QStringLiteral("Amount")));
}

namespace {
class SkinSoftenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
        document = QXDocument::create();
        // The document shares the fixture's history and processor, so that settling the fixture
        // also covers edits made through the document.
        document->setHistoryManager(fixture.history);
        document->setImageProcessor(fixture.processor);
        // Mode 2 is where a finished pick is expected to return.
        document->appState()->transitStartWithRelease(2);
        filter = fixture.addFilter(QStringLiteral("SkinSoftenerAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXSkinSoftenerEffect"));
        binding = bindEffect(fixture, filter, effect);
        // Set before the panel receives the view model, so that a pipette click can reach this
        // document's app state. It is a raw pointer; document is declared ahead of binding and
        // panel and therefore outlives both.
        binding.viewModel->setMainModel(document.get());
        panel.setViewModel(binding.viewModel);
        panel.loadViewIfNeeded();
    }
    void TearDown() override { document->close(); }
    // Goes through a whole pick: the click enters mode 1006, the hot spot supplies the point, and
    // settling lets the edit finish. A failed ASSERT here leaves only this helper, and the calling
    // test runs on.
    void pick(int tag, QPointF point)
    {
        QXAbstractButton* button = panel.pipettes()[tag];
        button->click();
        ASSERT_EQ(document->appState()->currentMode(), 1006u);
        document->appState()->pipetSettings()->setHotSpot(point);
        fixture.settle();
    }
    // Counts list entries, not picks. Each pick takes two, its kind and then its colour, so 2
    // means one sample.
    qsizetype samples() const
    {
        const auto data = effect->parameterWithIdentifier(QXSkinSoftenerEffectViewController::kAdditionalColors)->optionalData();
        return data ? data->toList().size() : 0;
    }
    TestDocument fixture;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    EffectBinding binding;
    QXSkinSoftenerEffectViewController panel;
};
} // namespace

TEST_F(SkinSoftenerTest, TheMainPipetteResetsTheSamplesAndTheOthersAddOne)
{
    pick(0, QPointF(10, 10));
    EXPECT_EQ(samples(), 2);
    EXPECT_EQ(document->appState()->currentMode(), 2u) << "one pick ends the mode";
    pick(2, QPointF(20, 12));
    pick(2, QPointF(30, 14));
    // One sample from the main pipette and two more from pipette 2 make three, at two entries
    // each.
    EXPECT_EQ(samples(), 6);
    const QVariantList list = effect->parameterWithIdentifier(QXSkinSoftenerEffectViewController::kAdditionalColors)
                                  ->optionalData()->toList();
    // Kinds stand at even indexes and colours at odd ones: 4 is the kind of the third sample and 5
    // its colour, whose X is that of the pick at (30, 14).
    EXPECT_EQ(list[0].toString(), QXSkinSoftenerEffectViewController::kIncludedColor);
    EXPECT_EQ(list[4].toString(), QXSkinSoftenerEffectViewController::kExcludedColor);
    EXPECT_DOUBLE_EQ(list[5].toMap().value(QStringLiteral("X")).toDouble(), 30);
    pick(0, QPointF(5, 5));
    EXPECT_EQ(samples(), 2);
}

TEST_F(SkinSoftenerTest, APickOutsideTheCanvasKeepsTheModeAndTheBrushClearsTheSettings)
{
    panel.pipettes()[1]->click();
    ASSERT_EQ(document->appState()->currentMode(), 1006u);
    // An x of -1 lies left of the canvas. Nothing is stored, and the pipette stays pushed so that
    // the user can try again.
    document->appState()->pipetSettings()->setHotSpot(QPointF(-1, 10));
    EXPECT_EQ(samples(), 0);
    EXPECT_EQ(document->appState()->currentMode(), 1006u);
    EXPECT_TRUE(panel.pipettes()[1]->pushed());
    // The mode is changed from outside the panel here, and the panel must still release its
    // pipettes.
    document->appState()->transitStartWithRelease(1);
    EXPECT_FALSE(document->appState()->currentModeFilterSettings());
    for (QXAbstractButton* button : panel.pipettes())
        EXPECT_FALSE(button->pushed());
}

TEST(SkyEnhancerPanelTest, AnAnswerForAnotherLayerIsDropped)
{
    TestDocument doc;
    const auto first = doc.addFilter(QStringLiteral("SkyEnhancerAdjustmentLayer"));
    const auto second = doc.addFilter(QStringLiteral("SkyEnhancerAdjustmentLayer"));
    QXSkyEnhancerEffectViewController panel;
    panel.setViewModel(bindEffect(doc, first, effectOf(first, QStringLiteral("RAVXSkyEnhancerEffect"))).viewModel);
    panel.loadViewIfNeeded();
    ASSERT_TRUE(panel.amountSlider());
    doc.settle();
    panel.setViewModel(bindEffect(doc, second, effectOf(second, QStringLiteral("RAVXSkyEnhancerEffect"))).viewModel);
    // The current layer's answer turns the slider off first. The old layer then answers the
    // opposite, so accepting it by mistake would show as an enabled slider.
    panel.skyAnswer(second, false);
    EXPECT_FALSE(panel.amountSlider()->isEnabled());
    panel.skyAnswer(first, true);
    EXPECT_FALSE(panel.amountSlider()->isEnabled()) << "the old layer's answer is ignored";
    panel.skyAnswer(second, true);
    EXPECT_TRUE(panel.amountSlider()->isEnabled());
}

// The question waits on the processor's queue behind its work: the answer is the layer's own,
// and a question cancelled with that work answers nothing, so the slider keeps the last answer.
TEST(SkyEnhancerPanelTest, TheAnswerIsTheLayersAndACancelledQuestionAnswersNothing)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("SkyEnhancerAdjustmentLayer"));
    QXSkyEnhancerEffectViewController panel;
    panel.setViewModel(bindEffect(doc, filter, effectOf(filter, QStringLiteral("RAVXSkyEnhancerEffect"))).viewModel);
    panel.loadViewIfNeeded();
    ASSERT_TRUE(panel.amountSlider());
    QXOperationQueue& queue = doc.processor->imageProcessingQueue();
    // The order matters: the document settles, the queue finishes the question, and then the event
    // loop gets 50 ms to bring the answer back to the panel.
    const auto answered = [&] {
        doc.settle();
        queue.waitUntilAllOperationsAreFinished();
        testsupport::spinEventLoop(50);
    };
    answered();
    EXPECT_EQ(panel.amountSlider()->isEnabled(), filter->hasSky());

    // Gives the panel a known last answer. If the layer itself has no sky, an answer that slipped
    // through after the cancel would turn the slider off.
    panel.skyAnswer(filter, true);
    std::atomic<bool> released = false;
    // Keeps the queue busy so that the question cannot start before it is cancelled. The flag is
    // atomic because this test's thread sets it while the operation reads it.
    queue.addOperation([&released] {
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    panel.updateUI();
    // The two operations are the blocking one and the question behind it. Cancelling before the
    // question is queued would leave nothing to cancel.
    ASSERT_TRUE(testsupport::waitUntil([&] { return queue.operationCount() >= 2; })) << "the question waits behind the work";
    doc.processor->cancelProcessingQueue();
    // Released only after the cancel; the other way round the question could run and answer.
    released = true;
    answered();
    EXPECT_TRUE(panel.amountSlider()->isEnabled());
}

TEST(BWHeaderTest, AdvancedTogglesTheHeightAndTheSameEffectRebuildsNothing)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("BlackWhiteAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXBWChannelsEffect"));
    ASSERT_TRUE(effect);
    QXBWHeaderViewController header;
    header.loadViewIfNeeded();
    header.setEffect(effect);
    auto* tabs = header.tabGroupsViewController();
    // The same effect again must keep the controller object, so the pointer taken above still
    // matches.
    header.setEffect(effect);
    EXPECT_EQ(header.tabGroupsViewController(), tabs);
    EXPECT_EQ(header.height(), 202);
    // The first call shrinks the header from 202 to 45 and the second restores the full height.
    header.onAdvanced();
    EXPECT_EQ(header.height(), 45);
    header.onAdvanced();
    EXPECT_EQ(header.height(), 202) << "no delegate: the header still sizes itself";
}
