/*
 * Tests the mask tool menu and the mask functions panel on a real document that shares its history
 * and image processor with the fixture. A menu is made for one layer, and performing an item must
 * change the active layer, the edited layer and the mode of the application state. The panel works
 * on the edited layer, so that layer gets its mask and is set as edited before the panel loads.
 * Copy and paste run through a pasteboard named by the processor, which the tests also fill
 * directly.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Masks/QXMaskFunctionsController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXMaskPasteboard.h"
#include "QXCore/QXCoreInjectorService.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

class MaskToolsTest : public ::testing::Test {
protected:
    // The locator and the command classes are registered before the document is created. The
    // document then gets the fixture's own history and processor, so what a command does through
    // the document can be read from the fixture.
    void SetUp() override
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
        document = QXDocument::create();
        document->setHistoryManager(fixture.history);
        document->setImageProcessor(fixture.processor);
        document->appState()->transitStartWithRelease(2);
    }
    void TearDown() override { document->close(); }

    // Has to return a reference even when nothing matches, so it records a failure and hands out
    // the first item; the menu must not be empty. ASSERT macros cannot be used here, because they
    // return without a value.
    QXSuperMenuItem& itemTitled(QXSuperMenu& menu, const QString& title)
    {
        for (const auto& item : menu.items())
            if (item->title() == title)
                return *item;
        ADD_FAILURE() << "no item " << title.toStdString();
        return *menu.items().front();
    }

    TestDocument fixture;
    std::shared_ptr<QXDocument> document;
};

} // namespace

TEST_F(MaskToolsTest, TheMenuOfALayerRowMakesItActiveAndEditedAndTheMenuOfAFilterOnlyEdited)
{
    const auto first = fixture.activeLayer();
    const auto second = fixture.processor->createLayer();
    // Puts the first layer back as the active one whatever creating the second did, so that the
    // menu made for the second has something to change.
    fixture.processor->setActiveLayer(first);
    fixture.settle();

    auto rowMenu = QXBrushToolSelectionController::selectionControllerWithMainModel(document, second);
    rowMenu->performItem(itemTitled(*rowMenu, QXBrushToolSelectionController::kRadialMaskTitle));
    EXPECT_EQ(fixture.processor->activeLayer(), second);
    EXPECT_EQ(fixture.processor->editedLayer(), second);
    EXPECT_EQ(document->appState()->currentMode(), 10u);

    // Back to the starting mode and to the first layer. Without this the second layer would still
    // be active, and the check that a filter's menu leaves the active layer alone would have the
    // wrong starting point.
    document->appState()->transitStartWithRelease(2);
    fixture.processor->setActiveLayer(first);
    const auto filter = fixture.addFilter(QStringLiteral("LightAdjustmentLayer"));
    auto filterMenu = QXBrushToolSelectionController::selectionControllerWithMainModel(document, filter);
    filterMenu->performItem(itemTitled(*filterMenu, QXBrushToolSelectionController::kGradientMaskTitle));
    EXPECT_EQ(fixture.processor->editedLayer(), filter);
    EXPECT_EQ(fixture.processor->activeLayer(), first);
    EXPECT_EQ(document->appState()->currentMode(), 9u);

    // Brings the marks up to date with the current mode before they are read; just the tool chosen
    // last may be on.
    filterMenu->validateItems();
    EXPECT_EQ(itemTitled(*filterMenu, QXBrushToolSelectionController::kGradientMaskTitle).state(), QXSuperMenuItem::OnState);
    EXPECT_EQ(itemTitled(*filterMenu, QXBrushToolSelectionController::kBrushTitle).state(), QXSuperMenuItem::OffState);
    EXPECT_EQ(itemTitled(*filterMenu, QXBrushToolSelectionController::kRadialMaskTitle).state(), QXSuperMenuItem::OffState);
    EXPECT_TRUE(itemTitled(*filterMenu, QXBrushToolSelectionController::kLuminosityTitle).isEnabled());
}

TEST_F(MaskToolsTest, FeatherSliderWritesTenTimesItsValueAndPasteWaitsForACopy)
{
    const auto layer = fixture.activeLayer();
    layer->createMask();
    fixture.processor->setEditedLayer(layer);
    QXMaskFunctionsController panel;
    panel.setMainModel(document.get());
    panel.loadViewIfNeeded();

    // The pasteboard is reached by name through static functions, so an earlier copy could still
    // be in it and enable the button.
    QXMaskPasteboard::clearContents(fixture.processor->maskPasteboardName());
    panel.validateBtnPaste();
    EXPECT_FALSE(panel.btnPaste()->isEnabled());
    // No validateBtnPaste() follows, so the copy itself must enable the paste button.
    panel.btnCopy()->click();
    EXPECT_TRUE(panel.btnPaste()->isEnabled());

    // The slider calls its change block as a drag does.
    panel.sliderViewFeather()->setValue(5);
    // The click falls on a whole pixel, so the slider may end up slightly off 5, which the wide
    // tolerance around 50 allows for. The second check is exact: a slider at 4.8 must give a
    // feather of 48.
    QTest::mouseClick(panel.sliderViewFeather(), Qt::LeftButton, {},
        QPoint(int(panel.sliderViewFeather()->positionForValue(5)), panel.sliderViewFeather()->height() - 8));
    EXPECT_NEAR(layer->mask()->feather(), 50, 10 * 0.6);
    EXPECT_DOUBLE_EQ(layer->mask()->feather(), panel.sliderViewFeather()->value() * 10);
}

TEST_F(MaskToolsTest, APasteOfDataOfTheWrongShapeChangesNothing)
{
    const auto layer = fixture.activeLayer();
    layer->createMask();
    fixture.processor->setEditedLayer(layer);
    fixture.settle();
    QXMaskFunctionsController panel;
    panel.setMainModel(document.get());
    panel.loadViewIfNeeded();
    // A real copy supplies well-formed data, so each case below differs from it in one respect.
    panel.btnCopy()->click();
    const auto good = QXMaskPasteboard::dataForType(
        fixture.processor->maskPasteboardName(), QXMaskPasteboard::kQXPasteboardTypeImageAlphaData);
    ASSERT_TRUE(good);

    QByteArray otherSize = *good;
    qint32 width = 0;
    // Treats the first four bytes as the width and raises it by one. Copying the bytes avoids an
    // unaligned read, and data() detaches the array, so the original stays as it was.
    memcpy(&width, otherSize.constData(), sizeof width);
    width += 1;
    memcpy(otherSize.data(), &width, sizeof width);
    // Four bytes too few, four too many, and the right length with a width that no longer fits it.
    // The last one passes a check of the length alone.
    const QByteArray cases[] = { good->left(good->size() - 4), *good + QByteArray(4, '\0'), otherSize };
    for (const QByteArray& data : cases) {
        QXMaskPasteboard::setData(fixture.processor->maskPasteboardName(), data,
            QXMaskPasteboard::kQXPasteboardTypeImageAlphaData);
        // Both are noted anew for each case, so a case that lets something through does not blur
        // the next one. The log would show a change to the mask that never became a history step.
        const quint64 level = fixture.level();
        const auto log = layer->mask()->historyBrushStack();
        panel.btnPaste()->click();
        fixture.settle();
        EXPECT_EQ(fixture.level(), level);
        EXPECT_EQ(layer->mask()->historyBrushStack(), log);
    }
}
