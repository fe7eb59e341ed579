// Free transform as a user waits for it, through the real window on the offscreen platform:
//   UI/TransformDrag  one drag step of the transform frame's corner over a 24 MP JPEG with the
//                     standard stack and a second image layer (previews at 1700 px long side), from the mouse event
//                     to the canvas having painted the moved layer
#include "MainViewBenchWindow.h"

#include "Classes/Application/Controllers/QXZevDocumentController.h"
#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Tools/Transform/QXTransformControlView.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "BenchInputs.h"
#include "BenchSteps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

// Through the window system, as real pointer events come: the application then knows the
// button is held, so the whole drag is one tracking loop (and one history step).
void send(QXTransformControlView& frame, QEvent::Type type, const QPointF& yUp)
{
    const QPoint local = frame.flipped(yUp).toPoint();
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(&frame, Qt::LeftButton, {}, local);
    else if (type == QEvent::MouseButtonRelease)
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, local);
    else
        QTest::mouseMove(&frame, local);
}

void BM_TransformDrag(benchmark::State& state)
{
    const QString path = QString::fromStdString(bench::in24Jpeg());
    mainviewbench::BenchWindow opened;
    if (!opened.open()) {
        bench::skipRun(state, "the image did not open");
        return;
    }
    const std::shared_ptr<QXDocument>& document = opened.document;
    const auto processor = document->imageProcessor();
    const auto layer = processor->createImageLayerAtIndex(quint64(processor->layers().size()));
    bool loaded = false;
    layer->setTextureFromURL(path, [&](bool, int) { loaded = true; });
    waitFor([&] { return loaded; });
    layer->setTextureScaleMode(1);
    processor->setActiveLayer(layer);
    spin(300);
    document->appState()->transitStartWithRelease(QXModeTransform);
    if (!waitFor([&] { return document->appState()->currentMode() == QXModeTransform; })) {
        bench::skipRun(state, "free transform did not open");
        return;
    }
    spin(500);
    auto* view = dynamic_cast<QXMainViewController*>(document->mainViewController());
    auto* canvas = view ? dynamic_cast<QXPreviewViewController*>(view->previewHandler()) : nullptr;
    QXTransformControlView* frame = nullptr;
    for (QWidget* child : view ? view->findChildren<QWidget*>() : QList<QWidget*>())
        if (auto* found = dynamic_cast<QXTransformControlView*>(child))
            frame = found;
    if (!canvas || !frame) {
        bench::skipRun(state, "no canvas or frame");
        return;
    }
    const QPointF start = frame->getAfffineTransform().map(frame->controlPointCenterForType(5));
    send(*frame, QEvent::MouseButtonPress, start);
    bench::StepTimes steps(state);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 40 points, so the frame never leaves the view.
        const double offset = double((step++ % 40) - 20);
        const quint64 frames = canvas->imageView()->paintedFrameCount();
        QElapsedTimer timer;
        timer.start();
        send(*frame, QEvent::MouseMove, start + QPointF(offset, -offset / 2));
        const bool painted = waitFor([&] { return canvas->imageView()->paintedFrameCount() > frames; }, 2000);
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted) {
            state.SkipWithError("the canvas did not repaint");
            break;
        }
    }
    send(*frame, QEvent::MouseButtonRelease, start);
    document->appState()->onSubbarApplyOrCancel(false);
    waitFor([&] { return document->appState()->currentMode() == QXModeHand; }, 15000);
}
BENCHMARK(BM_TransformDrag)->Name("UI/TransformDrag")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(60)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
