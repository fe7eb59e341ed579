/*
 * Checks the bars of modes 9 and 10 against a document. Previews put a gradient into the layer's
 * mask; leaving the mode, changing the edited layer or pressing Apply turns it into one history
 * step, while Reset drops it. The fixture enters the mode, makes the bar and gives it the
 * document. Part of the work finishes later, so doc.settle() or waitUntil stands between an action
 * and the checks on its outcome.
 */
#include "tests/Masks/MaskTestSupport.h"

#include "Classes/Commands/QXDocumentCommands.h"

#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace maskstest;

namespace {

class MaskModesTest : public ::testing::Test {
protected:
    // Enters `mode` for the active layer and makes its bar as the option bar factory does.
    template <class Bar> Bar* enter(quint64 mode)
    {
        layer = doc.layer();
        // The mode is entered first, so it is already in place when the bar gets its model.
        doc.enterMode(mode, layer);
        auto* made = new Bar;
        made->setMainModel(std::static_pointer_cast<QXMainModelProtocol>(doc.document));
        bar = made;
        return made;
    }
    // Runs before the fixture's members are destroyed, so the bar goes while its document is still
    // there.
    void TearDown() override { delete bar.data(); }

    MaskDocument doc;
    std::shared_ptr<QXIPLayer> layer;
    // The base type holds either bar. As a QPointer it turns null when a test deletes the bar, and
    // TearDown then deletes a null pointer, which does nothing.
    QPointer<QXGradientModeController> bar;
};

} // namespace

TEST_F(MaskModesTest, LeavingAModeWithADrawnGradientAppliesItAsOneStep)
{
    const struct {
        quint64 mode;
        const char* step;
    } cases[] = { { 9, "Gradient Mask: Apply" }, { 10, "Radial Mask: Apply" } };
    for (const auto& c : cases) {
        if (c.mode == 9)
            enter<QXGradientModeController>(c.mode);
        else
            enter<QXRadialGradientModeController>(c.mode);
        EXPECT_EQ(bar->layer(), layer);
        c.mode == 9 ? doc.previewGradient(layer, false) : doc.previewRadial(layer, false);
        // Read after the preview, so the difference of 1 belongs to leaving the mode alone.
        const quint64 before = doc.level();
        doc.state()->transitStartWithRelease(2);
        doc.settle();
        EXPECT_EQ(doc.state()->currentMode(), 2u);
        EXPECT_EQ(doc.level(), before + 1) << c.step;
        EXPECT_EQ(doc.lastStep(), QString::fromLatin1(c.step));
        EXPECT_TRUE(waitUntil([&] { return layer->hasMask(); }));
        EXPECT_EQ(bar->layer(), nullptr) << "an apply lets go of the layer";
        // Kept from before the undo, as the mask has to differ from it afterwards.
        const std::vector<float> applied = maskValues(layer);
        doc.history->undo();
        doc.settle();
        EXPECT_NE(maskValues(layer), applied) << "the step undoes the gradient";
        // The next pass makes another bar for the same document, and enter would just overwrite
        // the pointer, so this one has to go first.
        delete bar.data();
    }
}

TEST_F(MaskModesTest, ResetThenLeaveRegistersNothing)
{
    enter<QXGradientModeController>(9);
    EXPECT_EQ(bar->mask(), nullptr) << "the layer had no mask";
    doc.previewGradient(layer, false);
    ASSERT_TRUE(waitUntil([&] { return layer->hasMask(); }));
    int clears = 0;
    // Despite the "Radial" in its name, this notification is also expected when the bar of mode 9
    // is reset.
    QXNotificationObserver clear(QXDocumentCommands::kQXRadialGradientMaskClearNotification, doc.state().get(),
        [&](const QXNotification&) { ++clears; });
    const quint64 before = doc.level();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    doc.settle();
    EXPECT_EQ(clears, 1) << "the canvas shows a fresh control";
    EXPECT_TRUE(waitUntil([&] { return !layer->hasMask(); })) << "back to no mask";
    EXPECT_EQ(bar->layer(), layer) << "the bar keeps its layer for a later drawing";
    doc.state()->transitStartWithRelease(2);
    doc.settle();
    EXPECT_EQ(doc.level(), before) << "nothing drawn since Reset: no apply step";
    // Leaves time for a preview still under way; one that arrived late would put the mask back.
    testsupport::spinEventLoop(200);
    EXPECT_FALSE(layer->hasMask()) << "and the gradient does not come back";
}

TEST_F(MaskModesTest, ResetThenDrawAgainAppliesTheNewGradient)
{
    enter<QXRadialGradientModeController>(10);
    doc.previewRadial(layer, false);
    QXNotificationCenter::defaultCenter().post(QXDocumentCommands::kQXResetToInitialMaskNotification, doc.state().get());
    doc.settle();
    doc.previewRadial(layer, false);
    // Read after the Reset and the second preview, so only the step made on leaving is counted.
    const quint64 before = doc.level();
    doc.state()->transitStartWithRelease(2);
    doc.settle();
    EXPECT_EQ(doc.level(), before + 1);
    EXPECT_EQ(doc.lastStep(), QStringLiteral("Radial Mask: Apply"));
}

TEST_F(MaskModesTest, ChangingTheEditedLayerCommitsOnTheOldLayerFirst)
{
    enter<QXGradientModeController>(9);
    const auto second = doc.processor->createLayer();
    // A mask filled with 0.4 makes this layer's snapshot easy to recognise at the end of the test.
    second->createMaskAndFillWith(0.4, true);
    doc.settle();
    doc.previewGradient(layer, false);
    const quint64 before = doc.level();
    // The mode stays the same: changing the layer is enough to bring the commit. The level rises
    // by exactly 1, so the change of layer adds no step of its own.
    doc.processor->setEditedLayer(second);
    doc.settle();
    EXPECT_EQ(doc.level(), before + 1);
    EXPECT_EQ(doc.lastStep(), QStringLiteral("Gradient Mask: Apply"));
    EXPECT_TRUE(layer->hasMask()) << "committed on the old layer";
    EXPECT_EQ(bar->layer(), second);
    ASSERT_NE(bar->mask(), nullptr) << "a fresh snapshot of the new layer";
    EXPECT_NEAR(bar->mask()->buffer()->front(), 0.4, 1e-6);
}

TEST_F(MaskModesTest, ApplyButtonLeavesTheModeAndInvertStaysUsable)
{
    auto* radial = enter<QXRadialGradientModeController>(10);
    int inverts = 0;
    QXNotificationObserver invert(QXAppStateService::kQXRadialGradientToolDidInvertNotification, doc.state().get(),
        [&](const QXNotification& n) {
            // The check on the next line runs only if the notification arrives; the count tested
            // after the click proves that it did, and once.
            ++inverts;
            EXPECT_EQ(n.userInfo.value(QStringLiteral("Mode")).toInt(), 1);
        });
    QTest::mouseClick(radial->invertButton(), Qt::LeftButton);
    EXPECT_EQ(inverts, 1);
    EXPECT_TRUE(radial->invertButton()->isEnabled());
    // Invert does not stay down after a click, so it can be clicked again.
    EXPECT_FALSE(radial->invertButton()->pushed());

    doc.previewRadial(layer, false);
    const quint64 before = doc.level();
    QTest::mouseClick(radial->applyButton(), Qt::LeftButton);
    // Checked before settle: the click itself disables the button, so it cannot be clicked again
    // while the mode is being left.
    EXPECT_FALSE(radial->applyButton()->isEnabled());
    doc.settle();
    EXPECT_EQ(doc.state()->currentMode(), 2u) << "back to the hand mode";
    EXPECT_EQ(doc.level(), before + 1);
}

TEST_F(MaskModesTest, ABarTakenAwayDuringItsApplyLetsTheTransitFinish)
{
    enter<QXGradientModeController>(9);
    doc.previewGradient(layer, false);
    // Whatever hears of the new step takes the bar away while the apply still runs.
    QXNotificationObserver remover(kQXHistoryManagerRegisterNewStateNotification, nullptr,
        [&](const QXNotification&) { delete bar.data(); });
    // Leaving registers the step, the observer deletes the bar during that notification, and the
    // transit has to complete without it.
    doc.state()->transitStartWithRelease(2);
    doc.settle();
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(doc.state()->currentMode(), 2u) << "not left waiting in the transit";
    EXPECT_EQ(doc.state()->transitCount(), 0);
    EXPECT_EQ(doc.lastStep(), QStringLiteral("Gradient Mask: Apply"));
}

TEST_F(MaskModesTest, ShowMaskFollowsTheBrushSettings)
{
    enter<QXGradientModeController>(9);
    auto& brush = doc.state()->brushSettings();
    // The first half goes from button to setting, the second from a setting changed elsewhere back
    // to the button.
    QTest::mouseClick(bar->showMaskButton(), Qt::LeftButton);
    EXPECT_TRUE(brush.showMask());
    EXPECT_TRUE(bar->showMaskButton()->pushed());
    brush.setShowMask(false);
    EXPECT_FALSE(bar->showMaskButton()->pushed());
}
