/*
 * Runs document commands through the reaction, the document and the menu helpers, and checks their
 * effect on modes, layers, history and menu rows. A typical test enters a mode, sends a mark, and
 * then compares the processor or app state, or the number of logged notifications. Results that
 * arrive later are awaited through the event loop, because reading them straight after the call
 * could miss them. The boolean from the reaction says that the command was consumed, not that it
 * changed something.
 */
#include "CommandsTestSupport.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Commands/QXDocumentMenuItems.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "TestSupport.h"

#include <QAction>

using commandstest::CommandsTest;
using qxcommands::objectForLayer;

TEST_F(CommandsTest, EnterAndEscInBrushApplyTheBrush)
{
    // Both keys have to end the layer edit in the same way. A new layer is made the edited one on
    // each pass, since the previous key press has cleared it.
    for (const qint64 key : { QXUIIdEnterReaction, QXUIIdEscReaction }) {
        enterMode(QXModeBrush);
        const auto layer = processor->createLayer();
        processor->setEditedLayer(layer);
        ASSERT_EQ(processor->editedLayer(), layer);
        EXPECT_TRUE(reaction().reactionMark(key));
        EXPECT_EQ(processor->editedLayer(), nullptr) << key;
        EXPECT_EQ(state().currentMode(), quint64(QXModeBrush)) << "the brush stays open";
    }
}

TEST_F(CommandsTest, EnterLeavesDodgeAndBurnForHandWhenTheImageLayerIsActive)
{
    // Dodge and burn is entered from the brush, so ending in hand shows that Enter does not simply
    // go back to the mode before. The next assertion pins the condition that decides this: the
    // active layer is the initial image layer.
    enterMode(QXModeBrush);
    enterMode(QXModeDodgeBurn);
    ASSERT_EQ(processor->activeLayer().get(), static_cast<QXLayerProtocol*>(processor->initialLayer().get()));
    EXPECT_TRUE(reaction().reactionMark(QXUIIdEnterReaction));
    EXPECT_EQ(state().currentMode(), quint64(QXModeHand)) << "the image layer takes no mask tool";

    // Esc in hand does nothing; in the HDR merge it is the HDR cancel, a no-op for this document.
    watch(QXAppStateService::kQXTransitStartNotification, &state());
    EXPECT_TRUE(reaction().reactionMark(QXUIIdEscReaction));
    // Read before the next enterMode, which runs a transit of its own.
    EXPECT_EQ(posts(QXAppStateService::kQXTransitStartNotification), 0);
    enterMode(QXModeHDRMerge);
    EXPECT_TRUE(reaction().reactionMark(QXUIIdEscReaction));
    EXPECT_EQ(state().currentMode(), quint64(QXModeHDRMerge));
}

TEST_F(CommandsTest, ResetByMode)
{
    // Both notifications are watched from the start and the log is not emptied between modes, so
    // the counts below are totals for the test. That is why the last check expects 1 again: the
    // post from the radial mode and no further one.
    watch(QXDocumentCommands::kQXCropResetNotification, &state());
    watch(QXDocumentCommands::kQXResetToInitialMaskNotification, &state());
    enterMode(QXModeCrop);
    reaction().reactionMark(QXUIIdResetReaction);
    EXPECT_EQ(posts(QXDocumentCommands::kQXCropResetNotification), 1);
    enterMode(QXModeHand);
    enterMode(QXModeRadial);
    reaction().reactionMark(QXUIIdBackspaceReaction);
    EXPECT_EQ(posts(QXDocumentCommands::kQXResetToInitialMaskNotification), 1);
    enterMode(QXModeHand);
    reaction().reactionMark(QXUIIdBackspaceReaction);
    EXPECT_EQ(posts(QXDocumentCommands::kQXResetToInitialMaskNotification), 1) << "nothing in hand";
}

TEST_F(CommandsTest, TransformFilterResetTouchesOnlyTheLastGroup)
{
    const auto image = std::dynamic_pointer_cast<QXIPImageLayer>(processor->activeLayer());
    ASSERT_TRUE(image);
    const auto develop = image->developLayer();
    ASSERT_TRUE(develop && !develop->effects().isEmpty());
    // The shipped catalogue: the develop layer's first effect is the lens correction, with its
    // Lens group and its Transform group.
    EXPECT_EQ(develop->effects().first()->identifier(), QStringLiteral("RAVXLensCorrectionEffect"));
    const auto groups = develop->effects().first()->groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.first()->name(), QStringLiteral("Lens"));
    EXPECT_EQ(groups.last()->name(), QStringLiteral("Transform"));
    ASSERT_FALSE(groups.first()->parameters().isEmpty());
    ASSERT_FALSE(groups.last()->parameters().isEmpty());
    const auto first = groups.first()->parameters().first();
    const auto last = groups.last()->parameters().first();
    // Picks an end of the range that differs from the default, so that a reset is visible. With a
    // range of 0 to 100, a default of 100 gives 0 and a default of 0 gives 100.
    const auto moved = [](const std::shared_ptr<QXIPParameter>& p) {
        return p->defaultValue() == p->maxValue() ? p->minValue() : p->maxValue();
    };
    // Both groups are moved off their defaults first; otherwise a reset that touched the wrong
    // group would go unnoticed.
    first->setValue(moved(first));
    last->setValue(moved(last));
    enterMode(QXModeFilterTransform);
    EXPECT_TRUE(reaction().reactionMark(QXUIIdResetReaction));
    EXPECT_EQ(last->value(), last->defaultValue());
    // `moved` works from the default and the range, not from the current value, so calling it
    // again yields the number that was set above.
    EXPECT_EQ(first->value(), moved(first)) << "the lens group stays";
}

TEST_F(CommandsTest, FilterResetOfTheDevelopLayerEmptiesTheEngineCache)
{
    const auto image = std::dynamic_pointer_cast<QXIPImageLayer>(processor->activeLayer());
    ASSERT_TRUE(image && image->developLayer());
    watch(QXRavxProcessor::kQXImageProcessorDidClearRavxCache, processor.get());
    EXPECT_TRUE(reaction().reactionMarkWithObject(QXUIIdFilterReset, objectForLayer(image->developLayer())));
    // The notification may arrive after the reaction has returned, so the test waits for it
    // instead of reading the count at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return posts(QXRavxProcessor::kQXImageProcessorDidClearRavxCache) == 1; }));
    const auto plain = processor->createLayer();
    // A layer that is not the develop layer and an object that is no layer at all are both
    // consumed, yet neither may clear the cache.
    EXPECT_TRUE(reaction().reactionMarkWithObject(QXUIIdFilterReset, objectForLayer(plain)));
    EXPECT_TRUE(reaction().reactionMarkWithObject(QXUIIdFilterReset, QStringLiteral("not a layer")));
    // Gives a late notification time to arrive; without this pause the count could still be 1
    // while another post was on its way.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(posts(QXRavxProcessor::kQXImageProcessorDidClearRavxCache), 1);
}

TEST_F(CommandsTest, RasterizeIsOneUndoStep)
{
    const auto layer = processor->createLayer();
    // Ends the pass, so that creating the layer is a history step of its own and is already
    // included in `levels`. Otherwise it could merge with the rasterizing and the difference of
    // one step would prove nothing.
    testsupport::spinEventLoop(5);
    const quint64 levels = history().levelsOfHistory();
    const qsizetype count = processor->layers().size();
    document->rasterizeLayer(layer);
    // History registration is off while the layer is being rasterized, so its return marks the end
    // of the work. The short spin after it closes the pass, and only then is the new step counted.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !history().disableHistoryRegistration(); }, 10000));
    testsupport::spinEventLoop(5);
    EXPECT_EQ(history().levelsOfHistory(), levels + 1);
    EXPECT_EQ(history().undoActionName().value_or(QString()), QXDocumentCommands::kRasterizeActionName);
    // An unchanged count means that the raster layer took the place of the old one and was not
    // added beside it.
    EXPECT_EQ(processor->layers().size(), count) << "the layer became one raster layer";
}

TEST_F(CommandsTest, UiIdMenuItemsAreValidatedByTheValidatorAlone)
{
    // The three actions differ in what they carry: `zoomFit` has a command identifier, `save` has
    // neither property, and `install` has an action name. In the modes of the loop the identifier
    // lets an item through, while the plain one is refused.
    QAction zoomFit;
    zoomFit.setProperty(QXDocumentMenuItems::kIdentifierProperty, "QXUIIdToggleFullScreen");
    QAction save;
    QAction install;
    install.setProperty(QXDocumentMenuItems::kActionProperty, QXDocumentMenuItems::kInstallPluginsAction);
    for (const quint64 mode : { quint64(QXModeOnboarding), quint64(QXModeLoad), quint64(QXModeHDRMerge) }) {
        enterMode(mode);
        EXPECT_TRUE(QXDocumentMenuItems::validateMenuItem(*document, &zoomFit)) << mode;
        EXPECT_FALSE(QXDocumentMenuItems::validateMenuItem(*document, &save)) << mode;
    }
    enterMode(QXModeHand);
    EXPECT_TRUE(QXDocumentMenuItems::validateMenuItem(*document, &save));
    // The last argument decides for the install item: true refuses it and also hides it, false
    // accepts it.
    EXPECT_FALSE(QXDocumentMenuItems::validateMenuItem(*document, &install, true));
    EXPECT_FALSE(install.isVisible());
    EXPECT_TRUE(QXDocumentMenuItems::validateMenuItem(*document, &install, false));

    // Mark items: a titled mark gives a row that runs through the reaction, an untitled one none.
    QXSuperMenu menu;
    // The mark has no title, so there is nothing to show. addItem takes that result without adding
    // a row, and callers need no check of their own.
    QXDocumentMenuItems::addItem(QXDocumentMenuItems::itemForMark(document, QXUIIdZoomIn, {}), &menu);
    EXPECT_TRUE(menu.items().empty());
    const auto item = QXDocumentMenuItems::itemForMark(document, QXUIIdToggleFullScreen, {});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), "Toggle Full Screen");
    EXPECT_EQ(item->qxIdentifier(), "QXUIIdToggleFullScreen");
    QXDocumentMenuItems::addItem(item, &menu);
    EXPECT_EQ(menu.items().size(), 1u);
}
