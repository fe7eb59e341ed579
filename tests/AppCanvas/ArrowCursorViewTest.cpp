// Floating panels keep the arrow over their plain parts and leave views with their own cursor
// alone.
#include "Classes/Canvas/ImageView/Cursors/QXArrowCursorView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Differs from the plain child only in answering the cursor protocol. The setters do nothing, so
// the panel cannot switch its custom cursor off.
struct OwnCursor : QWidget, QXCustomCursorProtocol {
    using QWidget::QWidget;
    bool isCustomCursorEnabled() const override { return true; }
    void setCustomCursorEnabled(bool) override { }
    QCursor customCursor() const override { return QCursor(Qt::CrossCursor); }
    void setCustomCursor(const QCursor&) override { }
};
} // namespace

TEST(ArrowCursorView, ForcesTheArrowOverPlainDescendantsOnly)
{
    QWidget window;
    window.resize(300, 200);
    auto* panel = new QXArrowCursorView(&window);
    panel->setGeometry(10, 10, 200, 100);
    auto* plain = new QWidget(panel);
    plain->setGeometry(0, 0, 100, 100);
    auto* own = new OwnCursor(panel);
    own->setGeometry(100, 0, 50, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_NE(panel->eventsMonitor(), 0u);

    // In panel coordinates the children cover x from 0 to 100 and from 100 to 150. So x = 180 hits
    // the bare panel, which is 200 wide, and (250, 150) lies beyond its 200 × 100.
    const struct {
        QPoint inPanel;
        bool forced;
    } cases[] = {
        { { 50, 50 }, true },    // a plain descendant
        { { 120, 50 }, false },  // manages its own cursor
        { { 180, 50 }, false },  // the panel itself
        { { 250, 150 }, false }, // outside
    };
    // The forced case comes first, so the next one also checks that the arrow is released again.
    for (const auto& c : cases) {
        // The position is passed in, so the real pointer's place does not decide the result.
        panel->adjustCursorAtGlobalPosition(panel->mapToGlobal(QPointF(c.inPanel)));
        EXPECT_EQ(panel->isCursorRectsDisabled(), c.forced) << c.inPanel.x();
        EXPECT_EQ(panel->testAttribute(Qt::WA_SetCursor), c.forced) << c.inPanel.x();
        if (c.forced) {
            EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor);
        }
    }
    // Hidden: given back.
    panel->adjustCursorAtGlobalPosition(panel->mapToGlobal(QPointF(50, 50)));
    // The point that has just forced the arrow is tried again after hiding, so only the visibility
    // differs.
    panel->hide();
    panel->adjustCursorAtGlobalPosition(panel->mapToGlobal(QPointF(50, 50)));
    EXPECT_FALSE(panel->isCursorRectsDisabled());
    EXPECT_EQ(panel->customCursor().shape(), Qt::ArrowCursor);
}
