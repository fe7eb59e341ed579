#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"

#include "TestSupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct CollapsedContainerTest : ::testing::Test {
    QWidget host;
    QXCollapsedContainer* container = new QXCollapsedContainer(&host);
    QLabel* content = new QLabel("Histogram");

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container);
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
    EXPECT_EQ(container->height(), 126);
    EXPECT_FALSE(container->isCollapsingConstraintActive());
}

TEST_F(CollapsedContainerTest, CollapsingWithoutAnimationEndsWithNoHeightAndKeepsAlpha)
{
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
    testsupport::spinEventLoop(60);
    container->setExpanded(true, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !container->isAnimating(); }, 3000));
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
    EXPECT_EQ(fit->geometry(), QRect(0, 0, 200, 100));
    auto* centred = new QLabel("x");
    centred->setFixedSize(20, 10);
    container.addContentWithAlignCenter(centred, 5, -3);
    EXPECT_EQ(centred->geometry().center(), QRect(0, 0, 200, 100).center() + QPoint(5, -3));
    container.addContentWithFitToSize(nullptr); // nothing happens
    container.removeContent();
    testsupport::spinEventLoop(5);
    EXPECT_TRUE(container.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    container.setUserInteractionDisabled(true);
    EXPECT_TRUE(container.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
