// The mask tools as a user reaches them in the main window: a layer row's brush button opens the
// mask tool menu, the chosen mode's bar and the canvas's control or brush edit the layer's mask,
// Esc applies, undo takes it back; what the canvas shows is read from its pixels.
#include "tests/AppMainView/MainViewTestHelpers.h"
#include "tests/AppMainView/MainViewTestSupport.h"

#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewGLLayer.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/QXLayersListHeaderController.h"
#include "Classes/Layers/Row/QXLayerImageButton.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"
#include "Classes/Masks/Gradient/QXGradientControlView.h"
#include "Classes/Masks/Gradient/QXGradientModeController.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientModeController.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "fixtures/Fixtures.h"
#include "ravx/io/Orientation.h"
#include "ravx/processor/ImageLayer.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace mainviewtest;

namespace {

int difference(const QImage& a, const QImage& b, QPoint at);
void drag(QWidget* view, QPoint from, QPoint to, int steps = 8);

// Rows of the mask tool menu, top to bottom.
enum MenuRow { BrushRow = 0, RadialRow = 1, GradientRow = 2 };

class MaskRoadTest : public MainViewTest {
protected:
    void SetUp() override
    {
        MainViewTest::SetUp();
        document = exifOrientation ? openTurnedImage() : openImage(imageSize.width(), imageSize.height());
        ASSERT_TRUE(document);
        ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
        window = document->windowForSheet();
        window->resize(1400, 900);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        list = findWidget<QXLayerListViewController>(window);
        ASSERT_TRUE(list && list->header());
        processor = document->imageProcessor();

        // A new adjustment layer (Alt-click on the list's add button) that brightens, its edit
        // hidden everywhere by an empty mask until a mask tool shows it.
        auto* header = dynamic_cast<QXLayersListHeaderController*>(list->header());
        ASSERT_TRUE(header);
        const qsizetype count = processor->layers().size();
        QTest::mouseClick(header->addLayerButton(), Qt::LeftButton, Qt::AltModifier);
        settle();
        ASSERT_EQ(processor->layers().size(), count + 1);
        layer = processor->layers().last();
        layer->createMask();
        const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
            QStringLiteral("LightAdjustmentLayer"), layer);
        ASSERT_TRUE(light);
        layer->addLayer(light);
        // Set after the mask, so the canvas's refresh of the change shows the layer masked.
        for (const auto& effect : light->effects())
            if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
                effect->parameters().first()->setValue(1.0);
        settle();
    }

    // A phone's portrait: 480 × 320 stored, tagged to be shown turned a quarter clockwise.
    std::shared_ptr<QXDocument> openTurnedImage()
    {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("portrait.jpg"));
        fixtures::Exif exif;
        exif.orientation = exifOrientation;
        EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), 480, 320, fixtures::gradient(480, 320), exif));
        return openFile(path);
    }

    // A point of the shown picture (fractions of its width and height, rows down) on the canvas.
    QPoint onPicture(double u, double v) const
    {
        const QRectF f = canvas()->imageView()->frameForImageVisiblePart();
        return QPointF(f.left() + u * f.width(), viewport()->height() - (f.bottom() - v * f.height())).toPoint();
    }

    // Where a point of the shown picture (fractions, rows down) lies on the picture as stored.
    QPointF storedPoint(double u, double v) const
    {
        const auto toStored = ravx::orientationTransform({ 1, 1 }, int(processor->orientation())).inverted();
        const ravx::_Point<float> p = toStored.apply({ float(u), float(v) });
        return { p.x, p.y };
    }

    // The largest difference the edited layer makes in the export (upright, as shown) at each
    // point of the shown picture.
    std::vector<int> editExportedAt(const std::vector<QPointF>& points)
    {
        const QImage on = exportedImage(document);
        document->runBlockWithoutHistoryRegistration([&] { layer->setEnabled(false); });
        const QImage off = exportedImage(document);
        document->runBlockWithoutHistoryRegistration([&] { layer->setEnabled(true); });
        settle();
        EXPECT_EQ(QSizeF(on.size()), ravx::orientationSwapsSides(int(processor->orientation()))
                      ? processor->imageSize().transposed() : processor->imageSize());
        std::vector<int> exported;
        for (const QPointF& p : points)
            exported.push_back(on.isNull() ? 0 : difference(on, off, QPoint(int(p.x() * on.width()), int(p.y() * on.height()))));
        return exported;
    }

    // On a picture shown at `orientation`: a stroke paints the mask under the pointer, a
    // gradient lies where it is drawn, and a quarter turn clockwise afterwards (to `turned`)
    // takes the painted part along with the picture; its undo brings both back.
    void masksFollowTheShownPicture(quint64 orientation, quint64 turned)
    {
        ASSERT_EQ(processor->orientation(), orientation);
        chooseFromRowMenu(BrushRow);
        ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
        const QPoint at = onPicture(0.25, 0.3);
        drag(viewport(), at - QPoint(12, 0), at + QPoint(12, 0));
        settle();
        pressEscape();
        std::vector<int> shown = editShownAt({ at, onPicture(0.75, 0.3), onPicture(0.25, 0.7), onPicture(0.75, 0.7) });
        canvas()->grab().save(screenshotPath(QStringLiteral("masks-road-turned-stroke.png")));

        EXPECT_GT(shown[0], 20) << "painted under the pointer";
        EXPECT_LE(std::max({ shown[1], shown[2], shown[3] }), 3) << "and nowhere else";
        const std::vector<int> exported = editExportedAt({ { 0.25, 0.3 }, { 0.75, 0.7 } });
        EXPECT_GT(exported[0], 20) << "the export shows the edit where the canvas does";
        EXPECT_LE(exported[1], 3);

        // A further quarter turn clockwise: the shown point (u, v) goes to (1 − v, u).
        processor->rotateFlip(1);
        settle();
        ASSERT_EQ(processor->orientation(), turned);
        shown = editShownAt({ onPicture(0.7, 0.25), onPicture(0.25, 0.3) });
        canvas()->grab().save(screenshotPath(QStringLiteral("masks-road-turned-stroke-after-turn.png")));
        EXPECT_GT(shown[0], 20) << "the painted part turned with the picture";
        EXPECT_LE(shown[1], 3);
        document->historyManager()->undo();
        settle();
        ASSERT_EQ(processor->orientation(), orientation);
        shown = editShownAt({ at, onPicture(0.7, 0.25) });
        EXPECT_GT(shown[0], 20) << "undoing the turn takes the painted part back";
        EXPECT_LE(shown[1], 3);

        // A band dragged down the middle: edited at the top, where the drag began, not below.
        layer->applyMask(nullptr, nullptr);
        layer->createMask();
        settle();
        chooseFromRowMenu(GradientRow);
        auto* control = findWidget<QXGradientControlView>(window);
        ASSERT_TRUE(control);
        const QPoint centre = control->rect().center();
        drag(control, centre - QPoint(0, 40), centre + QPoint(0, 40), 12);
        settle();
        pressEscape();
        ASSERT_EQ(lastStepName(), QStringLiteral("Gradient Mask: Apply"));
        shown = editShownAt({ onPicture(0.5, 0.05), onPicture(0.5, 0.95) });
        canvas()->grab().save(screenshotPath(QStringLiteral("masks-road-turned-gradient.png")));
        EXPECT_GT(shown[0], 20) << "edited where the drag began";
        EXPECT_LE(shown[1], 3);
    }

    void settle(int ms = 900)
    {
        testsupport::waitUntil([&] { return !document->historyManager()->disableHistoryRegistration(); });
        testsupport::spinEventLoop(ms);
        testsupport::waitUntil([&] { return !processor->isProcessing(); }, 10000);
        testsupport::spinEventLoop(200);
    }

    QXPreviewViewController* canvas() const { return findWidget<QXPreviewViewController>(window); }
    QWidget* viewport() const { return canvas()->imageView()->viewport(); }
    QImage canvasPixels()
    {
        settle();
        return viewport()->grab().toImage();
    }
    // `point` of `widget` in the canvas's pixels.
    QPoint onCanvas(QWidget* widget, QPoint point) const { return viewport()->mapFromGlobal(widget->mapToGlobal(point)); }

    // The layer row's brush button, then a row of the menu it shows, clicked as a user would.
    void chooseFromRowMenu(MenuRow row)
    {
        QXLayerViewController* layerRow = list->rowForLayer(layer);
        ASSERT_TRUE(layerRow);
        ASSERT_TRUE(layerRow->brushButton()->isVisible()) << "the row of a layer that takes a mask";
        QTest::mouseClick(layerRow->brushButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([] { return QXSuperPopoverController::currentPopover() != nullptr; }));
        QWidget* content = QXSuperPopoverController::currentPopover()->contentViewController();
        auto* menu = dynamic_cast<QXSuperMenuView*>(content);
        if (!menu)
            menu = findWidget<QXSuperMenuView>(content);
        ASSERT_TRUE(menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(row).center().toPoint());
        settle();
    }

    void pressEscape()
    {
        QTest::keyClick(viewport(), Qt::Key_Escape);
        settle();
    }

    // How much the layer's edit changes the canvas at each point: the canvas with the layer on,
    // against the canvas with it off (switched without a history step).
    std::vector<int> editShownAt(const std::vector<QPoint>& points)
    {
        const QImage on = canvasPixels();
        document->runBlockWithoutHistoryRegistration([&] { layer->setEnabled(false); });
        const QImage off = canvasPixels();
        document->runBlockWithoutHistoryRegistration([&] { layer->setEnabled(true); });
        settle();
        std::vector<int> shown;
        for (const QPoint& p : points)
            shown.push_back(difference(on, off, p));
        return shown;
    }

    // The last gradient the layer's mask recorded.
    QVariantMap lastGradientEntry() const
    {
        const QVariantList log = layer->mask()->brushStack();
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            const QString id = it->toMap().value(QXLayerMask::kIDKey).toString();
            if (id == QXLayerMask::kDrawGradientID || id == QXLayerMask::kDrawRadialGradientID)
                return it->toMap();
        }
        return {};
    }

    // The control's values in the image's stored orientation, as the mask takes them.
    QXGradientValues storedValues(double tilt, QPointF origin) const
    {
        return ConvertGradientValues(processor->orientation(), { tilt, origin.x(), origin.y() });
    }

    QString lastStepName() const
    {
        const auto history = document->historyManager();
        return history->actionNameOfLevel(history->currentLevelOfHistory()).value_or(QString());
    }

    std::shared_ptr<QXDocument> document;
    QWidget* window = nullptr;
    QXLayerListViewController* list = nullptr;
    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXIPLayer> layer;
    int exifOrientation = 0; // the opened file's tag, 0 for none
    QSize imageSize { 480, 320 };
};

class TurnedMaskRoadTest : public MaskRoadTest {
protected:
    TurnedMaskRoadTest() { exifOrientation = 6; }
};

// A picture larger than the canvas, shown reduced: a drawn shape stays a live one while dragged.
class LargeMaskRoadTest : public MaskRoadTest {
protected:
    LargeMaskRoadTest() { imageSize = { 3000, 2000 }; }
};

// The largest channel difference at `at`.
int difference(const QImage& a, const QImage& b, QPoint at)
{
    const QRgb p = a.pixel(at), q = b.pixel(at);
    return std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
}

// Moves with the left button held, the event loop turning between steps.
void moveHeld(QWidget* view, QPoint from, QPoint to, int steps = 8)
{
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = QPointF(from) + QPointF(to - from) * (double(i) / steps);
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        testsupport::spinEventLoop(20);
    }
}

void drag(QWidget* view, QPoint from, QPoint to, int steps)
{
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    moveHeld(view, from, to, steps);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

} // namespace

TEST_F(MaskRoadTest, RadialMaskFromTheLayerRowInvertsAppliesAsOneStepAndUndoes)
{
    chooseFromRowMenu(RadialRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeRadial);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* control = findWidget<QXRadialGradientControlView>(window);
    ASSERT_TRUE(control) << "the canvas hosts the radial control";
    EXPECT_TRUE(control->waitForBeginning());
    auto* bar = findWidget<QXRadialGradientModeController>(window);
    ASSERT_TRUE(bar) << "the mode's bar";
    const QImage before = canvasPixels();

    // A circle drawn out from the middle of the picture: the canvas shows it while it is drawn.
    const QPoint centre = control->rect().center();
    QTest::mousePress(control, Qt::LeftButton, {}, centre);
    moveHeld(control, centre, centre + QPoint(60, 0));
    EXPECT_GT(difference(before, canvasPixels(), onCanvas(control, centre)), 20) << "the circle shows while it is drawn";
    QTest::mouseRelease(control, Qt::LeftButton, {}, centre + QPoint(60, 0));
    settle();
    EXPECT_FALSE(control->waitForBeginning());
    window->grab().save(screenshotPath(QStringLiteral("masks-road-radial.png")));

    // Invert turns the control over; a second Invert turns it back.
    QTest::mouseClick(bar->invertButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(control->inverted());
    EXPECT_TRUE(bar->invertButton()->isEnabled());
    QTest::mouseClick(bar->invertButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(control->inverted());

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    pressEscape();
    EXPECT_TRUE(waitForMode(*document->appState(), QXModeHand));
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1) << "one step";
    EXPECT_EQ(lastStepName(), QStringLiteral("Radial Mask: Apply"));
    const QPoint inside = onCanvas(canvas(), canvas()->rect().center());
    const QPoint outside = inside + QPoint(380, 0);
    const QImage applied = canvasPixels();
    EXPECT_GT(difference(before, applied, inside), 20) << "the edit shows inside the ellipse";
    EXPECT_LE(difference(before, applied, outside), 3) << "and not outside it";
    window->grab().save(screenshotPath(QStringLiteral("masks-road-radial-applied.png")));

    history->undo();
    settle();
    EXPECT_LE(difference(before, canvasPixels(), inside), 3) << "undo takes the circle back";
}

// Gradient mode: Reset takes the drawing back and leaves a fresh control; leaving after it
// registers nothing; a new drawing applies as one step on Esc, and undoes.
TEST_F(MaskRoadTest, GradientMaskResetThenDrawnAndApplied)
{
    chooseFromRowMenu(GradientRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeGradient);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* bar = findWidget<QXGradientModeController>(window);
    ASSERT_TRUE(bar);
    auto* control = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->waitForBeginning());
    const QPoint centre = control->rect().center();
    drag(control, centre - QPoint(0, 30), centre + QPoint(0, 30));
    settle();
    EXPECT_FALSE(control->waitForBeginning());
    window->grab().save(screenshotPath(QStringLiteral("masks-road-gradient.png")));

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    settle();
    auto* fresh = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->waitForBeginning()) << "a fresh control waits for a drawing";
    pressEscape();
    EXPECT_TRUE(waitForMode(*document->appState(), QXModeHand));
    EXPECT_EQ(history->currentLevelOfHistory(), level) << "nothing drawn, nothing applied";

    chooseFromRowMenu(GradientRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeGradient);
    control = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(control);
    drag(control, centre - QPoint(0, 30), centre + QPoint(0, 30));
    settle();
    pressEscape();
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(lastStepName(), QStringLiteral("Gradient Mask: Apply"));
    history->undo();
    settle();
    EXPECT_EQ(history->currentLevelOfHistory(), level);
}

// Brush mode: a stroke on the canvas shows the edit along it; the bar's Reset takes the mask back
// to when painting began, as one step.
TEST_F(MaskRoadTest, BrushStrokeFromTheLayerRowAndTheBarsReset)
{
    chooseFromRowMenu(BrushRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
    EXPECT_EQ(processor->editedLayer(), layer);
    auto* bar = findWidget<QXDrawingModeController>(window);
    ASSERT_TRUE(bar) << "the mode's bar";
    const QImage before = canvasPixels();
    QWidget* view = viewport();
    const QPoint middle = view->rect().center();
    drag(view, middle - QPoint(60, 0), middle + QPoint(60, 0));
    settle();
    const QImage painted = canvasPixels();
    EXPECT_GT(difference(before, painted, middle), 20) << "the stroke shows the edit";
    EXPECT_LE(difference(before, painted, middle + QPoint(0, 150)), 3) << "and only along it";
    window->grab().save(screenshotPath(QStringLiteral("masks-road-brush.png")));

    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    settle();
    EXPECT_LE(difference(before, canvasPixels(), middle), 3) << "Reset brings back the mask of when painting began";
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_TRUE(lastStepName().endsWith(QStringLiteral(": Brush Reset"))) << lastStepName().toStdString();
}

// While the button is held, the stroke's part of the canvas shows the picture painted in place,
// as it stands after the release (the renderer answers with the whole visible picture).
TEST_F(MaskRoadTest, AHeldBrushStrokeShowsThePaintedPictureInPlace)
{
    chooseFromRowMenu(BrushRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
    QWidget* view = viewport();
    const QPoint middle = view->rect().center();
    // A first stroke, released, as a photographer's second one follows it.
    drag(view, middle + QPoint(-60, 110), middle + QPoint(60, 110));
    settle();
    const QImage before = canvasPixels();

    const QPoint from = middle + QPoint(-80, 0), to = middle + QPoint(80, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    moveHeld(view, from, to);
    const QPoint painted = middle + QPoint(-40, 0);
    QImage held;
    const bool shown = testsupport::waitUntil([&] {
        held = view->grab().toImage();
        return difference(before, held, painted) > 20;
    });
    testsupport::waitUntil([&] { return !processor->isProcessing(); }, 10000);
    held = view->grab().toImage();
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    settle();
    const QImage released = canvasPixels();
    window->grab().save(screenshotPath(QStringLiteral("masks-road-brush-held.png")));
    EXPECT_TRUE(shown) << "the stroke shows while the button is held";
    // Under the brush, beside it and in the corners of its rectangle.
    for (const QPoint offset : { QPoint(-40, 0), QPoint(0, 0), QPoint(40, 0), QPoint(-40, 12), QPoint(0, -12),
             QPoint(-75, -15), QPoint(75, 15), QPoint(0, 30) })
        EXPECT_LE(difference(held, released, middle + offset), 8) << offset.x() << ", " << offset.y();
}

namespace {

// The difference of two angles, brought into (−period/2, period/2].
double angleOff(double a, double b, double period)
{
    double d = std::fmod(a - b, period);
    if (d > period / 2)
        d -= period;
    if (d <= -period / 2)
        d += period;
    return d;
}

// A mask's recorded gradient holds these values (angles equal up to the period).
void expectRecorded(const QVariantMap& entry, const QXGradientValues& values, double period)
{
    EXPECT_NEAR(entry.value(QXLayerMask::kRelativePointXKey).toDouble(), values.x, 1e-4);
    EXPECT_NEAR(entry.value(QXLayerMask::kRelativePointYKey).toDouble(), values.y, 1e-4);
    EXPECT_NEAR(angleOff(entry.value(QXLayerMask::kGradientRotationKey).toDouble(), values.angle, period), 0, 1e-4);
}

// A point of a control's own y-up points in its widget's coordinates.
QPoint widgetPoint(const QWidget* control, QPointF upPoint)
{
    return QPointF(upPoint.x(), control->height() - upPoint.y()).toPoint();
}

} // namespace

// The image turned under a drawn radial control (a turn comes through undo or redo): the
// ellipse stays on the image area it covers, and a drag afterwards gives the mask the moved
// ellipse in the image's stored orientation.
TEST_F(MaskRoadTest, RadialControlStaysOnItsImageAreaWhenTheImageTurns)
{
    chooseFromRowMenu(RadialRow);
    auto* control = findWidget<QXRadialGradientControlView>(window);
    ASSERT_TRUE(control);
    const QPoint at = control->rect().center() + QPoint(-control->width() / 4, -control->height() / 5);
    // The pointer comes over the waiting control first, as a user's does.
    QTest::mouseMove(control, at);
    drag(control, at, at + QPoint(30, 0));
    settle();
    const auto centreOf = [&] { return widgetPoint(control, control->geometry().center()); };
    const QXGradientValues stored = storedValues(control->tilt(), control->relativeOrigin());
    const double inner = control->geometry().relativeInnerRadiusX();
    const QImage before = window->grab().toImage();
    before.save(screenshotPath(QStringLiteral("masks-road-radial-before-turn.png")));

    for (const quint64 turn : { quint64(1), quint64(1), quint64(0) }) {
        processor->rotateFlip(turn);
        settle();
        const QXGradientValues now = storedValues(control->tilt(), control->relativeOrigin());
        EXPECT_NEAR(now.x, stored.x, 1e-6) << "orientation " << processor->orientation();
        EXPECT_NEAR(now.y, stored.y, 1e-6) << "orientation " << processor->orientation();
        EXPECT_NEAR(angleOff(now.angle, stored.angle, std::numbers::pi), 0, 1e-6);
        EXPECT_NEAR(control->geometry().relativeInnerRadiusX(), inner, 1e-9);
    }
    ASSERT_EQ(processor->orientation(), quint64(6));
    EXPECT_GT(control->height(), control->width()) << "the control lies over the standing image";
    window->grab().save(screenshotPath(QStringLiteral("masks-road-radial-after-turn.png")));

    // A drag now edits the turned image: what reaches the mask is the dragged control's place
    // in the stored orientation.
    const QPoint centre = centreOf();
    QTest::mouseMove(control, centre);
    drag(control, centre, centre + QPoint(-120, 40));
    settle();
    const QXGradientValues dragged = storedValues(control->tilt(), control->relativeOrigin());
    EXPECT_GT(std::abs(dragged.x - stored.x) + std::abs(dragged.y - stored.y), 0.1);
    pressEscape();
    ASSERT_EQ(lastStepName(), QStringLiteral("Radial Mask: Apply"));
    expectRecorded(lastGradientEntry(), dragged, std::numbers::pi);
}

// The same for a gradient: the band keeps its centre, direction and width on the image, and the
// centre handle still moves it, the mask taking the moved band in the stored orientation.
TEST_F(MaskRoadTest, GradientControlStaysOnItsImageBandWhenTheImageTurns)
{
    chooseFromRowMenu(GradientRow);
    auto* control = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(control);
    const QPoint at = control->rect().center() + QPoint(-control->width() / 6, 0);
    drag(control, at - QPoint(20, 25), at + QPoint(20, 25));
    settle();
    const QXGradientValues stored = storedValues(control->tilt(), control->relativeOrigin());
    const double bandPixels = control->relativeHeight() * control->height() / control->width();

    processor->rotateFlip(1);
    settle();
    ASSERT_EQ(processor->orientation(), quint64(6));
    const QXGradientValues now = storedValues(control->tilt(), control->relativeOrigin());
    EXPECT_NEAR(now.x, stored.x, 1e-6);
    EXPECT_NEAR(now.y, stored.y, 1e-6);
    EXPECT_NEAR(angleOff(now.angle, stored.angle, 2 * std::numbers::pi), 0, 1e-6);
    // Relative to the shown width before, to the shown height now: the same image pixels.
    EXPECT_NEAR(control->relativeHeight(), bandPixels, 1e-6);
    window->grab().save(screenshotPath(QStringLiteral("masks-road-gradient-after-turn.png")));

    const QPoint handle = widgetPoint(control, control->geometry().center());
    QTest::mouseMove(control, handle);
    drag(control, handle, handle + QPoint(0, 60));
    settle();
    const QXGradientValues dragged = storedValues(control->tilt(), control->relativeOrigin());
    EXPECT_NEAR(angleOff(dragged.angle, stored.angle, 2 * std::numbers::pi), 0, 1e-6) << "a move turns nothing";
    EXPECT_GT(std::abs(dragged.x - stored.x) + std::abs(dragged.y - stored.y), 0.05);
    pressEscape();
    ASSERT_EQ(lastStepName(), QStringLiteral("Gradient Mask: Apply"));
    expectRecorded(lastGradientEntry(), dragged, 2 * std::numbers::pi);
}

// A band drawn with its lines rising at 30° on the canvas gives a mask whose edge rises at 30°,
// edited on the side where the drag began.
TEST_F(MaskRoadTest, GradientDrawnAtThirtyDegreesGivesAMaskEdgeAtThirtyDegrees)
{
    chooseFromRowMenu(GradientRow);
    auto* control = findWidget<QXGradientControlView>(window);
    ASSERT_TRUE(control);
    const double a = std::numbers::pi / 6;
    // Across the band: right and down on the screen, square to lines rising at 30°.
    const QPointF across(std::sin(a) * 40, std::cos(a) * 40);
    const QPoint centre = control->rect().center();
    drag(control, (QPointF(centre) - across).toPoint(), (QPointF(centre) + across).toPoint(), 12);
    settle();
    pressEscape();
    ASSERT_EQ(lastStepName(), QStringLiteral("Gradient Mask: Apply"));
    const auto mask = layer->getMask();
    ASSERT_TRUE(mask && mask->hasCompleteBuffer());
    const int w = int(mask->size().width()), h = int(mask->size().height());
    const std::vector<float>& v = *mask->buffer();
    // Where each column crosses 0.5 (rows from the top), between the edited top and the bottom.
    std::vector<QPointF> edge;
    for (int x = w / 4; x < 3 * w / 4; x += 8)
        for (int y = 1; y < h; ++y)
            if (v[size_t(y - 1) * w + x] >= 0.5f && v[size_t(y) * w + x] < 0.5f) {
                edge.emplace_back(x, y);
                break;
            }
    ASSERT_GE(edge.size(), size_t(10));
    EXPECT_GT(v[size_t(h / 10) * w + w / 2], 0.95f) << "edited where the drag began";
    EXPECT_LT(v[size_t(h - h / 10) * w + w / 2], 0.05f);
    const QPointF first = edge.front(), last = edge.back();
    // Rows count down: an edge rising to the right has falling row numbers.
    const double degrees = std::atan2(first.y() - last.y(), last.x() - first.x()) * 180 / std::numbers::pi;
    EXPECT_NEAR(degrees, 30, 1.0);
}

// A layer without a mask shows its edit everywhere. A brush stroke on it makes the mask the
// stroke needs: drawing starts from an empty mask (the edit only along the stroke), erasing from
// a full one (the edit everywhere but along the stroke). The stroke and the new mask are one
// step, and its undo leaves the layer without a mask again.
TEST_F(MaskRoadTest, BrushStrokeOnALayerWithoutAMaskMakesTheMask)
{
    struct Case {
        int drawState;
        bool alongStroke, elsewhere;
    };
    for (const Case c : { Case { 0, true, false }, Case { 1, false, true } }) {
        SCOPED_TRACE(c.drawState == 0 ? "draw" : "erase");
        layer->applyMask(nullptr, nullptr);
        settle();
        ASSERT_FALSE(layer->hasMask());
        chooseFromRowMenu(BrushRow);
        ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
        document->appState()->brushSettings().setDrawState(c.drawState);
        const auto history = document->historyManager();
        const quint64 level = history->currentLevelOfHistory();
        QWidget* view = viewport();
        const QPoint middle = view->rect().center(), far = middle + QPoint(0, 150);
        drag(view, middle - QPoint(60, 0), middle + QPoint(60, 0));
        settle();
        EXPECT_TRUE(layer->hasMask());
        const auto shown = editShownAt({ middle, far });
        EXPECT_EQ(shown[0] > 20, c.alongStroke) << shown[0];
        EXPECT_EQ(shown[1] > 20, c.elsewhere) << shown[1];
        EXPECT_EQ(history->currentLevelOfHistory(), level + 1) << "one step";
        EXPECT_TRUE(lastStepName().endsWith(QStringLiteral(": Brush Stroke"))) << lastStepName().toStdString();

        history->undo();
        settle();
        EXPECT_FALSE(layer->hasMask()) << "undo takes the new mask away with the stroke";
        const auto undone = editShownAt({ middle, far });
        EXPECT_GT(undone[0], 20);
        EXPECT_GT(undone[1], 20);
        document->appState()->brushSettings().setDrawState(0);
        pressEscape();
    }
}


// A picture turned here, and a file tagged to be shown turned (read upright: the canvas stands).
TEST_F(MaskRoadTest, MasksFollowAPictureTurnedInTheEditor)
{
    processor->rotateFlip(1);
    settle();
    // The picture itself is shown turned once: red rises with the stored x, green with the stored y.
    const QImage shown = canvasPixels();
    canvas()->grab().save(screenshotPath(QStringLiteral("masks-road-turned-picture.png")));
    for (const auto& [u, v] : { std::pair { 0.1, 0.1 }, { 0.9, 0.1 }, { 0.1, 0.9 }, { 0.9, 0.9 } }) {
        const QPointF stored = storedPoint(u, v);
        const QColor c = shown.pixelColor(onPicture(u, v));
        EXPECT_EQ(c.red() > 128, stored.x() > 0.5) << u << ", " << v << " " << c.name().toStdString();
        EXPECT_EQ(c.green() > 128, stored.y() > 0.5) << u << ", " << v << " " << c.name().toStdString();
    }
    masksFollowTheShownPicture(6, 3);
}

TEST_F(TurnedMaskRoadTest, MasksFollowAPictureShownTurnedByItsFile)
{
    EXPECT_EQ(processor->canvasSize(), QSizeF(320, 480));
    masksFollowTheShownPicture(1, 6);
}


// An export asked for the moment a brush stroke ends (no pause for the canvas) carries the
// stroke: the export's copy is made on the processing queue behind the stroke's painting.
TEST_F(MaskRoadTest, AnExportRightAfterABrushStrokeCarriesTheStroke)
{
    const QImage unpainted = exportedImage(document);
    chooseFromRowMenu(BrushRow);
    ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
    QWidget* view = viewport();
    const QPoint middle = view->rect().center();
    drag(view, middle - QPoint(60, 0), middle + QPoint(60, 0));
    const QImage atOnce = exportedImage(document);
    settle();
    const QImage settled = exportedImage(document);
    ASSERT_FALSE(atOnce.isNull());
    ASSERT_EQ(atOnce.size(), settled.size());
    const QPoint centre(atOnce.width() / 2, atOnce.height() / 2);
    EXPECT_GT(difference(unpainted, settled, centre), 20) << "the stroke brightens the picture's middle";
    int worst = 0;
    for (int y = 0; y < atOnce.height(); y += 4)
        for (int x = 0; x < atOnce.width(); x += 4)
            worst = std::max(worst, difference(atOnce, settled, { x, y }));
    EXPECT_LE(worst, 2) << "the export made at once equals the one made after the canvas settled";
}

// While the button is held the canvas already shows the stroke, on a layer that had no mask before
// the stroke and on one that has it.
TEST_F(MaskRoadTest, TheStrokeShowsOnTheCanvasWhileItIsPainted)
{
    for (const bool hadMask : { false, true }) {
        SCOPED_TRACE(hadMask ? "mask there" : "mask made by the stroke");
        layer->applyMask(nullptr, nullptr);
        if (hadMask)
            layer->createMask();
        settle();
        chooseFromRowMenu(BrushRow);
        ASSERT_EQ(document->appState()->currentMode(), QXModeBrush);
        document->appState()->brushSettings().setDrawState(0);
        QWidget* view = viewport();
        const QPoint middle = view->rect().center();
        const QImage before = canvasPixels();
        QTest::mousePress(view, Qt::LeftButton, {}, middle - QPoint(60, 0));
        moveHeld(view, middle - QPoint(60, 0), middle + QPoint(60, 0), 8);
        // A layer without a mask showed its edit everywhere: the stroke's new mask keeps it along
        // the stroke and takes it away elsewhere.
        const QPoint changes = hadMask ? middle : middle + QPoint(0, 150);
        const bool shown = testsupport::waitUntil(
            [&] { return difference(before, view->grab().toImage(), changes) > 20; }, 5000);
        QTest::mouseRelease(view, Qt::LeftButton, {}, middle + QPoint(60, 0));
        EXPECT_TRUE(shown) << "the painted mask shows before the button is let go";
        settle();
        pressEscape();
    }
}

// Each step of a radial drag changes only what the moved ellipse reaches: the engine's picture
// says so, the canvas converts and redraws that part only, and what it shows is then what a
// conversion of the whole picture shows.
TEST_F(LargeMaskRoadTest, ARadialDragStepRedrawsOnlyWhatItChangedAndShowsTheWholePicture)
{
    chooseFromRowMenu(RadialRow);
    auto* control = findWidget<QXRadialGradientControlView>(window);
    ASSERT_TRUE(control);
    auto* shown = dynamic_cast<QXPreviewGLLayer*>(&canvas()->imageView()->previewLayer());
    ASSERT_TRUE(shown) << "the canvas shows its picture through the float layer";
    const QPoint centre = control->rect().center();
    // The pointer comes over the control first: its hover readies the drawing.
    QMouseEvent hover(QEvent::MouseMove, QPointF(centre), control->mapToGlobal(QPointF(centre)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &hover);
    QTest::mousePress(control, Qt::LeftButton, {}, centre);
    moveHeld(control, centre, centre + QPoint(60, 0));
    settle();
    int partial = 0;
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        const auto before = shown->pixelData();
        ASSERT_TRUE(before);
        moveHeld(control, centre + QPoint(60 + 8 * (step - 1), 0), centre + QPoint(60 + 8 * step, 0), 1);
        testsupport::waitUntil([&] { return shown->pixelData() != before && !processor->isProcessing(); }, 10000);
        const auto image = shown->image();
        ASSERT_TRUE(image);
        ASSERT_NE(shown->pixelData(), before) << "the step's picture is shown";
        if (const auto rows = image->changedFrom(before.get()))
            partial += qint64(rows->width()) * rows->height() < qint64(before->width()) * before->height() / 2;
        shown->uploadTextureIfNeeded();
        QXPreviewGLLayer whole;
        whole.updateWithImage(image, {});
        whole.uploadTextureIfNeeded();
        EXPECT_EQ(shown->texture(), whole.texture());
    }
    EXPECT_GT(partial, 0) << "a step's picture said it kept the one before but for a part";
    QTest::mouseRelease(control, Qt::LeftButton, {}, centre + QPoint(92, 0));
    settle();
}
