// Pictures of free transform and the lens panel for review (build/<preset>/screenshots/):
// the transform bar, the frame over the image plain and mirrored, the lens panel in 1007 and 1008.
#include "tests/AppTools/TransformToolsTestSupport.h"

#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Tools/Lens/QXLensAndTransformAdjustVC.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QTest>

#include <gtest/gtest.h>

using mainviewtest::screenshotPath;
using mainviewtest::waitForMode;
using transformtest::TransformToolsTest;

// One document carries the whole run, so the order matters: the transform pictures come first, the
// transform is cancelled, and then the lens panel is opened from the hand mode.
TEST_F(TransformToolsTest, SavesTheBarTheFrameAndTheLensPanel)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    ASSERT_TRUE(addImageLayer(document, 300, 200));
    QXTransformModeViewController* bar = enterTransform(document);
    ASSERT_TRUE(bar);
    QXTransformControlView* frame = frameOf(document);
    ASSERT_TRUE(frame);
    // A smaller, turned frame so the handles stand clear of the window's edges.
    const QPointF corner = frame->getAfffineTransform().map(frame->controlPointCenterForType(3));
    // The corner is dropped at 0.6 of its distance from the centre. A corner 100 points to the
    // right of the centre and 50 above it ends 60 to the right and 30 above.
    dragFrame(*frame, corner, frame->absoluteCenter() + (corner - frame->absoluteCenter()) * 0.6);
    settle(document);
    bar->updateAngleWithValue(12);
    settle(document);
    testsupport::spinEventLoop(300);
    EXPECT_TRUE(bar->grab().save(screenshotPath(QStringLiteral("transform-bar.png"))));
    EXPECT_TRUE(bar->window()->grab().save(screenshotPath(QStringLiteral("transform-frame.png"))));

    QTest::mouseClick(bar->flipHorizontalButton(), Qt::LeftButton);
    settle(document);
    testsupport::spinEventLoop(300);
    // A negative width is how the frame records a horizontal flip, so the sign is checked here and
    // not the amount.
    EXPECT_LT(frame->size().width(), 0) << "the frame follows the mirrored layer";
    EXPECT_TRUE(bar->window()->grab().save(screenshotPath(QStringLiteral("transform-frame-mirrored.png"))));

    // Cancelling leaves the transform mode, and the wait for the hand mode keeps the lens modes
    // from starting in the middle of that change.
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 15000));
    QXLensAndTransformAdjustVC* panel = nullptr;
    // The search casts each child widget to its C++ type. If more than one list matched, the last
    // would win.
    for (QWidget* child : mainviewtest::mainViewOf(document)->findChildren<QWidget*>())
        if (auto* list = dynamic_cast<QXAdjustListViewController*>(child))
            panel = dynamic_cast<QXLensAndTransformAdjustVC*>(list->lensCorrectionVC());
    ASSERT_TRUE(panel);
    // Both modes are shown by the same panel object, found once above, so each round changes the
    // mode and grabs that panel again.
    for (const auto& [mode, name] : { std::pair { quint64(QXModeFilterLensCorrection), "lens-panel-1007.png" },
                                      std::pair { quint64(QXModeFilterTransform), "lens-panel-1008.png" } }) {
        document->appState()->transitStartWithRelease(mode);
        ASSERT_TRUE(waitForMode(*document->appState(), mode, 10000));
        testsupport::spinEventLoop(400);
        EXPECT_TRUE(panel->grab().save(screenshotPath(QString::fromLatin1(name))));
        if (mode == QXModeFilterTransform) {
            EXPECT_TRUE(panel->window()->grab().save(screenshotPath(QStringLiteral("lens-panel-window.png"))));
        }
        // Going back to the hand mode makes each round start from the same state.
        document->appState()->transitStartWithRelease(QXModeHand);
        ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand, 10000));
    }
}
