/*
 * Checks the layer menus of a real document: which items each form holds, when they are enabled,
 * and what adding and merging layers does. Menus come from the document's single menu controller,
 * and they must be validated before their enabled states, and the titles that depend on the layer,
 * can be trusted. Actions that load or merge images finish later, so those tests wait for the
 * progress or the history before they read the result. A successful action costs exactly one
 * history step under a fixed name, and a refused one leaves layers and history as they were.
 */
#include "LayersTestDocument.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Layers/QXLayerMenuItem.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace layerstest;

namespace {

// Title → enabled, of the items that are not separators, after the menu's validation.
std::map<QString, bool> enabledByTitle(QXSuperMenu& menu)
{
    // Validation comes before the titles are read because it can change them: \"Show/Hide Layer\"
    // becomes \"Hide Layer\" for a visible layer. Titles are the keys, so two items with one title
    // would end up as a single entry.
    menu.validateItems();
    std::map<QString, bool> result;
    for (const auto& item : menu.items())
        if (!item->isSeparatorItem())
            result[item->title()] = item->isEnabled();
    return result;
}

// Reads the titles as built, without validating, so the neutral \"Show/Hide Layer\" is still
// there. Separators become \"-\", which lets a comparison cover the grouping too.
QStringList titles(const QXSuperMenu& menu)
{
    QStringList result;
    for (const auto& item : menu.items())
        result << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return result;
}

class LayerMenuTest : public ::testing::Test {
protected:
    // Waits until the mode is current, as the rules that enable the items look at it. The
    // assertion leaves this helper, not the calling test.
    void enterMode(quint64 mode)
    {
        doc.state->transitStartWithRelease(mode);
        ASSERT_TRUE(testsupport::waitUntil([&] { return doc.state->currentMode() == mode; }));
    }
    LayersDocument doc;
};

// Asking twice must give the same controller. The HDR bracket menus and an unknown form are
// answered with null, so callers have to check for it.
TEST_F(LayerMenuTest, OneControllerPerDocument)
{
    QXLayerMenuController* controller = doc.menus();
    ASSERT_TRUE(controller);
    EXPECT_EQ(doc.menus(), controller);
    EXPECT_EQ(controller->mainModel(), std::static_pointer_cast<QXMainModelProtocol>(doc.document));
    EXPECT_FALSE(controller->mainMenuForHDRBrackets());
    EXPECT_FALSE(controller->contextMenuForHDRBrackets());
    EXPECT_FALSE(controller->contextMenuForLayer(doc.layer(1), 2)) << "no third form";
}

// The popover form leaves out the filter items that the standard form has. Its list is compared
// whole, so an added, missing or moved item or separator fails.
TEST_F(LayerMenuTest, PopoverAndStandardForms)
{
    const QStringList popover = titles(*doc.menus()->contextMenuForLayer(doc.layer(1)));
    EXPECT_EQ(popover,
              (QStringList { "Show/Hide Layer", "-", "Delete Layer", "Rasterize Layer", "Duplicate Layer",
                             QStringLiteral("Rename Layer\u2026"), "-", "Blend", "-", "Image Mapping", "-", "Mask" }));
    const QStringList standard = titles(*doc.menus()->menuForLayer(doc.layer(1)));
    for (const char* filterItem : { "Save Filters Preset...", "Reset All Filters", "Delete All Filters" }) {
        EXPECT_FALSE(popover.contains(QString::fromLatin1(filterItem))) << filterItem;
        EXPECT_TRUE(standard.contains(QString::fromLatin1(filterItem))) << filterItem;
    }
    const auto add = titles(*doc.menus()->addLayerContextMenu());
    EXPECT_EQ(add, (QStringList { "Add New Adjustment Layer", "Add New Image Layer...", "Add New Original Image Layer",
                                  "-", "Create New Stamped Layer" }))
        << "no HDR-bracket item";
    EXPECT_EQ(titles(*doc.menus()->layersMenu()), (QStringList { "Merge All Layers", "Merge All Visible Layers" }));
}

// The enabling rules of the context menu, for a middle layer without filters in the hand mode, in the
// crop mode, and for the bottom layer.
TEST_F(LayerMenuTest, ValidationTable)
{
    struct Case {
        const char* name;
        quint64 mode;
        int layer;
        std::map<QString, bool> expected;
    };
    // Comparing whole maps also catches an item that appears or vanishes. In crop mode the items
    // that would change the layer list go off while Blend and Mask stay on; for the bottom layer
    // it is the other way round, with delete and duplicate on but Blend and Mask off.
    const Case cases[] = {
        { "hand mode, middle layer", 2, 1,
          { { "Hide Layer", true }, { "Delete Layer", true }, { "Rasterize Layer", false }, { "Duplicate Layer", true },
            { QStringLiteral("Rename Layer\u2026"), true }, { "Blend", true }, { "Image Mapping", false }, { "Mask", true } } },
        { "crop mode, middle layer", 7, 1,
          { { "Hide Layer", false }, { "Delete Layer", false }, { "Rasterize Layer", false }, { "Duplicate Layer", false },
            { QStringLiteral("Rename Layer\u2026"), false }, { "Blend", true }, { "Image Mapping", false }, { "Mask", true } } },
        // Deleting is the processor's to allow (canRemoveLayer).
        { "hand mode, bottom layer", 2, 0,
          { { "Hide Layer", false }, { "Delete Layer", true }, { "Rasterize Layer", false }, { "Duplicate Layer", true },
            { QStringLiteral("Rename Layer\u2026"), false }, { "Blend", false }, { "Image Mapping", false }, { "Mask", false } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is entered before the menu is made and validated, so the states belong to this
        // case and not to the one before.
        enterMode(c.mode);
        const auto menu = doc.menus()->contextMenuForLayer(doc.layer(c.layer));
        EXPECT_EQ(enabledByTitle(*menu), c.expected);
    }
}

TEST_F(LayerMenuTest, ShowHideTitleAndImageMappingStates)
{
    doc.layer(1)->setEnabled(false);
    doc.settle();
    auto menu = doc.menus()->contextMenuForLayer(doc.layer(1));
    // Looks the title up in the validated menu: a hidden layer must offer to be shown.
    EXPECT_EQ(enabledByTitle(*menu).count(QStringLiteral("Show Layer")), 1u);

    // An image layer: its image mapping is on, and the item that matches its scale mode is on.
    doc.layer(1)->setIsAdjustmentLayer(false);
    doc.layer(1)->setTextureScaleMode(2, false);
    menu = doc.menus()->contextMenuForLayer(doc.layer(1));
    menu->validateItems();
    const auto mapping = std::dynamic_pointer_cast<QXLayerMenuItem>(menu->itemWithTag(QXLayerMenuController::kImageMappingItemTag));
    ASSERT_TRUE(mapping && mapping->submenu());
    EXPECT_TRUE(mapping->isEnabled());
    // The submenu is validated on its own before its marks are read. With scale mode 2 exactly one
    // item may be on, which the comparison with a one-item list checks.
    mapping->submenu()->validateItems();
    QStringList on;
    for (const auto& item : mapping->submenu()->items())
        if (item->state() == QXSuperMenuItem::OnState)
            on << item->title();
    EXPECT_EQ(on, QStringList { "Scale To Fit" });
}

// The menu is held past the closing of the document. Its items must then no longer lead to a
// layer, or a leftover menu could act on a closed document.
TEST_F(LayerMenuTest, ClosingADocumentRemovesMainMenuLinks)
{
    const auto standard = doc.menus()->menuForLayer(doc.layer(1));
    // Shows that the link exists before closing; otherwise the loop below would pass without
    // proving anything.
    ASSERT_TRUE(qxcommands::layerFromObject(standard->items().front()->representedObject()));
    doc.document->close();
    for (const auto& item : standard->items())
        EXPECT_FALSE(qxcommands::layerFromObject(item->representedObject())) << item->title().toStdString();
}

// ---------------------------------------------------------------- adding

TEST_F(LayerMenuTest, AdjustmentLayerGoesAboveTheActiveOneAsOneStep)
{
    // With layer 0 active the new layer has to land at index 1, between existing layers. From the
    // starting top layer, \"above the active one\" and \"at the end\" would be the same place.
    doc.processor->setActiveLayer(doc.layer(0));
    doc.settle();
    const quint64 before = doc.level();
    const auto layer = doc.menus()->addAdjustmentLayerActionShowEffectListController(false);
    doc.settle();
    ASSERT_TRUE(layer);
    EXPECT_EQ(doc.processor->indexOfLayer(layer), 1) << "directly above the active layer";
    EXPECT_EQ(doc.activeIndex(), 1);
    EXPECT_TRUE(layer->isAdjustmentLayer());
    EXPECT_EQ(doc.level(), before + 1);
    EXPECT_EQ(doc.lastStep(), QStringLiteral("New Adjustment Layer: ") + layer->name());
    EXPECT_FALSE(doc.state->isFilterCatalogVisible());

    // None past the list's slots.
    while (doc.processor->canAddNewLayers())
        doc.processor->createLayer();
    // The limit of 20 layers equals the number of rows in the layer list. A further request
    // returns null and leaves the count at 20.
    EXPECT_EQ(doc.processor->layers().size(), 20);
    EXPECT_FALSE(doc.menus()->addAdjustmentLayerActionShowEffectListController(false));
    EXPECT_EQ(doc.processor->layers().size(), 20);
}

// Adds a temporary folder for pictures to the menu fixture; the folder and its files go away with
// the test.
class ImageLayerTest : public LayerMenuTest {
protected:
    QString writeImage(const QString& name, int side)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 40));
        const QString path = QDir(folder.path()).filePath(name);
        image.save(path, "PNG");
        return path;
    }
    // Runs the image road and waits until its progress is over.
    void addImage(const QString& path)
    {
        // The file name serves as the name put into the step's format, so a step reads \"New Image
        // Layer: texture.png\".
        doc.menus()->addImage(QUrl::fromLocalFile(path), QXLayerMenuController::kAddingImageLayerTitle,
                              QFileInfo(path).fileName(), QXLayerMenuController::kNewImageLayerFormat);
        // The load runs on after the call returns, and the progress on the document's window tells
        // when it is over, whether the file was taken or refused.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(&doc.window); }, 20000));
        doc.settle();
    }
    QTemporaryDir folder;
};

TEST_F(ImageLayerTest, RefusedFilesLeaveNoLayerAndNoStep)
{
    struct Case {
        const char* name;
        QString path;
        QString alert;
    };
    QFile text(QDir(folder.path()).filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture\n");
    text.close();
    // One case is a readable picture that is too small, at 40 pixels a side, where the next test's
    // 64 are accepted. The other has a picture's suffix but text inside, so it fails when it is
    // opened.
    const Case cases[] = {
        { "a 40 × 40 picture", writeImage(QStringLiteral("small.png"), 40), QStringLiteral("Incorrect image size") },
        { "a text file named .jpg", text.fileName(), QStringLiteral("The file \"notes.jpg\" could not be opened.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 before = doc.level();
        // The list of layer pointers is kept, not just its length, so a layer that was swapped for
        // another would show up as well.
        const auto layers = doc.processor->layers();
        addImage(c.path);
        EXPECT_EQ(takeAlert(), c.alert);
        EXPECT_EQ(doc.processor->layers(), layers);
        EXPECT_EQ(doc.level(), before);
        // A refusal must also undo the history's temporary mode and its registration lock, or the
        // edits that follow would inherit them.
        EXPECT_FALSE(doc.history->temporaryHistoryMode());
        EXPECT_FALSE(doc.history->disableHistoryRegistration());
    }
}

// The document's three layers become four, and the new one takes index 3 on top, since the top
// layer was active. It must be an image layer with scale mode 1.
TEST_F(ImageLayerTest, AGoodPictureIsOneStepAndTheActiveLayer)
{
    const quint64 before = doc.level();
    addImage(writeImage(QStringLiteral("texture.png"), 64));
    EXPECT_EQ(takeAlert(200), QString());
    ASSERT_EQ(doc.processor->layers().size(), 4);
    const auto layer = doc.layer(3);
    EXPECT_EQ(doc.activeIndex(), 3);
    EXPECT_EQ(layer->name(), QStringLiteral("texture.png"));
    EXPECT_FALSE(layer->isAdjustmentLayer());
    EXPECT_EQ(layer->textureScaleMode(), 1u);
    EXPECT_EQ(doc.level(), before + 1);
    EXPECT_EQ(doc.lastStep(), QStringLiteral("New Image Layer: texture.png"));
}

TEST_F(ImageLayerTest, OriginalImageLayersCountFromTwo)
{
    const QString original = writeImage(QStringLiteral("photo.png"), 64);
    // The document made for the test has to point at a real file first, because the action loads
    // its picture from the document's original URL.
    doc.document->setURL(QUrl::fromLocalFile(original));
    ASSERT_EQ(doc.document->originalImageURL().fileName(), QStringLiteral("photo.png"));
    // The first added layer already gets the number 2, and the second gets 3. Both run on one
    // document, as the count depends on the layers added before.
    for (const char* expected : { "photo.png 2", "photo.png 3" }) {
        doc.menus()->addOriginalImageLayerAction();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(&doc.window); }, 20000));
        doc.settle();
        EXPECT_EQ(std::dynamic_pointer_cast<QXIPLayer>(doc.processor->activeLayer())->name(), QString::fromLatin1(expected));
    }
}

// ---------------------------------------------------------------- merging

TEST_F(LayerMenuTest, MergesAndTheirSteps)
{
    struct Case {
        const char* name;
        quint64 leaveState;
        int active;
        int remaining;
        const char* step;
    };
    // All cases start from three layers. Merging the visible ones with layer 1 active joins layers
    // 0 and 1 and leaves two; merging all leaves one; a stamp keeps the three and adds a fourth.
    const Case cases[] = {
        { "merge visible, middle active: the bottom two", 1, 1, 2, "Merge All Visible Layers" },
        { "merge all", 0, 2, 1, "Merge All Layers" },
        { "stamp", 2, 2, 4, "New Stamped Layer" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayersDocument fresh;
        const auto above = fresh.layer(2);
        fresh.processor->setActiveLayer(fresh.layer(c.active));
        fresh.settle();
        const quint64 before = fresh.level();
        fresh.menus()->mergeLayersWithLeaveState(c.leaveState);
        // Registration is off while the merge runs, so its return marks the end of the work.
        // Reading the level sooner could miss the step.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !fresh.history->disableHistoryRegistration(); }, 20000));
        fresh.settle();
        EXPECT_EQ(fresh.processor->layers().size(), c.remaining);
        if (c.leaveState == 1) {
            EXPECT_EQ(fresh.layer(1), above) << "the layer above the active one stays";
        }
        EXPECT_EQ(fresh.level(), before + 1);
        EXPECT_EQ(fresh.lastStep(), QString::fromLatin1(c.step));
    }
}

// Layers count for this merge when they are visible and not above the active one. With layer 1
// active, layers 0 and 1 qualify; once layer 0 is hidden just one is left and the item goes off.
// Merging all does not follow this rule and stays on.
TEST_F(LayerMenuTest, MergeVisibleNeedsTwoVisibleActiveLayers)
{
    doc.processor->setActiveLayer(doc.layer(1));
    doc.settle();
    EXPECT_TRUE(doc.menus()->validateMergeVisibleLayersItem());
    doc.layer(0)->setEnabled(false);
    doc.settle();
    EXPECT_FALSE(doc.menus()->validateMergeVisibleLayersItem()) << "layer 2 is above the active one, layer 0 hidden";
    EXPECT_TRUE(doc.menus()->validateMergeAllLayersItem());
}

} // namespace
