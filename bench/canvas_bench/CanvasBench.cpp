// The bare image view on the offscreen platform, with no document behind it: from the input
// event (or the preview handed over) to the frame painted. What it costs the view alone; the
// cases a user waits for (a document behind the view) are mainview_bench's UI/ cases.
//   View/ZoomScroll/Zoom     one wheel zoom step at 100 %
//   View/ZoomScroll/Scroll   one trackpad scroll step at 100 %
//   View/PreviewToScreen/... a 1700 px preview (float engine pixels) handed to the view until it is
//                          painted, through the bitmap layer (8-bit sRGB image made from the
//                          pixels) and through the float-texture layer
//   View/CropDrag            one drag step of the crop frame turning the image (outside the
//                          frame), from the mouse event to the repainted frame
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "QXCore/ImageProcessing/QXIPImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A 6000 × 4000 picture fitted so that its visible size is about 1700 × 1133 pixels.
constexpr QSize kViewSize(1780, 1213);
constexpr QSizeF kImageSize(6000, 4000);

std::shared_ptr<ravx::RGBImageData> workingPixels(int w, int h)
{
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { w, h }, ravx::ColorProfileWorking);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data->at(x, y) = { float(x) / float(w), float(y) / float(h),
                               0.5f + 0.5f * std::sin(0.02f * float(x)) * std::cos(0.013f * float(y)) };
    return data;
}

struct Canvas {
    QWidget window;
    QXImageView* view;

    explicit Canvas(bool floatLayer)
    {
        view = new QXImageView(floatLayer, &window);
        view->setGeometry(QRect(QPoint(0, 0), kViewSize));
        window.resize(kViewSize);
        window.show();
        const auto low = QXIPImage::imageWithImageData(workingPixels(1500, 1000), QXImageColorSpaceSRGB, 8);
        view->configureForImage(low, kImageSize, low, std::nullopt, true, false);
        paint();
    }
    // Turns the event loop until the view painted a new frame.
    void paint() const
    {
        const quint64 before = view->paintedFrameCount();
        QElapsedTimer guard;
        guard.start();
        while (view->paintedFrameCount() == before && guard.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void settle() const
    {
        QElapsedTimer guard;
        guard.start();
        while (view->croppedImageLayer().isAnimating() && guard.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void actualSize() const
    {
        view->actualSizeShouldBeInCenter(true);
        settle();
        paint();
    }
};

double sendAndPaint(Canvas& canvas, QWheelEvent& event)
{
    QElapsedTimer timer;
    timer.start();
    QApplication::sendEvent(canvas.view->viewport(), &event);
    canvas.paint();
    return double(timer.nsecsElapsed()) * 1e-9;
}

void BM_Zoom(benchmark::State& state)
{
    Canvas canvas(false);
    canvas.actualSize();
    const QPointF at(kViewSize.width() / 2.0, kViewSize.height() / 2.0);
    bool in = true;
    for (auto _ : state) {
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, in ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        state.SetIterationTime(sendAndPaint(canvas, wheel));
        in = !in;
        if (in) {
            state.PauseTiming();
            canvas.view->scale(1.0 / canvas.view->imageScale(), false, true); // back to 100 %
            canvas.paint();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Zoom)->Name("View/ZoomScroll/Zoom")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Scroll(benchmark::State& state)
{
    Canvas canvas(false);
    canvas.actualSize();
    const QPointF at(kViewSize.width() / 2.0, kViewSize.height() / 2.0);
    QWheelEvent begin(at, at, QPoint(0, 1), QPoint(), Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin, false);
    sendAndPaint(canvas, begin);
    int step = 0;
    for (auto _ : state) {
        const int dx = (step++ / 10) % 2 ? -20 : 20;
        QWheelEvent wheel(at, at, QPoint(dx, 10), QPoint(), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        state.SetIterationTime(sendAndPaint(canvas, wheel));
    }
}
BENCHMARK(BM_Scroll)->Name("View/ZoomScroll/Scroll")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PreviewToScreen(benchmark::State& state)
{
    const bool floatLayer = state.range(0) == 1;
    Canvas canvas(floatLayer);
    const QSizeF size = canvas.view->croppedImageSize();
    const auto pixels = workingPixels(int(size.width()), int(size.height()));
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    for (auto _ : state) {
        // A fresh result image each time, as every render gives one.
        const auto preview = floatLayer ? QXIPImage::imageWithImageData(pixels)
                                        : QXIPImage::imageWithImageData(pixels, QXImageColorSpaceSRGB, 8);
        QElapsedTimer timer;
        timer.start();
        canvas.view->setPreviewImage(preview);
        canvas.paint();
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
    }
}
BENCHMARK(BM_PreviewToScreen)->Name("View/PreviewToScreen")->ArgName("float")->Arg(0)->Arg(1)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform paces repaints with a 5 ms idle timer of its own; a real screen
    // paces by its refresh. Measured here is the work from the event to the painted frame.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void BM_CropDrag(benchmark::State& state)
{
    Canvas canvas(false);
    const auto low = QXIPImage::imageWithImageData(workingPixels(1500, 1000), QXImageColorSpaceSRGB, 8);
    canvas.view->configureForOriginalImageWithSize(kImageSize);
    canvas.view->setProcessedNotCroppedLowResImage(low);
    canvas.view->setMode(QXImageViewModeCrop);
    canvas.paint();
    QWidget* vp = canvas.view->viewport();
    // Above the frame's top edge, outside it: a turning drag along an arc over the top.
    const QPointF centre(kViewSize.width() / 2.0, kViewSize.height() / 2.0);
    const double radius = kViewSize.height() / 2.0 - 10;
    const auto at = [&](double angle) { return centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle)); };
    QMouseEvent press(QEvent::MouseButtonPress, at(0), vp->mapToGlobal(at(0)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    int step = 0;
    bool turned = false;
    for (auto _ : state) {
        const double angle = 0.004 * double((step++ % 40) < 20 ? step % 20 : 20 - step % 20);
        QMouseEvent move(QEvent::MouseMove, at(angle), vp->mapToGlobal(at(angle)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(vp, &move);
        canvas.paint();
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        turned = turned || canvas.view->cropDescription().value_or(QXTCropDescription()).rotation() != 0;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at(0), vp->mapToGlobal(at(0)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
    if (!turned)
        state.SkipWithError("the drag did not turn the crop");
}
BENCHMARK(BM_CropDrag)->Name("View/CropDrag")->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true);
