// The gradient control's hover cursor shows only where its window is the frontmost one under
// the pointer; elsewhere the cursor is left as it is.
#include "Classes/Masks/Gradient/QXGradientControlView.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

TEST(GradientControlCursor, SetOnlyWhereItsWindowIsInFront)
{
    const QPoint was = QCursor::pos();
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* control = new QXGradientControlView(&window);
    control->setGeometry(0, 0, 300, 200);
    control->setWaitForBeginning(false);
    control->setRelativeOrigin(QPointF(0.5, 0.5));
    control->setRelativeHeight(0.2);
    control->turnToDragState();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto hoverAt = [&](QPoint global) {
        QCursor::setPos(global);
        control->updateStateForEvent(control->mapFromGlobal(QPointF(global)));
    };
    hoverAt(control->mapToGlobal(QPoint(150, 100)));
    EXPECT_EQ(control->cursor().shape(), Qt::OpenHandCursor) << "the centre moves the band";

    // Left of the window, where nothing of ours is: the cursor stays.
    control->setCursor(Qt::CrossCursor);
    hoverAt(QPoint(40, 150));
    EXPECT_EQ(control->cursor().shape(), Qt::CrossCursor);
    QCursor::setPos(was);
}
