/*
 * Drives the filters header of a test document and checks its buttons, its menu and the commands
 * behind them. The fixture builds a document whose validator the test controls, hands it to a
 * shown header, and tears both down after every test. Tests change the document or its rules, read
 * the menu again through helpers that ask the header for its items on each call, then run an
 * item's action and let the document settle. Results are read back from the layers, the history
 * level, the recorded command marks and the current mode.
 */
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Panels/Effects/AdjustHeader/QXZevAdjustHeaderViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXFileManager.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

namespace {

using effectpanelstest::TestDocument;
const QString kLight = QStringLiteral("LightAdjustmentLayer");

// One set answers both questions, so a mark put in it is hidden and disabled together, and a mark
// outside it is shown and enabled. The set starts empty, which allows everything.
class HidingValidator : public QXUIValidatorProtocol {
public:
    bool hiddenMark(qint64 mark) override { return hidden.contains(mark); }
    bool enabledMark(qint64 mark) override { return !hidden.contains(mark); }
    QSet<qint64> hidden;
};

// The document hands out the same validator object on every request, so a test can change the
// hidden set after the header is built and the next menu listing is judged by the new set.
class RulesDocument : public TestDocument {
public:
    std::shared_ptr<QXUIValidatorProtocol> validator() override { return rules; }
    std::shared_ptr<HidingValidator> rules = std::make_shared<HidingValidator>();
};

class AdjustHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qxfile::setContainerDirectory(container.path());
        doc = std::make_unique<RulesDocument>();
        doc->state->transitStartWithRelease(2);
        header = new QXZevAdjustHeaderViewController;
        header->resize(300, QXAdjustHeaderViewController::kHeight);
        // The header receives a plain QObject pointer and shares no ownership through it; the
        // fixture must keep the document alive for as long as the header.
        header->setMainModel(static_cast<QObject*>(doc.get()));
        header->show();
        // The creator is installed on the class, not on this header, so it would outlive the test.
        // It stands in for the real preset creation and only records the layer it was given.
        QXAdjustHeaderViewController::setPresetCreator(
            [this](QWidget*, const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXRavxProcessor>&) {
                presetLayers << layer;
            });
    }
    // The order matters. The creator goes first because its lambda holds a pointer to this
    // fixture, then the header, which was given a raw pointer to the document, then the document
    // itself. The container folder is reset last, once nothing built on it is left.
    void TearDown() override
    {
        QXAdjustHeaderViewController::setPresetCreator({});
        delete header;
        doc->state->setSingleViewMode(false);
        doc.reset();
        qxfile::setContainerDirectory({});
    }
    // Flattens the menu to plain strings, with "-" for a separator, so that one list comparison
    // covers the wording, the order and the grouping.
    QStringList titles()
    {
        QStringList list;
        for (const auto& item : header->menuItems())
            list << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
        return list;
    }
    // Finds an item by its tag, which carries the action's number. Separators are skipped before
    // their tag is looked at, so they can't match by accident. Null means the rules left the item
    // out.
    std::shared_ptr<QXSuperMenuItem> item(QXAdjustHeaderViewController::MenuAction action)
    {
        for (const auto& entry : header->menuItems())
            if (!entry->isSeparatorItem() && entry->tag() == qint64(action))
                return entry;
        return nullptr;
    }
    // Runs an item as a click on it would, but only if it is present and enabled. A failed ASSERT
    // leaves just this helper, not the calling test. Settling afterwards lets the document finish
    // its work before the caller reads the results.
    void choose(QXAdjustHeaderViewController::MenuAction action)
    {
        const auto entry = item(action);
        ASSERT_TRUE(entry && entry->isEnabled());
        entry->action()(*entry);
        doc->settle();
    }

    // Declared before the document, so it is destroyed after it; the folder is removed from disk
    // at that point.
    QTemporaryDir container { testsupport::containerFolderTemplate() };
    std::unique_ptr<RulesDocument> doc;
    QXAdjustHeaderViewController* header = nullptr;
    QList<std::shared_ptr<QXIPLayer>> presetLayers;
};

} // namespace

// The instance is requested by its protocol only, so the cast proves which concrete class the
// registration supplies; a null or different instance gives a null cast and fails.
TEST_F(AdjustHeaderTest, TheLocatorMakesThisApplicationsHeader)
{
    QXInjectorService locator;
    QXAdjustHeaderViewController::registerWithLocator(locator);
    const auto made = locator.makeInstanceByProtocol<QXToolbarHeaderProtocol>();
    EXPECT_TRUE(dynamic_cast<QXZevAdjustHeaderViewController*>(made.get()));
}

TEST_F(AdjustHeaderTest, ButtonsFollowTheFiltersTheLimitAndTheCatalogue)
{
    // With no filters on the layer there is nothing to reset or to save as a preset, while adding
    // is still possible.
    EXPECT_FALSE(header->restartEffectsButton()->isEnabled());
    EXPECT_FALSE(header->createPresetButton()->isEnabled());
    EXPECT_TRUE(header->addFiltersButton()->isEnabled());
    EXPECT_FALSE(header->lensButton()->isVisibleTo(header));
    EXPECT_FALSE(header->transformButton()->isVisibleTo(header));
    EXPECT_EQ(header->lensButton()->identifier(), QStringLiteral("QXUIIdSpecialFilterLensCorrection"));
    for (const char* title : { "Reset All", "Delete All", "Save Filters Preset..." })
        for (const auto& entry : header->menuItems())
            if (entry->title() == QString::fromLatin1(title)) {
                EXPECT_FALSE(entry->isEnabled()) << title;
            }

    doc->addFilter(kLight);
    EXPECT_TRUE(header->restartEffectsButton()->isEnabled());
    EXPECT_TRUE(header->createPresetButton()->isEnabled());
    header->createPresetButton()->click();
    ASSERT_EQ(presetLayers.size(), 1);
    EXPECT_EQ(presetLayers.first(), doc->activeLayer());

    // The catalogue: the button opens and closes it, and follows it when opened elsewhere.
    header->addFiltersButton()->click();
    EXPECT_TRUE(doc->state->isFilterCatalogVisible());
    EXPECT_TRUE(header->addFiltersButton()->pushed());
    header->addFiltersButton()->click();
    EXPECT_FALSE(doc->state->isFilterCatalogVisible());
    // The state is changed directly here, without a click, so the pushed look has to come from the
    // header watching the document.
    doc->state->setFilterCatalogVisible(true);
    EXPECT_TRUE(header->addFiltersButton()->pushed());
    doc->state->setFilterCatalogVisible(false);

    const auto active = doc->activeLayer();
    // Filling the layer would otherwise be registered in the history; registration is switched
    // back on straight afterwards.
    doc->history->setDisableHistoryRegistration(true);
    // The limit is taken from the processor instead of being written here as a number, so the test
    // holds if the limit changes.
    while (doc->processor->canAddNewFilters())
        active->addLayer(QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, active));
    doc->history->setDisableHistoryRegistration(false);
    EXPECT_FALSE(header->addFiltersButton()->isEnabled());
}

TEST_F(AdjustHeaderTest, TheMenuLeavesOutWhatTheRulesHideAndSpellsItsItems)
{
    const QStringList all { "Reset All", "Delete All", "-", "Single View Mode", "-", "Collapse All", "Expand All", "-",
        "Save Filters Preset...", "-", "Rasterize All" };
    EXPECT_EQ(titles(), all);
    // Letters of other scripts can look the same as a Latin C on screen but compare as different
    // characters.
    EXPECT_EQ(QXAdjustHeaderViewController::kCollapseAllTitle.at(0), QChar('C')) << "a Latin C";
    // Hiding two items takes away three of the eleven entries: the separator before "Rasterize
    // All" goes too, since nothing would follow it. The one after "Reset All" stays because it
    // still divides two groups.
    doc->rules->hidden = { QXUIIdAllFiltersRemove, QXUIIdLayerRasterize };
    EXPECT_EQ(titles(), (QStringList { "Reset All", "-", "Single View Mode", "-", "Collapse All", "Expand All", "-",
                            "Save Filters Preset..." }));
    // The menu shows from the name button, which stays pushed until it closes.
    doc->rules->hidden.clear();
    header->btnNamePressed();
    ASSERT_TRUE(header->menu() && header->menu()->isShown());
    EXPECT_TRUE(header->nameButton()->pushed());
    header->menu()->close();
    EXPECT_FALSE(header->nameButton()->pushed());
}

TEST_F(AdjustHeaderTest, ResetAllRunsOnlyWhenTheRulesAllowIt)
{
    const auto filter = doc->addFilter(kLight);
    const auto exposure = effectpanelstest::effectOf(filter, QStringLiteral("RAVXExposureEffect"));
    ASSERT_TRUE(exposure);
    const auto parameter = exposure->parameters().first();
    // Moves the value off its default so that a reset can be seen. The level is read only after
    // settling, so this edit isn't counted as part of the reset.
    parameter->setValue(parameter->defaultValue() + 10);
    doc->settle();
    const quint64 level = doc->level();

    // Refuses the reset mark alone. The item stays enabled, as the helper requires, so the refusal
    // takes effect when the action runs, leaving both the value and the history level as they
    // were.
    doc->commands->refuse = [](qint64 mark) { return mark == QXUIIdAllFiltersReset; };
    choose(QXAdjustHeaderViewController::MenuAction::ResetFilters);
    EXPECT_NE(parameter->value(), parameter->defaultValue()) << "refused by the mode's rules";
    EXPECT_EQ(doc->level(), level);

    doc->commands->refuse = {};
    choose(QXAdjustHeaderViewController::MenuAction::ResetFilters);
    EXPECT_EQ(parameter->value(), parameter->defaultValue());
    EXPECT_EQ(doc->level(), level + 1);
    // An absent name becomes an empty string, which fails the comparison instead of reading an
    // empty optional.
    EXPECT_EQ(doc->history->unlocalizedActionNameOfLevel(doc->level()).value_or(QString()),
        QStringLiteral("%1: Filters Reset").arg(doc->activeLayer()->name()));
}

TEST_F(AdjustHeaderTest, DeleteAllIsOneStepAndNothingOnALayerThatHasTheEmptyWorkspace)
{
    // Two filters are needed to tell one step for the whole deletion from one step per filter: the
    // level must rise by 1, not 2.
    doc->addFilter(kLight);
    doc->addFilter(QStringLiteral("ColorAdjustmentLayer"));
    const quint64 level = doc->level();
    choose(QXAdjustHeaderViewController::MenuAction::DeleteAllFilters);
    EXPECT_TRUE(doc->activeLayer()->layers().isEmpty());
    EXPECT_EQ(doc->level(), level + 1);
    ASSERT_TRUE(doc->activeLayer()->workspace());
    EXPECT_EQ(doc->activeLayer()->workspace()->identifier(), QXWorkspaceService::kEmptyWorkspaceIdentifier);

    // Already empty: the item is greyed, and the command itself changes nothing.
    EXPECT_FALSE(item(QXAdjustHeaderViewController::MenuAction::DeleteAllFilters)->isEnabled());
    // Calls the command directly, past the greyed item, to show that it has its own check for an
    // empty layer and registers no step.
    header->deleteAllFilters(doc->activeLayer());
    doc->settle();
    EXPECT_EQ(doc->level(), level + 1);
    // A single undo must bring both filters back, since they were deleted in one step.
    doc->history->undo();
    doc->settle();
    EXPECT_EQ(doc->activeLayer()->layers().size(), 2);
}

TEST_F(AdjustHeaderTest, MarksForViewCommandsAndRasterizeIsGreyedForTheInitialLayerAndNoFilters)
{
    // Drops marks left by earlier work, so the list compared below holds just these three commands
    // in the order they were chosen.
    doc->commands->marks.clear();
    choose(QXAdjustHeaderViewController::MenuAction::SingleViewMode);
    choose(QXAdjustHeaderViewController::MenuAction::CollapseAll);
    choose(QXAdjustHeaderViewController::MenuAction::ExpandAll);
    EXPECT_EQ(doc->commands->marks, (QList<qint64> { QXUIIdSingleViewMode, QXUIIdAllFiltersCollapse, QXUIIdAllFiltersExpand }));
    doc->state->setSingleViewMode(true);
    EXPECT_EQ(item(QXAdjustHeaderViewController::MenuAction::SingleViewMode)->state(), QXSuperMenuItem::OnState);

    EXPECT_FALSE(item(QXAdjustHeaderViewController::MenuAction::RasterizeLayer)->isEnabled()) << "no filters";
    doc->addFilter(kLight);
    const bool initialIsActive = doc->activeLayer() == std::static_pointer_cast<QXIPLayer>(doc->processor->initialLayer());
    EXPECT_EQ(item(QXAdjustHeaderViewController::MenuAction::RasterizeLayer)->isEnabled(), !initialIsActive);
    // The menu speaks of the layer active when it opened: here the initial image layer, with a filter.
    const std::shared_ptr<QXIPLayer> initial = doc->processor->initialLayer();
    // Giving the initial layer a filter rules out "no filters" as the reason for the item being
    // greyed.
    initial->addLayer(QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, initial));
    doc->settle();
    const auto rasterize = item(QXAdjustHeaderViewController::MenuAction::RasterizeLayer);
    // The cast to the protocol pointer matters: QVariant stores the exact type it is given, so the
    // layer has to be wrapped as the type the reader asks for.
    rasterize->setRepresentedObject(QVariant::fromValue(std::static_pointer_cast<QXLayerProtocol>(initial)));
    EXPECT_FALSE(header->validateMenuItem(*rasterize)) << "the initial layer";
}

TEST_F(AdjustHeaderTest, ANewActiveLayerLeavesTheLensAndTransformModes)
{
    doc->processor->createLayer();
    doc->settle();
    doc->state->transitStartWithRelease(1007);
    // The mode change may finish after the call returns, so the test waits for it before switching
    // layers; otherwise the final check could pass without the mode ever having been entered.
    ASSERT_TRUE(testsupport::waitUntil([&] { return doc->state->currentMode() == 1007; }));
    const auto layers = doc->processor->layers();
    ASSERT_EQ(layers.size(), 2);
    // Picks whichever of the two layers isn't active, without relying on where the new one was
    // inserted.
    doc->processor->setActiveLayer(layers.first() == doc->activeLayer() ? layers.last() : layers.first());
    EXPECT_TRUE(testsupport::waitUntil([&] { return doc->state->currentMode() != 1007 && doc->state->currentMode() != 500; }));
}
