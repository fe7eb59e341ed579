// The free-transform road through the real main window: a JPEG with a second image layer, free
// transform from the tools menu, a corner dragged and a 30° turn, Done, undo inside and outside
// the mode, save the project, reopen it and export: the layer stands where it was put.
#include "tests/AppTools/TransformToolsTestSupport.h"

#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QLineF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using mainviewtest::waitForMode;
using transformtest::TransformToolsTest;

namespace {

// Transforms come back from the history in single precision: compared where they put the corners.
bool samePlacement(const std::optional<QTransform>& a, const QTransform& b)
{
    if (!a)
        return false;
    for (const QPointF& corner : { QPointF(0, 0), QPointF(300, 0), QPointF(0, 200), QPointF(300, 200) })
        if (QLineF(a->map(corner), b.map(corner)).length() > 0.01)
            return false;
    return true;
}

bool isRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// An image point (y-up canvas pixels) in an exported picture of the canvas's size (y-down).
QColor exportedAt(const QImage& image, const QPointF& canvasPoint)
{
    return image.pixelColor(int(std::lround(canvasPoint.x())), int(std::lround(image.height() - canvasPoint.y())));
}

} // namespace

TEST_F(TransformToolsTest, DragTurnDoneUndoSaveReopenExport)
{
    const auto document = openSettled(600, 400);
    ASSERT_TRUE(document);
    const auto layer = addImageLayer(document, 300, 200);
    ASSERT_TRUE(layer);
    auto& state = *document->appState();
    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();

    // Free transform from the top bar's tools menu.
    QXZevTopbarViewController* top = nullptr;
    for (QWidget* child : mainviewtest::mainViewOf(document)->window()->findChildren<QWidget*>())
        if (auto* candidate = dynamic_cast<QXZevTopbarViewController*>(child))
            top = candidate;
    ASSERT_TRUE(top);
    QTest::mouseClick(top->toolsButton(), Qt::LeftButton);
    ASSERT_TRUE(top->toolsMenu());
    std::shared_ptr<QXSuperMenuItem> transformItem;
    for (const auto& item : top->toolsMenu()->items())
        if (!item->isSeparatorItem() && item->representedObject().toULongLong() == QXModeTransform)
            transformItem = item;
    ASSERT_TRUE(transformItem);
    top->toolsMenu()->performItem(*transformItem);
    ASSERT_TRUE(waitForMode(state, QXModeTransform, 15000));
    testsupport::spinEventLoop(100);
    QXTransformModeViewController* bar = transformBar(document);
    QXTransformControlView* frame = frameOf(document);
    ASSERT_TRUE(bar && frame);

    // The top-right corner halfway in, then a 30° turn typed through the bar.
    const QPointF corner = frame->getAfffineTransform().map(frame->controlPointCenterForType(3));
    const QPointF opposite = frame->absoluteBottomLeft();
    dragFrame(*frame, corner, opposite + (corner - opposite) / 2);
    settle(document);
    bar->updateAngleWithValue(30);
    settle(document);
    EXPECT_NEAR(transformSettings(document).angle(), 30, 1e-3);
    EXPECT_NEAR(transformSettings(document).size().width(), 300, 3) << "half the stretched width";
    ASSERT_TRUE(layer->affineTransform());
    const QTransform placed = *layer->affineTransform();

    // Undo inside the mode walks its own steps.
    const auto own = document->historyManager();
    ASSERT_NE(own, history);
    own->undo();
    settle(document);
    EXPECT_FALSE(samePlacement(layer->affineTransform(), placed));
    own->redo();
    settle(document);
    ASSERT_TRUE(layer->affineTransform());
    EXPECT_TRUE(samePlacement(layer->affineTransform(), placed));

    QTest::mouseClick(bar->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 15000));
    settle(document);
    EXPECT_EQ(document->historyManager(), history);
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(history->unlocalizedActionNameOfLevel(level + 1), QStringLiteral("Free Transform: Apply"));

    // Undo outside the mode takes the whole transform back, redo brings it again.
    history->undo();
    settle(document);
    auto current = document->imageProcessor()->getLastTextureLayer();
    ASSERT_TRUE(current);
    EXPECT_FALSE(samePlacement(current->affineTransform(), placed));
    history->redo();
    settle(document);
    current = document->imageProcessor()->getLastTextureLayer();
    ASSERT_TRUE(current && current->affineTransform());
    EXPECT_TRUE(samePlacement(current->affineTransform(), placed));

    const auto reopened = mainviewtest::saveAndReopen(*controller, document, QDir(folder.path()).filePath(QStringLiteral("transform.zvrn")));
    ASSERT_TRUE(reopened);
    settle(reopened);

    const QImage image = mainviewtest::exportedImage(reopened);
    ASSERT_EQ(image.size(), QSize(600, 400));
    // Inside the turned layer: red; the canvas corners it left: the gradient below.
    const QPointF centre = placed.map(QPointF(150, 100));
    EXPECT_TRUE(isRed(exportedAt(image, centre))) << "the layer's centre";
    int inside = 0;
    for (const QPointF& point : { QPointF(40, 40), QPointF(260, 40), QPointF(40, 160), QPointF(260, 160) }) {
        const QPointF at = placed.map(point);
        if (!QRectF(2, 2, 596, 396).contains(at))
            continue; // turned off the canvas
        ++inside;
        EXPECT_TRUE(isRed(exportedAt(image, at))) << at.x() << "," << at.y();
    }
    EXPECT_GE(inside, 2);
    for (const QPointF& away : { QPointF(590, 390), QPointF(590, 10), QPointF(10, 390) }) {
        if (QRectF(0, 0, 300, 200).contains(placed.inverted().map(away)))
            continue; // covered after all
        EXPECT_FALSE(isRed(exportedAt(image, away))) << away.x() << "," << away.y();
    }
}
