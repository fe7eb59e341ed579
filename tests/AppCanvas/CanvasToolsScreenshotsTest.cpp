/*
 * Renders the histogram panel in three states and a magnified lens image, and saves them as
 * pictures. The panel is created through the injector for an open document, then driven by events
 * and clicks in one continuous sequence, so each picture builds on the state before it. Since
 * images are produced asynchronously, every stage waits for its result before saving.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Canvas/Histogram/QXHistogramViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QTest>

using namespace previewtest;

namespace {

// The assertion leaves only this helper; the calling test goes on to its next picture.
void save(const QImage& image, const QString& name)
{
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(QDir(testsupport::screenshotFolder()).filePath(name)));
}

} // namespace

// screenshots/histogram-*.png: the panel at rest, with the pointer over it and a zone chosen,
// in luminance; pipette-lens.png: a 20 × 20 lens image, each pixel drawn as an 8 × 8 block.
TEST_F(PreviewTest, CanvasToolsScreenshots)
{
    QXApplicationAppearance::apply();
    openDocument(600, 400);
    const auto made = QXInjectorService::shared().makeInstanceByProtocol<QXHistogramProtocol>(document);
    // Only borrowed: `made` owns the panel and has to stay in scope while it is used.
    auto* panel = dynamic_cast<QXHistogramViewController*>(made.get());
    ASSERT_TRUE(panel);
    panel->setMainModel(document);
    panel->resize(280, QXHistogramViewController::kPanelHeight);
    panel->show();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !panel->histogramView()->histogramImage().isNull(); }, 10000));
    testsupport::spinEventLoop(400);
    save(panel->grab().toImage(), QStringLiteral("histogram-panel.png"));

    // No leave follows, so the panel stays in its hover state for the pictures below.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(panel, &enter);
    QTest::mouseClick(panel->numbersBarView()->cells()[7], Qt::LeftButton);
    QTest::mouseClick(panel->shadowsClipButton(), Qt::LeftButton);
    testsupport::spinEventLoop(400);
    save(panel->grab().toImage(), QStringLiteral("histogram-panel-hover.png"));

    // Taken before the type changes: a differing key proves that a new image has arrived, where a
    // null test would accept the old one.
    const qint64 key = panel->histogramView()->histogramImage().cacheKey();
    panel->histogramView()->setType(4);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return panel->histogramView()->histogramImage().cacheKey() != key; }, 10000));
    testsupport::spinEventLoop(50);
    save(panel->grab().toImage(), QStringLiteral("histogram-luminance.png"));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QXImageView* view = controller->imageView();
    const QRectF visible = view->frameForImageVisiblePart();
    // The point passes from view to widget to screen coordinates, as the lens request takes a
    // global position.
    const QPointF screen = view->viewport()->mapToGlobal(view->widgetPointFromView(visible.center()));
    QImage lens;
    controller->getLensImageForPoint(
        screen, { 20, 20 }, [&](const QImage& image, const QColor&) { lens = image; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lens.isNull(); }, 10000));
    // FastTransformation does not blend neighbouring pixels, so each keeps hard edges.
    save(lens.scaled(lens.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation),
        QStringLiteral("pipette-lens.png"));
}
