// The canvas cursors drawn offscreen: brush rings, the adjust cursor, turned cursors and the
// crop size popup.
#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The extent of pixels whose colour is mostly orange (the softness ring).
QRect orangeBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 40 && c.red() > 2 * c.blue() + 40 && c.red() > c.green() + 30)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

} // namespace

TEST(CanvasCursors, SoftnessRingSitsOnTheRimAtZeroAndHalfwayAtFull)
{
    // Softness 50: r = 0.75·D, the oval r − 2 wide.
    const QRect half = orangeBounds(qxcursors::brushCursorImage(100, 50, qxcursors::BrushPlain));
    EXPECT_NEAR(half.width(), 73, 2);
    const QRect soft = orangeBounds(qxcursors::brushCursorImage(100, 100, qxcursors::BrushPlain));
    EXPECT_NEAR(soft.width(), 48, 2);
    EXPECT_NEAR(soft.center().x(), 50, 1);
    // (1 − 0.005·s)·D ≤ 2: no ring.
    EXPECT_TRUE(orangeBounds(qxcursors::brushCursorImage(2, 0, qxcursors::BrushPlain)).isNull());
}

TEST(CanvasCursors, MarkOnlyAboveTwentyPoints)
{
    for (const auto& [diameter, marked] : { std::pair { 20.0, false }, std::pair { 40.0, true } }) {
        const QImage plain = qxcursors::brushCursorImage(diameter, 50, qxcursors::BrushPlain);
        const QImage plus = qxcursors::brushCursorImage(diameter, 50, qxcursors::BrushPlus);
        EXPECT_EQ(plain != plus, marked) << diameter;
    }
}

TEST(CanvasCursors, AdjustCursorIsAlways400WithItsHotSpotInTheMiddle)
{
    for (double d : { 30.0, 250.0, 600.0 }) {
        const QCursor c = qxcursors::brushCursorWithDiameter(d, 0, false, true);
        EXPECT_EQ(c.pixmap().size(), QSize(400, 400)) << d;
        EXPECT_EQ(c.hotSpot(), QPoint(200, 200)) << d;
    }
    EXPECT_EQ(qxcursors::brushCursorWithDiameter(51, 0, 0).hotSpot(), QPoint(26, 26));
}

TEST(CanvasCursors, PickerAndTurnedCursorsKeepTheirHotSpots)
{
    EXPECT_EQ(qxcursors::pickerCursor().hotSpot(), QPoint(2, 20));
    EXPECT_EQ(qxcursors::polygonalCursor().hotSpot(), QPoint(15, 15));
    const QCursor turned = qxcursors::leftRightCursor(0.7);
    EXPECT_EQ(turned.hotSpot(), QPoint(turned.pixmap().width() / 2, turned.pixmap().height() / 2));
    // A resize cursor at angle 0 is the north arrow a quarter turn clockwise: horizontal.
    const QImage resize = qxcursors::resizingCursor(0).pixmap().toImage();
    const QImage across = qxcursors::leftRightCursor(0).pixmap().toImage();
    ASSERT_EQ(resize.size(), across.size());
    int differing = 0;
    for (int y = 0; y < resize.height(); ++y)
        for (int x = 0; x < resize.width(); ++x)
            differing += std::abs(qAlpha(resize.pixel(x, y)) - qAlpha(across.pixel(x, y))) > 40;
    EXPECT_LT(differing, resize.width() * resize.height() / 50);
}

TEST(CanvasCursors, SizePopupGoesAwayFromTheDraggedEdge)
{
    const QCursor base = qxcursors::leftRightCursor(0);
    for (quint64 side : { 0u, 2u, 64u })
        EXPECT_EQ(qxcursors::cursorByAddingSizePopup(base, { 300, 200 }, side).pixmap().cacheKey(), base.pixmap().cacheKey());
    // 36: near the top and the left edge → popup right of and below the pointer.
    const QCursor withPopup = qxcursors::cursorByAddingSizePopup(base, { 300, 200 }, 36);
    const QImage image = withPopup.pixmap().toImage();
    const QSize popup = qxcursors::popupWithSize({ 300, 200 }).size();
    const QSize cursor = base.pixmap().size();
    EXPECT_EQ(image.size(), QSize(2 * popup.width() + cursor.width(), 2 * popup.height() + cursor.height()));
    EXPECT_EQ(withPopup.hotSpot(), QPoint(image.width() / 2, image.height() / 2));
    const int px = (image.width() + cursor.width()) / 2;
    EXPECT_GT(qAlpha(image.pixel(px + popup.width() / 2, image.height() - popup.height() / 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(popup.width() / 2, popup.height() / 2)), 0);
}

// The window check: the cursor goes on the view only where its own window is the frontmost of
// this application's windows under the pointer.
TEST(CanvasCursors, SetForViewOnlyWhereItsWindowIsFrontmostUnderThePointer)
{
    QWidget canvasWindow;
    canvasWindow.setGeometry(100, 100, 400, 300);
    QWidget* view = new QWidget(&canvasWindow);
    view->setGeometry(0, 0, 400, 300);
    canvasWindow.show();
    QWidget panel;
    panel.setWindowFlag(Qt::Tool);
    panel.setGeometry(150, 150, 100, 100);
    panel.show();
    panel.raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QCursor picker = qxcursors::pickerCursor();

    struct Case {
        QPoint pointer;
        bool set;
    };
    for (const Case& c : { Case { QPoint(170, 170), false }, Case { QPoint(400, 300), true },
             Case { QPoint(20, 20), false } }) {
        view->unsetCursor();
        EXPECT_EQ(qxcursors::qxSetForView(picker, view, QPointF(c.pointer)), c.set) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(view->testAttribute(Qt::WA_SetCursor), c.set) << c.pointer.x() << "," << c.pointer.y();
    }
}
