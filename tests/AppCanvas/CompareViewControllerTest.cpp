// The before/after container: the line's range, drag, reset and placement, the fades, the line's
// picture, and the canvas's split compare through the real controller.
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "tests/common/MouseSupport.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

namespace {

// 1200 × 500, shown, with the visible image from x = 100, 1000 wide.
struct Container {
    QWidget window;
    QXSCompareViewController* compare;
    QWidget* main;
    QWidget* before;
    Container()
    {
        window.resize(1200, 500);
        compare = new QXSCompareViewController(&window);
        compare->setGeometry(0, 0, 1200, 500);
        main = new QWidget;
        before = new QWidget;
        compare->setMainView(main);
        compare->setCompareView(before);
        window.show();
        compare->setMainViewContentFrame({ 100, 0, 1000, 500 });
    }
    void drag(double fromX, double toX)
    {
        QXSSplitLineView* line = compare->splitLineView();
        const QPointF start(line->width() / 2.0, 100);
        QTest::mousePress(line, Qt::LeftButton, {}, start.toPoint());
        const QPointF to = line->mapFrom(compare, QPointF(toX, 100));
        QMouseEvent move(QEvent::MouseMove, to, line->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(line, &move);
        QTest::mouseRelease(line, Qt::LeftButton, {}, to.toPoint());
        (void)fromX;
    }
};

constexpr double kLine = QXSCompareViewController::kSplitLineViewWidth;
// The height of the main window's option bar over the canvas (the main view's kOptionBarHeight).
constexpr int kMainWindowOptionBarHeight = 44;

} // namespace

TEST(CompareViewController, TheLineKeepsToTheVisibleImageLessItsMargins)
{
    Container c;
    // Margin 50 and the line's width: (154, 896) with a line view 8 wide.
    EXPECT_EQ(c.compare->positionRange(), (qxsplitline::Range { quint64(150 + kLine), quint64(900 - kLine) }));
    EXPECT_DOUBLE_EQ(c.compare->splitFactor(), 0.5);
    EXPECT_DOUBLE_EQ(c.compare->splitLineCentre(), std::floor(0.5 * (900 - kLine)) + 150 + kLine);

    const struct {
        double x;
        double centre;
    } drags[] = { { 2000, 1050 }, { -500, 150 }, { 500, 500 } };
    for (const auto& d : drags) {
        c.drag(c.compare->splitLineCentre(), d.x);
        EXPECT_NEAR(c.compare->splitLineCentre(), d.centre, 1) << d.x;
        EXPECT_FALSE(c.compare->isSplitLineAnimating());
    }
    // Only the second click of a double click resets, at once.
    QTest::mouseClick(c.compare->splitLineView(), Qt::LeftButton);
    EXPECT_NE(c.compare->splitFactor(), 0.5);
    testsupport::doubleClick(c.compare->splitLineView());
    EXPECT_DOUBLE_EQ(c.compare->splitFactor(), 0.5);
    EXPECT_FALSE(c.compare->isSplitLineAnimating());

    // No content frame: the whole view.
    c.compare->setMainViewContentFrame({});
    EXPECT_EQ(c.compare->positionRange(), (qxsplitline::Range { quint64(60 + kLine), quint64(1080 - kLine) }));
}

TEST(CompareViewController, TheLineRunsDownTheVisibleImageBelowWhatCoversTheTop)
{
    Container c;
    c.compare->setCompareMode(1);
    const struct {
        QRectF content;
        int inset;
        int top, bottom;
    } cases[] = {
        { { 100, 0, 1000, 500 }, 0, 0, 500 },     // the image fills the view
        { { 100, 120, 1000, 300 }, 0, 120, 420 }, // a smaller image: its rows only
        { { 100, 0, 1000, 500 }, 42, 42, 500 },   // under an option bar 42 high
        { { 100, 20, 1000, 300.5 }, 42, 42, 321 },
        { {}, 42, 42, 500 },                      // no content frame: the whole view
    };
    for (const auto& k : cases) {
        c.compare->setTopInset(k.inset);
        c.compare->setMainViewContentFrame(k.content);
        const QRect line = c.compare->splitLineView()->geometry();
        EXPECT_EQ(line.top(), k.top) << k.content.y() << " inset " << k.inset;
        EXPECT_EQ(line.bottom() + 1, k.bottom) << k.content.y() << " inset " << k.inset;
        EXPECT_EQ(line.center().x(), int(std::lround(c.compare->splitLineCentre())) - 1);
    }
}

TEST(CompareViewController, AShrunkImageMovesTheLineBackAnimatedKeepingItsFactor)
{
    Container c;
    c.compare->setSplitFactor(1.0);
    EXPECT_DOUBLE_EQ(c.compare->splitLineCentre(), 1050);
    c.compare->setMainViewContentFrame({ 100, 0, 400, 500 });
    EXPECT_TRUE(c.compare->isSplitLineAnimating());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c.compare->isSplitLineAnimating(); }));
    EXPECT_DOUBLE_EQ(c.compare->splitFactor(), 1.0);
    EXPECT_DOUBLE_EQ(c.compare->splitLineCentre(), 100 + 20 + kLine + (400 - 40 - kLine));
    // The compare half ends at the line.
    EXPECT_EQ(c.compare->compareViewContainer()->width(), int(c.compare->splitLineCentre()));
    EXPECT_EQ(c.before->width(), 1200);
}

TEST(CompareViewController, SplitModeFadesTheLineCaptionsAndCompareHalfInAndOut)
{
    Container c;
    QWidget* faded[] = { c.compare->splitLineView(), c.compare->beforeAfterLabelsContainer(), c.compare->toolbarBackground(),
                         c.compare->compareViewContainer() };
    for (QWidget* view : faded)
        EXPECT_TRUE(view->isHidden());
    c.compare->setCompareMode(1);
    for (QWidget* view : faded) {
        EXPECT_FALSE(view->isHidden());
        EXPECT_DOUBLE_EQ(qxview::alphaValue(view), 1.0);
    }
    // Captions off: line and compare half stay.
    // The fades end hiding what they faded out; the timeout only fails.
    c.compare->setBeforeAfterLabelsVisible(false);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return c.compare->beforeAfterLabelsContainer()->isHidden() && c.compare->toolbarBackground()->isHidden();
    }));
    EXPECT_FALSE(c.compare->splitLineView()->isHidden());

    c.compare->setCompareMode(0);
    EXPECT_FALSE(c.compare->splitLineView()->isHidden()); // still fading
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::ranges::all_of(faded, &QWidget::isHidden); }));
}

TEST(CompareViewController, TheLinePaintsItsStripeOrTheWholeWidth)
{
    const struct {
        double lineWidth;
        int firstOrange, lastOrange;
    } cases[] = { { 0, 1, 6 }, { 4, 3, 4 } };
    for (const auto& k : cases) {
        QXSSplitLineView line;
        line.resize(8, 20);
        line.setLineWidth(k.lineWidth);
        QImage shot(8, 20, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        line.render(&shot, {}, {}, QWidget::RenderFlags());
        for (int x = 0; x < 8; ++x) {
            const QColor seen = shot.pixelColor(x, 10);
            if (x >= k.firstOrange && x <= k.lastOrange)
                EXPECT_EQ(seen.rgb(), QXSSplitLineView::kLineColor.rgb()) << k.lineWidth << " x " << x;
            else if (x == k.firstOrange - 1 || x == k.lastOrange + 1)
                EXPECT_EQ(seen.rgb(), QColor(Qt::black).rgb()) << k.lineWidth << " x " << x;
            else
                EXPECT_EQ(seen.alpha(), 0) << k.lineWidth << " x " << x;
        }
    }
}

namespace previewtest {

TEST_F(PreviewTest, SplitCompareShowsTheUneditedHalfAndQuickCompareLeavesItsAlpha)
{
    openDocument(900, 600);
    // As in the main window, whose option bar covers the canvas's top: the zoom label stands
    // below it, clear of the Before and After captions.
    controller->setTopOverlayHeight(kMainWindowOptionBarHeight);
    QXSCompareViewController* compare = controller->compareViewController();
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->mainView(), controller->imageView());
    EXPECT_EQ(compare->compareView(), controller->compareImageView());
    // The visible image's frame came with the region.
    EXPECT_GT(compare->mainViewContentFrame().width(), 0);

    const auto state = document->appState();
    state->setCompareEnabled(true);
    step(0.3);
    EXPECT_EQ(compare->compareMode(), 1u);
    // The fade in ends at full alpha.
    EXPECT_TRUE(testsupport::waitUntil([&] { return qxview::alphaValue(compare->compareViewContainer()) == 1.0; }));
    EXPECT_FALSE(compare->compareViewContainer()->isHidden());
    EXPECT_FALSE(compare->splitLineView()->isHidden());
    const QRectF visible = compare->mainViewContentFrame();
    EXPECT_GE(compare->splitLineCentre(), visible.left());
    EXPECT_LE(compare->splitLineCentre(), visible.right());
    EXPECT_TRUE(controller->view()->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("preview-split-compare.png"))));

    // Quick compare ends the split but leaves the compare half's alpha as it is.
    state->setQuickCompareEnabled(true);
    EXPECT_EQ(compare->compareMode(), 0u);
    // The line's fade out ends hiding it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return compare->splitLineView()->isHidden(); }));
    EXPECT_DOUBLE_EQ(qxview::alphaValue(compare->compareViewContainer()), 1.0);
}

} // namespace previewtest
