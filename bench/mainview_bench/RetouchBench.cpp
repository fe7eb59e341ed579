// Clone and stamp and object erase as a user waits for them, through the real window on the
// offscreen platform, on a 24 MP JPEG (previews at 1700 px long side):
//   UI/CloneStroke     one 20-point segment of a clone stroke (a 20-point brush) dragged on the
//                      overlay, from the mouse event to the canvas having painted the clone
//                      processor's new picture
//   UI/EraseSegment    one 20-point segment of an erase-brush stroke, from the mouse event on the
//                      image view to the mask overlay having painted the new selection
//   UI/EraseRun24MP    a click on Erase with a round selection of 2 % of the picture (radius
//                      391 px, as the engine's Inpaint/Area2Percent24MP), until the canvas has
//                      painted the result layer with the selection emptied
#include "MainViewBenchWindow.h"
#include "BenchSteps.h"

#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Tools/Clone/QXCloneAndStampView.h"
#include "Classes/Tools/Erase/QXEraseModeOptionSegment.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

// Flips a y-up point of the view into Qt's y-down widget coordinates and rounds it to whole
// pixels: in a view 600 high, y 150 becomes 450.
QPoint qtPoint(const QWidget* view, const QPointF& yUp)
{
    return QPointF(yUp.x(), view->height() - yUp.y()).toPoint();
}

// Null when there is no working processor or it is of another type. EraseWindow::enterErase()
// tests for that, so the erase benchmarks use the result unchecked after it succeeds.
std::shared_ptr<QXRavxProcessor> workingProcessor(const mainviewbench::BenchWindow& w)
{
    return std::dynamic_pointer_cast<QXRavxProcessor>(w.document->appState()->workingProcessor());
}

void BM_CloneStroke(benchmark::State& state)
{
    mainviewbench::BenchWindow w;
    if (!w.open()) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    QXPreviewViewController* canvas = w.canvas();
    w.document->appState()->cloneAndStampSettings().resetSettings();
    w.document->appState()->cloneAndStampSettings().setBrushRadius(10);
    // Entering the mode is not enough: the clone processor is dereferenced below, so the run waits
    // until the canvas has one.
    if (!w.enter(QXModeClone) || !waitFor([&] { return canvas->cloneAndStampProcessor() != nullptr; })) {
        bench::skipRun(state, "clone mode not entered");
        return;
    }
    // The overlay follows the region after a short delay.
    QXCloneAndStampView* overlay = nullptr;
    // Both returns of the lambda must have the same type for its return type to be deduced, hence
    // the cast of the null pointer.
    const auto findOverlay = [&] {
        for (QWidget* child : canvas->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<QXCloneAndStampView*>(child))
                return found;
        return static_cast<QXCloneAndStampView*>(nullptr);
    };
    // The wait's result is dropped because the same three conditions are tested again after the
    // pause, when the overlay may have changed.
    waitFor([&] { return (overlay = findOverlay()) && overlay->isVisible() && !overlay->workingRegion().isEmpty(); }, 10000);
    spin(500);
    const auto processor = canvas->cloneAndStampProcessor();
    if (!overlay || !overlay->isVisible() || overlay->workingRegion().isEmpty()) {
        bench::skipRun(state, "no clone overlay");
        return;
    }
    // The region is used in y-up coordinates. With x from 0 to 800, the source click lands at 200
    // and the stroke starts at 300.
    const QRectF region = overlay->workingRegion();
    // The source a quarter of the picture to the left of the stroke, which runs along the middle.
    QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, qtPoint(overlay, region.center() - QPointF(region.width() / 4, 0)));
    spin(300);

    mainviewbench::PaintAfterArrival paint(canvas->imageView());
    const auto shown = processor->resultCallback();
    // The callback already installed runs first, so the picture has been handed on before its
    // arrival is noted. The lambda refers to the local paint, so the old callback must be put back
    // before this function ends.
    processor->setResultCallback([&paint, shown](std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size, QRectF changed) {
        if (shown)
            shown(image, roi, size, changed);
        paint.arrived();
    });
    QPointF at(region.center().x() - region.width() / 8, region.center().y());
    // The button goes down once, outside the timing, and stays down through the loop, so each step
    // is a move within one stroke.
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, qtPoint(overlay, at));
    spin(300);
    bench::StepTimes steps(state);
    for (auto _ : state) {
        at.rx() += 20;
        // Near the right edge the stroke goes back to its starting x, 20 points higher. With a
        // region 800 wide it runs from 300 to 780, and the 25th step wraps.
        if (at.x() > region.right() - 20)
            at = QPointF(region.center().x() - region.width() / 8, at.y() + 20);
        // Reset before the event is sent, so that an arrival left from the step before cannot end
        // this wait.
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseMove(overlay, qtPoint(overlay, at));
        const bool painted = paint.waitPainted(5000);
        // Nanoseconds are turned into seconds: 25,000,000 becomes 0.025. A step that timed out is
        // added too, before the error is set.
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(paint.hasArrived() ? "the cloned pixels were not painted" : "no new picture came");
            break;
        }
    }
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, qtPoint(overlay, at));
    processor->setResultCallback(shown);
    spin(300);
}
// Manual time keeps the set-up and the pauses out of the reported time. Each repetition calls the
// function again and so opens a new window.
BENCHMARK(BM_CloneStroke)->Name("UI/CloneStroke")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);

// A bench window with the erase tool open. The bar pointer is only meant for use once enterErase()
// has returned true.
struct EraseWindow : mainviewbench::BenchWindow {
    QXEraseModeOptionSegment* eraseBar = nullptr;

    bool enterErase()
    {
        if (!open())
            return false;
        document->appState()->eraseSettings().setBrushRadius(10);
        if (!enter(QXModeErase))
            return false;
        eraseBar = bar<QXEraseModeOptionSegment>();
        const auto working = workingProcessor(*this);
        spin(1000);
        // Success needs the bar, a working processor apart from the document's own, and an edited
        // layer on it, since the benchmarks dereference these without further checks.
        return eraseBar && working && working != document->imageProcessor() && working->editedLayer();
    }
};

void BM_EraseSegment(benchmark::State& state)
{
    EraseWindow w;
    if (!w.enterErase()) {
        bench::skipRun(state, "erase mode not entered");
        return;
    }
    QXPreviewViewController* canvas = w.canvas();
    QXImageView& view = *canvas->imageView();
    QWidget* viewport = view.viewport();
    const auto mask = workingProcessor(w)->editedLayer()->mask();
    // The widget's point at a fraction of the picture.
    const QSizeF picture = workingProcessor(w)->canvasSize();
    // Goes from a fraction to image pixels, then to view and widget coordinates. On a 6000 × 4000
    // canvas, (0.25, 0.3) is image point (1500, 1200).
    const auto at = [&](double x, double y) {
        return view.widgetPointFromView(
            view.transformPointFromImageCoordinateSystem(QPointF(x * picture.width(), y * picture.height())));
    };
    double x = 0.25, y = 0.3;
    mainviewbench::sendMouse(viewport, QEvent::MouseMove, at(x, y), Qt::NoButton);
    mainviewbench::sendMouse(viewport, QEvent::MouseButtonPress, at(x, y), Qt::LeftButton);
    spin(200);
    // Tested after the press and a pause, with the stroke already begun, so the button is released
    // before giving up. The wrapper below relies on this test when it calls the old callback
    // without a null check.
    if (!mask || !mask->updateMaskPreviewCallback()) {
        mainviewbench::sendMouse(viewport, QEvent::MouseButtonRelease, at(x, y), Qt::NoButton);
        bench::skipRun(state, "the stroke shows no mask overlay");
        return;
    }
    mainviewbench::PaintAfterArrival paint(&view);
    const auto shown = mask->updateMaskPreviewCallback();
    mask->setUpdateMaskPreviewCallback([&paint, shown](std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size, QRectF changed) {
        shown(image, roi, size, changed);
        paint.arrived();
    });
    // A 20-point brush moved 20 points on the screen per segment, over fresh pixels each time.
    const double segment = 20 / view.croppedImageScale() / picture.width();
    bench::StepTimes steps(state);
    for (auto _ : state) {
        x += segment;
        if (x > 0.75) {
            x = 0.25;
            y += 0.05;
        }
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        mainviewbench::sendMouse(viewport, QEvent::MouseMove, at(x, y), Qt::LeftButton);
        const bool painted = paint.waitPainted(5000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError(paint.hasArrived() ? "the selection was not painted" : "no new mask overlay came");
            break;
        }
    }
    // The wrapper holds a reference to paint, so it is taken off the mask before paint goes out of
    // scope.
    mask->setUpdateMaskPreviewCallback(shown);
    mainviewbench::sendMouse(viewport, QEvent::MouseButtonRelease, at(x, y), Qt::NoButton);
    spin(300);
    // Overlay pictures alone do not prove a selection, so a stroke that left the mask empty is
    // reported as an error.
    if (workingProcessor(w)->editedLayer()->isMaskEmpty())
        state.SkipWithError("the stroke selected nothing");
}
BENCHMARK(BM_EraseSegment)->Name("UI/EraseSegment")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_EraseRun24MP(benchmark::State& state)
{
    EraseWindow w;
    if (!w.enterErase()) {
        bench::skipRun(state, "erase mode not entered");
        return;
    }
    const auto working = workingProcessor(w);
    QXPreviewViewController* canvas = w.canvas();
    mainviewbench::PaintAfterArrival paint(canvas->imageView());
    const QSizeF canvasSize = working->canvasSize();
    const int width = int(canvasSize.width()), height = int(canvasSize.height());
    // A round area of 2 % of the picture, somewhere new each run.
    const double radius = std::sqrt(0.02 * width * height / M_PI);
    int run = 0;
    bench::StepTimes steps(state);
    for (auto _ : state) {
        // The centre moves through 0.3, 0.5 and 0.7 of the width. On 6000 pixels the two
        // iterations use 1800 and 3000, which are 1200 apart, more than the circle's diameter of
        // 782, so they do not overlap.
        const double cx = width * (0.3 + 0.2 * (run % 3)), cy = height * 0.5;
        ++run;
        // One float per pixel, row by row, 1 where selected. The loops below do not clip to the
        // picture, so the circle must lie inside it: at 6000 × 4000 its rows run from 1609 to
        // 2390.
        std::vector<float> values(size_t(width) * size_t(height), 0.0f);
        for (int y = int(cy - radius); y <= int(cy + radius); ++y)
            for (int x = int(cx - radius); x <= int(cx + radius); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    values[size_t(y) * size_t(width) + size_t(x)] = 1.0f;
        if (!working->editedLayer()->applyMask(std::make_shared<QXIPMask>(canvasSize, std::move(values)), {})) {
            state.SkipWithError("the selection was refused");
            break;
        }
        spin(1000);
        QWidget* window = w.mainView()->window();
        // The selection is emptied once the result layer is in.
        const auto erased = [&] {
            return !QXProgress::isProgressActive(window) && working->editedLayer() && working->editedLayer()->isMaskEmpty();
        };
        // Previews shown before the run is over do not count as the arrival. The handler refers to
        // erased, which lives for one iteration, so it is cleared below before the iteration ends.
        canvas->previewShown = [&](bool) {
            if (erased())
                paint.arrived();
        };
        paint.reset();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(w.eraseBar->runButton(), Qt::LeftButton);
        // Allows up to ten minutes, as the whole run is inside this wait.
        const bool painted = paint.waitPainted(600000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        canvas->previewShown = {};
        if (!painted) {
            state.SkipWithError(erased() ? "the erased picture was not painted" : "the erase run did not finish");
            break;
        }
        spin(1000);
    }
}
BENCHMARK(BM_EraseRun24MP)->Name("UI/EraseRun24MP")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(2);

} // namespace
