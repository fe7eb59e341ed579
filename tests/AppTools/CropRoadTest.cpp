// The crop road through the real main window: the crop tool from the tools menu, a square
// ratio and a 10° turn, Apply, undo, redo, save the project, reopen it and export.
#include "tests/AppTools/CropToolsTestSupport.h"

#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QImageReader>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using croptest::CropToolsTest;
using mainviewtest::waitForMode;

namespace {

// Waits until the history registers entries again, then gives remaining events 100 ms. The result
// of the wait is dropped: running out of time does not fail here but shows in the checks that
// follow.
void settle(const std::shared_ptr<QXDocument>& document)
{
    const auto history = document->historyManager();
    testsupport::waitUntil([&] { return !history->disableHistoryRegistration(); });
    testsupport::spinEventLoop(100);
}

// The largest difference in a single channel, not a sum: (200, 100, 50) and (204, 97, 50) are 4
// apart.
int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace

TEST_F(CropToolsTest, SquareTurnedCropAppliesUndoesRedoesSavesReopensAndExports)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    // Read straight from the file, so the colour expected of the export has not been through the
    // processor.
    const QImage source = QImageReader(QDir(folder.path()).filePath(QStringLiteral("image.jpg"))).read();
    ASSERT_EQ(source.size(), QSize(600, 400));
    auto& state = *document->appState();
    const auto processor = document->imageProcessor();
    const auto history = document->historyManager();

    // The crop tool from the top bar's tools menu.
    QXZevTopbarViewController* top = nullptr;
    // A typed findChildren depends on the class carrying Q_OBJECT; the dynamic_cast goes by the
    // C++ type alone.
    for (QWidget* child : mainviewtest::mainViewOf(document)->window()->findChildren<QWidget*>())
        if (auto* candidate = dynamic_cast<QXZevTopbarViewController*>(child))
            top = candidate;
    ASSERT_TRUE(top);
    QTest::mouseClick(top->toolsButton(), Qt::LeftButton);
    ASSERT_TRUE(top->toolsMenu());
    // Relies on the crop tool being the first item of the menu; a new order there breaks the wait
    // for crop mode.
    top->toolsMenu()->performItem(*top->toolsMenu()->items()[0]);
    ASSERT_TRUE(waitForMode(state, QXModeCrop, 10000));
    QXCropModeViewController* bar = cropBar(document);
    ASSERT_TRUE(bar);

    // Square, then straightened by 10°: the overlay fits the rectangle and reports it back.
    bar->cropRatioMenuItemSelected(*bar->cropRatioMenu().itemWithTag(1));
    bar->updateAngleWithValue(10);
    bar->endUpdatingAngle();
    auto& crop = settings(document);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // An upright square in a 600 by 400 image could have sides of 400. Turned by 10°, it needs
        // its side times (cos 10° + sin 10°), about 1.158, to fit into 400, so at most about 345.
        // A side below 400 therefore shows that the turn has been taken into account, and not the
        // ratio alone.
        const QRectF r = crop.cropDescription()->cropRect();
        return r.width() == r.height() && r.width() < 400;
    })) << "the overlay makes the crop square";
    // Copied before Apply, as the measure for the processor, the redo and the export.
    const QXTCropDescription chosen = *crop.cropDescription();
    EXPECT_NEAR(chosen.rotation() * 180 / std::numbers::pi, 10, 1e-6);

    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(bar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 15000));
    settle(document);
    // The ratio and the turn together make one step in the history, so a single undo takes both
    // away.
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(history->actionNameOfLevel(level + 1), QXRavxProcessor::kCropApplyActionName);
    ASSERT_TRUE(processor->cropDescription());
    EXPECT_EQ(processor->cropDescription()->cropRect(), chosen.cropRect());
    EXPECT_TRUE(labels.contains(QStringLiteral("Apply")));

    history->undo();
    settle(document);
    // After the undo there may be no description at all or one that changes nothing; both count as
    // no crop.
    EXPECT_FALSE(processor->cropDescription() && !processor->cropDescription()->isIdentity()) << "undo takes the crop away";
    history->redo();
    settle(document);
    ASSERT_TRUE(processor->cropDescription());
    EXPECT_EQ(processor->cropDescription()->cropRect(), chosen.cropRect());

    const auto reopened = mainviewtest::saveAndReopen(*controller, document, QDir(folder.path()).filePath(QStringLiteral("crop.zvrn")));
    ASSERT_TRUE(reopened);
    // The reopened document has a history of its own, so it needs its own wait before the export.
    settle(reopened);

    const QImage image = mainviewtest::exportedImage(reopened);
    ASSERT_EQ(image.size(), chosen.cropRect().size().toSize()) << "the export is the square crop";
    const QRectF r = chosen.cropRect();
    // A turn about the crop's centre leaves the centre where it is, so this one pixel can be
    // compared without working out the angle.
    const QColor expected = source.pixelColor(QPointF(r.center()).toPoint());
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_LE(channelDistance(centre, expected), 10) << "the centre is the source's crop centre";
    // Turned: along one row the vertical gradient (green) changes.
    const int row = image.height() / 2;
    // Untilted, a row would keep one green value. At 10°, a row of about 345 pixels crosses nearly
    // 60 rows of the source. The samples lie 5 pixels inside, clear of the edges.
    EXPECT_GT(std::abs(image.pixelColor(5, row).green() - image.pixelColor(image.width() - 6, row).green()), 15);
}
