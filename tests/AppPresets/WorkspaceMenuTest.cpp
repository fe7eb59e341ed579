// The workspace button and its menu over a real document.

#include "Support/PresetsTestSupport.h"

#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/Workspaces/QXWorkspaceMenuItem.h"
#include "Classes/Presets/Workspaces/QXWorkspaceSelectionController.h"
#include "Frameworks/QXServices/UI/Controls/QXLocalizedTextField.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"
#include "Platform/QXNotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace presetstest;

namespace {

// Checks how the workspace button and menu follow the filters of a document's active layer. Each
// test binds a QXWorkspaceSelectionController to a document, changes the layer through the menu,
// the catalogue or directly, lets the history settle and then compares the layer's workspace, the
// controller's identifier and the button text. An identifier that is set but empty stands for
// custom filters matching no workspace. Saving and deleting go through the real sheet and message
// box, and their effect is read back from QXWorkspaceService.
const QString kAddedFromCatalogue = QStringLiteral("QXLayerDidAddAdjustLayerNotification");

std::shared_ptr<QXSuperMenuItem> itemWithTag(QXSuperMenu& menu, qint64 tag)
{
    return menu.itemWithTag(tag);
}

// Finds an item by the identifier it carries rather than by title, since titles are localized and
// shortened. The result is null when no item carries it.
std::shared_ptr<QXSuperMenuItem> itemFor(QXSuperMenu& menu, const QString& identifier)
{
    for (const auto& item : menu.items())
        if (item->representedObject().toString() == identifier)
            return item;
    return nullptr;
}

// The sheet is a top-level window that the controller does not hand out, so it is looked up among
// the application's widgets. The visibility check skips sheets already closed but not yet deleted.
QXPresetCreationWindow* openSheet()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sheet = dynamic_cast<QXPresetCreationWindow*>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

} // namespace

class WorkspaceMenuTest : public PresetsTest {
protected:
    void SetUp() override
    {
        PresetsTest::SetUp();
        QXIPEffectsProvider::sharedEffectsProvider();
        // Reads the stored workspaces anew, so that the list matches this test's files and not
        // what an earlier test left in memory.
        QXWorkspaceService::reloadLocalWorkspaceInfos();
    }
    // A document whose controller was bound before the image loaded, as the window does it.
    std::shared_ptr<QXDocument> openBound(QXWorkspaceSelectionController& controller)
    {
        auto document = openImage(writeJpeg(QStringLiteral("photo.jpg"), 64, 64));
        // Bound while the image is still loading, so the controller has to pick up the active
        // layer once the load completes.
        controller.setMainModel(document);
        EXPECT_TRUE(waitForLoad(document));
        settle(document);
        return document;
    }
    static Layer addFromCatalogue(const std::shared_ptr<QXDocument>& document, const QString& identifier)
    {
        const auto layer = activeLayer(document);
        const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(identifier, layer);
        layer->addLayer(filter);
        // The filter is added straight to the layer, so the notification is posted by hand. It
        // comes after addLayer, when the layer already holds the new filter.
        QXNotificationCenter::defaultCenter().post(kAddedFromCatalogue, layer.get());
        return filter;
    }
    // True needs both an item with the tag and the controller's consent; a missing item counts as
    // not allowed.
    static bool validated(QXWorkspaceSelectionController& controller, qint64 tag)
    {
        const auto item = itemWithTag(*controller.workspaceMenu(), tag);
        return item && controller.validateMenuItem(*item);
    }
    // Saves the active layer's filters through the menu's sheet; true when the sheet closed.
    static bool saveThroughSheet(QXWorkspaceSelectionController& controller, const QString& name)
    {
        // The action returns while the sheet is still open, which is what lets the lines below
        // fill it in and press its button.
        controller.createNewWorkspaceAction();
        QXPresetCreationWindow* sheet = openSheet();
        if (!sheet)
            return false;
        sheet->nameTextField()->setText(name);
        sheet->okButton()->click();
        // A refused name leaves the sheet open. The caller then has to cancel it, or the next
        // openSheet() could find the old one.
        return !sheet->isVisible();
    }
};

TEST_F(WorkspaceMenuTest, ALayerWithoutFiltersIsEmptyAndAddingOneMakesItCustom)
{
    QXWorkspaceSelectionController controller;
    auto document = openBound(controller);
    const auto history = document->historyManager();
    const auto layer = activeLayer(document);
    layer->removeAllLayersExceptDevelop(false);
    settle(document);
    ASSERT_TRUE(layer->workspace());
    EXPECT_EQ(layer->workspace()->identifier(), QXWorkspaceService::kEmptyWorkspaceIdentifier);
    // The identifier is optional. Falling back to an empty string is enough here, because the
    // expected value is not empty.
    EXPECT_EQ(controller.currentIdentifier().value_or(QString()), QXWorkspaceService::kEmptyWorkspaceIdentifier);
    EXPECT_EQ(controller.workspaceButton()->text(), layer->workspace()->localizedName());
    EXPECT_TRUE(validated(controller, QXWorkspaceSelectionController::kSetAsDefaultItemTag));

    addFromCatalogue(document, QStringLiteral("LightAdjustmentLayer"));
    settle(document);
    EXPECT_FALSE(layer->workspace());
    // The fallback "nil" tells a missing identifier from an empty one: only an identifier that is
    // set and empty passes, which marks the filters as custom.
    EXPECT_EQ(controller.currentIdentifier().value_or(QStringLiteral("nil")), QString());
    // The button's text may follow later than the identifier, so the loop gets time to turn before
    // it is read.
    testsupport::spinEventLoop(150);
    EXPECT_EQ(controller.workspaceButton()->text(), QXWorkspaceSelectionController::customWorkspaceLocalizedName());
    // Filters that belong to no workspace cannot be made the default, but they can be saved as a
    // new one.
    EXPECT_FALSE(validated(controller, QXWorkspaceSelectionController::kSetAsDefaultItemTag));
    EXPECT_TRUE(validated(controller, QXWorkspaceSelectionController::kSaveItemTag));
    (void)history;
}

TEST_F(WorkspaceMenuTest, OpeningTheDocumentRegistersNoStep)
{
    QXWorkspaceSelectionController controller;
    auto document = openBound(controller);
    // Finding the workspace while loading must not leave a step to undo, or a freshly opened
    // document would already count as changed.
    EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), 0u);
    EXPECT_TRUE(controller.currentIdentifier().has_value());
}

TEST_F(WorkspaceMenuTest, MovingAFilterDropsTheWorkspace)
{
    QXWorkspaceSelectionController controller;
    auto document = openBound(controller);
    const auto layer = activeLayer(document);
    controller.selectedWorkspaceAction(*itemFor(*controller.workspaceMenu(), QXWorkspaceService::kDefaultWorkspaceIdentifier));
    settle(document);
    ASSERT_TRUE(layer->workspace());
    EXPECT_EQ(controller.currentIdentifier().value_or(QString()), QXWorkspaceService::kDefaultWorkspaceIdentifier);
    // With three layers the last stands at index 2 or higher, so moving it to index 1 really
    // changes the order. With only two it would already be there.
    ASSERT_GE(layer->layers().size(), 3);
    layer->moveLayer(layer->layers().last(), 1);
    settle(document);
    EXPECT_FALSE(layer->workspace());
    EXPECT_EQ(controller.currentIdentifier().value_or(QStringLiteral("nil")), QString());
}

TEST_F(WorkspaceMenuTest, MatchingFiltersAreRecognisedAfterTheLastChange)
{
    QXWorkspaceSelectionController controller;
    auto document = openBound(controller);
    const auto layer = activeLayer(document);
    const auto essentials = QXWorkspaceService::loadWorkspaceWithIdentifier(QXWorkspaceService::kEssentialsWorkspaceIdentifier,
                                                                            document->imageProcessor().get());
    ASSERT_TRUE(essentials);
    // The essentials' filters without its workspace object, one change after another.
    layer->removeAllLayersExceptDevelop(true);
    // Without the workspace object, the identifier can only come from comparing the layer's
    // filters with the known workspaces.
    layer->setWorkspace(nullptr);
    for (const auto& filter : essentials->subLayers()) {
        const auto built = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(filter->identifier(), layer);
        // The develop layer survived the removal above, so adding it again would give the layer
        // two and spoil the match.
        if (built->identifier() != QStringLiteral("DevelopAdjustmentLayer"))
            layer->addLayer(built);
    }
    // Shorter than the controller's rest period after a change, so the match must not have been
    // made yet. The wait below then allows up to a second for it.
    testsupport::spinEventLoop(20);
    EXPECT_NE(controller.currentIdentifier().value_or(QString()), QXWorkspaceService::kEssentialsWorkspaceIdentifier)
        << "not before the burst has rested";
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return controller.currentIdentifier().value_or(QString()) == QXWorkspaceService::kEssentialsWorkspaceIdentifier;
    }, 1000));
    EXPECT_EQ(controller.workspaceButton()->text(), essentials->localizedName());
    EXPECT_FALSE(layer->workspace()) << "recognising changes nothing on the layer";
    const auto item = itemFor(*controller.workspaceMenu(), QXWorkspaceService::kEssentialsWorkspaceIdentifier);
    // Called for its side effect: validating the item also sets its check mark, so it has to come
    // before the state is read.
    controller.validateMenuItem(*item);
    EXPECT_EQ(item->state(), QXSuperMenuItem::OnState);
}

TEST_F(WorkspaceMenuTest, SavingRefusesTakenNamesAndNeverOverwrites)
{
    QXWorkspaceSelectionController controller;
    auto document = openBound(controller);
    addFromCatalogue(document, QStringLiteral("LightAdjustmentLayer"));
    settle(document);

    // A shipped name in other letter case keeps the sheet open with its line.
    EXPECT_FALSE(saveThroughSheet(controller, QStringLiteral("ESSENTIALS")));
    QXPresetCreationWindow* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->errorLabel()->text(), QXPresetCreationWindow::kNameTakenText);
    // Closes the refused sheet, so that the next look for an open sheet finds the new one.
    sheet->cancelButton()->click();

    ASSERT_TRUE(saveThroughSheet(controller, QStringLiteral("a/b")));
    const auto stored = QXWorkspaceService::localWorkspaceInfos();
    ASSERT_EQ(stored.size(), 1);
    // Kept to show later that the refused save neither replaced this workspace nor gave it another
    // identifier.
    const QString first = stored[0].value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString();
    EXPECT_EQ(controller.currentIdentifier().value_or(QString()), first);

    // "a_b" would take the same file: refused, shown, and the first stays whole.
    EXPECT_FALSE(saveThroughSheet(controller, QStringLiteral("a_b")));
    ASSERT_TRUE(testsupport::waitUntil([] { return documenttest::visibleMessageBox() != nullptr; }));
    EXPECT_EQ(documenttest::visibleMessageBox()->text(), QXWorkspaceSelectionController::kSaveFailedText);
    documenttest::visibleMessageBox()->close();
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The name "a_b" itself is free, since the stored one is "a/b". The refusal comes from writing
    // the file, so the line about a taken name must not appear.
    EXPECT_NE(sheet->errorLabel()->text(), QXPresetCreationWindow::kNameTakenText);
    sheet->cancelButton()->click();
    // Reads the files again, so the checks below cover what is on disk and not a list kept in
    // memory.
    QXWorkspaceService::reloadLocalWorkspaceInfos();
    const auto after = QXWorkspaceService::localWorkspaceInfos();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].value(QXWorkspaceService::kQXWorkspaceInfoIdKey).toString(), first);
    EXPECT_EQ(after[0].value(QXWorkspaceService::kQXWorkspaceInfoNameKey).toString(), QStringLiteral("a/b"));
}

TEST_F(WorkspaceMenuTest, DeletingTheCurrentWorkspaceEmptiesTheIdentifierAndKeepsTheFilters)
{
    QXWorkspaceSelectionController controller;
    auto document = openBound(controller);
    addFromCatalogue(document, QStringLiteral("ColorAdjustmentLayer"));
    settle(document);
    ASSERT_TRUE(saveThroughSheet(controller, QStringLiteral("A workspace with a long name")));
    const QString identifier = controller.currentIdentifier().value_or(QString());
    const auto item = std::dynamic_pointer_cast<QXWorkspaceMenuItem>(itemFor(*controller.workspaceMenu(), identifier));
    ASSERT_TRUE(item);
    // The label keeps 21 characters, here up to "lo", and adds three dots. The question below uses
    // the same shortened name.
    EXPECT_EQ(item->label(), QStringLiteral("A workspace with a lo..."));
    const QStringList filters = identifiers(activeLayer(document)->layers());

    // Acts as the item's request to delete its workspace. The controller asks first, and nothing
    // is removed until Delete is pressed.
    controller.workspaceMenuItem(*item, identifier);
    ASSERT_TRUE(testsupport::waitUntil([] { return documenttest::visibleMessageBox() != nullptr; }));
    QMessageBox* question = documenttest::visibleMessageBox();
    EXPECT_EQ(question->text(), QStringLiteral("Are you sure you want to delete the workspace 'A workspace with a lo...'?"));
    ASSERT_TRUE(documenttest::clickMessageBoxButton(question, QStringLiteral("Delete")));
    testsupport::spinEventLoop(20);
    // The identifier becomes empty and does not fall back to another workspace: the filters are
    // still there but now count as custom.
    EXPECT_EQ(controller.currentIdentifier().value_or(QStringLiteral("nil")), QString());
    EXPECT_FALSE(validated(controller, QXWorkspaceSelectionController::kSetAsDefaultItemTag));
    EXPECT_TRUE(QXWorkspaceService::localWorkspaceInfos().isEmpty());
    // Deleting removes the stored workspace only; the layer keeps the same filters in the same
    // order.
    EXPECT_EQ(identifiers(activeLayer(document)->layers()), filters);
}

TEST_F(WorkspaceMenuTest, ItemsShortenLongNames)
{
    struct Case {
        QString title;
        QString shown;
    };
    // The limit is 21 characters. Exactly 21 stay as they are, while 22 are cut to 21 plus three
    // dots, which makes 24 characters and so more than the full title had.
    for (const Case& c : { Case { QString(21, u'a'), QString(21, u'a') },
                           Case { QString(22, u'b'), QString(21, u'b') + QStringLiteral("...") },
                           Case { QString(25, u'c'), QString(21, u'c') + QStringLiteral("...") } })
        EXPECT_EQ(QXWorkspaceMenuItem::shownTitle(c.title), c.shown);
}

TEST_F(WorkspaceMenuTest, Screenshot)
{
    QWidget window;
    window.resize(320, 520);
    // The window is the parent and deletes the controller, so there is no delete here.
    auto* controller = new QXWorkspaceSelectionController(&window);
    controller->setGeometry(10, 10, 300, 36);
    window.show();
    auto document = openImage(writeJpeg(QStringLiteral("photo.jpg"), 64, 64));
    controller->setMainModel(document);
    ASSERT_TRUE(waitForLoad(document));
    settle(document);
    addFromCatalogue(document, QStringLiteral("LightAdjustmentLayer"));
    ASSERT_TRUE(saveThroughSheet(*controller, QStringLiteral("My Portraits")));
    controller->workspaceAction();
    testsupport::spinEventLoop(50);
    QXSuperPopoverController* popover = controller->workspaceMenu()->popoverController();
    ASSERT_TRUE(popover);
    // The menu opens in a window of its own, so grabbing the test's window would not show it.
    QWidget* shown = popover->popoverWindow();
    ASSERT_TRUE(shown);
    shown->grab().save(testsupport::screenshotFolder() + QStringLiteral("/presets_workspace_menu.png"));
    // Closed while the controller and its window still exist, as both go away at the end of the
    // test.
    controller->workspaceMenu()->close();
}
