/*
 * Checks how containers size, collapse and place their content, how a view fades as it gets
 * narrow, and how button states map to booleans. The collapse tests share a fixture that puts an
 * expanded container into a shown host and lets the layout settle, so each starts from the same
 * height. Animated changes are followed by turning the event loop until the container reports that
 * it has stopped.
 */
#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"

#include "TestSupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct CollapsedContainerTest : ::testing::Test {
    // Declared before the container, whose initializer takes its address. As the parent it also
    // deletes the container.
    QWidget host;
    QXCollapsedContainer* container = new QXCollapsedContainer(&host);
    QLabel* content = new QLabel("Histogram");

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container);
        // The stretch takes up the rest of the 400 points, so the container's height is its own
        // and not the host's.
        layout->addStretch();
        content->setFixedHeight(120);
        container->setExpanded(true);
        container->addContentView(content, 6);
        host.resize(240, 400);
        host.show();
        testsupport::spinEventLoop(10);
    }
};

TEST_F(CollapsedContainerTest, ExpandedIsContentPlusSeparator)
{
    // 120 for the label and 6 for the separator.
    EXPECT_EQ(container->height(), 126);
    EXPECT_FALSE(container->isCollapsingConstraintActive());
}

TEST_F(CollapsedContainerTest, CollapsingWithoutAnimationEndsWithNoHeightAndKeepsAlpha)
{
    // Without the second argument the change is complete on return, so no event loop is turned
    // before the checks. Alpha stays at 1, unlike after an animated collapse, which ends at 0.
    container->setExpanded(false);
    EXPECT_TRUE(container->isCollapsingConstraintActive());
    EXPECT_EQ(container->height(), 0);
    EXPECT_EQ(container->sizeHint().height(), 0);
    EXPECT_DOUBLE_EQ(container->contentAlpha(), 1.0);
}

TEST_F(CollapsedContainerTest, AnimatedCollapseTakesNoHeightOnlyAtTheEnd)
{
    container->setExpanded(false, true);
    EXPECT_FALSE(container->isCollapsingConstraintActive()); // not before the slide finished
    ASSERT_TRUE(testsupport::waitUntil([&] { return !container->isAnimating(); }, 3000));
    EXPECT_TRUE(container->isCollapsingConstraintActive());
    EXPECT_EQ(container->height(), 0);
    EXPECT_DOUBLE_EQ(container->contentAlpha(), 0.0);
}

TEST_F(CollapsedContainerTest, ReopenedDuringTheSlideStaysOpen)
{
    container->setExpanded(false, true);
    // Long enough for the slide to have started, so that the reopening interrupts it.
    testsupport::spinEventLoop(60);
    container->setExpanded(true, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !container->isAnimating(); }, 3000));
    // The end of the abandoned collapse must not arrive late and close the container again.
    EXPECT_FALSE(container->isCollapsingConstraintActive());
    EXPECT_EQ(container->height(), 126);
    EXPECT_DOUBLE_EQ(container->contentAlpha(), 1.0);
}

TEST(QXContainer, FitsOrCentresItsContent)
{
    QXContainer container;
    container.resize(200, 100);
    auto* fit = new QWidget;
    container.addContentWithFitToSize(fit);
    // The container was never shown, so the content has to be placed at once and not by a later
    // layout pass.
    EXPECT_EQ(fit->geometry(), QRect(0, 0, 200, 100));
    auto* centred = new QLabel("x");
    centred->setFixedSize(20, 10);
    container.addContentWithAlignCenter(centred, 5, -3);
    // QRect's centre is rounded to whole pixels: (99, 49) for the container, so the label's centre
    // is expected at (104, 46).
    EXPECT_EQ(centred->geometry().center(), QRect(0, 0, 200, 100).center() + QPoint(5, -3));
    container.addContentWithFitToSize(nullptr); // nothing happens
    container.removeContent();
    // Gives a removal that is put off to the event loop the chance to happen before the children
    // are counted.
    testsupport::spinEventLoop(5);
    EXPECT_TRUE(container.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    container.setUserInteractionDisabled(true);
    EXPECT_TRUE(container.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace

#include "Frameworks/QXServices/UI/Controls/QXAutohideView.h"
#include "Frameworks/QXServices/UI/Controls/QXBoolToButtonStateTransformer.h"

namespace {

TEST(QXAutohideView, FadesOverTheLastThreePoints)
{
    struct Case {
        double widthToHide, requested;
    };
    // For a view 100 wide the request is (3 - (widthToHide - 100)) / 3: 102 gives 1/3, and 110
    // gives -7/3, which only the alpha clamps to 0. With room to spare, as for 60, the request
    // itself stops at 1.
    for (const Case& c :
        { Case { 102, 1.0 / 3 }, Case { 110, (3.0 - 10) / 3 }, Case { 100, 1 }, Case { 60, 1 } }) {
        QXAutohideView view;
        view.resize(100, 20);
        view.setWidthToHide(c.widthToHide);
        EXPECT_NEAR(view.requestedAlpha(), c.requested, 1e-9) << c.widthToHide;
        EXPECT_NEAR(view.alpha(), std::clamp(c.requested, 0.0, 1.0), 1e-6) << c.widthToHide;
    }
}

TEST(QXBoolToButtonStateTransformer, OnlyStateOneIsOn)
{
    EXPECT_EQ(QXBoolToButtonStateTransformer::transformedValue(true), 1);
    EXPECT_EQ(QXBoolToButtonStateTransformer::transformedValue(false), 0);
    EXPECT_TRUE(QXBoolToButtonStateTransformer::reverseTransformedValue(1));
    // Qt::Checked has the value 2, so a Qt check state cannot be passed in unconverted: it would
    // read as off.
    EXPECT_FALSE(QXBoolToButtonStateTransformer::reverseTransformedValue(2));
}

} // namespace
