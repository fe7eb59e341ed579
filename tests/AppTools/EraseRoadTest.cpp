// The erase road through the real main window: a dark blob on a gradient brushed over on the
// canvas, erased, kept with Done, undone and redone, saved as a project, reopened and exported.
#include "tests/AppTools/RetouchTestSupport.h"

#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <gtest/gtest.h>

using mainviewtest::waitForMode;

namespace {

// Erases a dark disc from a generated gradient and decides from single exported pixels whether it
// is gone. The stroke first builds a mask on the working processor's edited layer, the run button
// fills it there, and Done brings the result into the document. Undo, redo and the reopened
// project are then judged by the same pixel test. Each stage has to settle before the next, since
// the fill and the renders finish later.
constexpr int kWidth = 300, kHeight = 200;
// Centre of the disc in image pixels, y downwards; the picture, the stroke and the checks all use
// it.
const QPoint kBlob(150, 90);

class EraseRoadTest : public retouchtest::RetouchToolsTest { };

} // namespace

TEST_F(EraseRoadTest, ABrushedBlobIsErasedKeptUndoneSavedReopenedAndExported)
{
    const auto gradient = fixtures::gradient(kWidth, kHeight);
    // Squared distance up to 100 makes a disc of radius 10: (160, 90) is dark, (161, 90) is
    // gradient.
    const auto document = openPicture(kWidth, kHeight, [gradient](int x, int y) {
        const int dx = x - kBlob.x(), dy = y - kBlob.y();
        return dx * dx + dy * dy <= 100 ? ravx::PixelRGB<float> { 0.03f, 0.03f, 0.03f } : gradient(x, y);
    });
    ASSERT_TRUE(document);
    const QImage source = mainviewtest::exportedImage(document);
    ASSERT_LT(source.pixelColor(kBlob).green(), 30);
    // Sampled 16 pixels below the centre, 6 beyond the disc's edge, as the colour the fill should
    // come close to.
    const QColor surround = source.pixelColor(kBlob + QPoint(0, 16));

    // Brushed across the blob on the canvas.
    std::vector<QPointF> stroke { kBlob + QPoint(-8, 0) };
    // Together with the first point this gives nine points from x 142 to 158, two pixels apart.
    for (int step = -6; step <= 8; step += 2)
        stroke.push_back(kBlob + QPoint(step, 0));
    auto* eraseBar = eraseStroke(document, 30, stroke, kHeight);
    ASSERT_TRUE(eraseBar);
    auto& state = *document->appState();
    const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state.workingProcessor());
    ASSERT_TRUE(working && working->editedLayer());
    // Checked before the run, because with an empty mask there would be nothing to fill.
    ASSERT_FALSE(working->editedLayer()->isMaskEmpty()) << "the stroke selected something";

    QTest::mouseClick(eraseBar->runButton(), Qt::LeftButton);
    testsupport::spinEventLoop(50);
    // The fill ends some time after the click; a third layer in the working processor marks its
    // arrival, and Done has to wait for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return working->layers().size() == 3; }, 15000));
    settle(document);
    QTest::mouseClick(eraseBar->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 15000));
    settle(document);

    const auto history = document->historyManager();
    // Dark counts as below 30 and filled as above 60, so a half-removed blob passes neither. A
    // null image counts as not erased.
    const auto blobGone = [&](const QImage& image) {
        return !image.isNull() && image.pixelColor(kBlob).green() > 60
            && channelDistance(image.pixelColor(kBlob), surround) <= 40;
    };
    EXPECT_TRUE(blobGone(mainviewtest::exportedImage(document))) << "the blob is filled from its surroundings";
    history->undo();
    settle(document);
    EXPECT_LT(mainviewtest::exportedImage(document).pixelColor(kBlob).green(), 30) << "undo brings the blob back";
    history->redo();
    settle(document);
    EXPECT_TRUE(blobGone(mainviewtest::exportedImage(document)));

    const auto reopened = mainviewtest::saveAndReopen(*controller, document, QDir(folder.path()).filePath(QStringLiteral("erase.zvrn")));
    ASSERT_TRUE(reopened);
    settle(reopened);
    const QImage exported = mainviewtest::exportedImage(reopened);
    ASSERT_EQ(exported.size(), QSize(kWidth, kHeight));
    EXPECT_TRUE(blobGone(exported)) << "the reopened project keeps the erased picture";
    // A pixel far from the blob shows that the fill stayed local; a distance of 3 is allowed
    // between the exports.
    EXPECT_LE(channelDistance(exported.pixelColor(20, 20), source.pixelColor(20, 20)), 3) << "elsewhere unchanged";
}
