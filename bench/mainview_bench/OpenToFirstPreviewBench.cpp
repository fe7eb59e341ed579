// The editing window as a user waits for it, through the real document controller, window,
// main view and canvas on the offscreen platform:
//   UI/OpenToFirstPreview  a 24 MP JPEG from the open command (the file handed to the document
//                          controller) until the canvas has shown its first preview and painted it;
//                          each open is of another file, so nothing of an earlier open answers it
#include "MainViewBenchWindow.h"
#include "BenchSteps.h"

#include "Classes/Service/Services/QXPreviewProtocol.h"

#include <benchmark/benchmark.h>

namespace {

using mainviewbench::spin;
using mainviewbench::waitFor;

QXPreviewViewController* canvasOf(const std::shared_ptr<QXDocument>& document)
{
    auto* view = dynamic_cast<QXMainViewController*>(document->mainViewController());
    return view ? dynamic_cast<QXPreviewViewController*>(view->previewHandler()) : nullptr;
}

void BM_OpenToFirstPreview(benchmark::State& state)
{
    constexpr int kFiles = 8;
    // Written before the clock runs.
    QStringList paths;
    for (int n = 0; n < kFiles; ++n)
        paths.append(QString::fromStdString(bench::in24JpegVariant(n)));
    QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
    QXZevDocumentController controller;
    controller.setPluginMode(false);
    controller.setQuitApplication([] { });
    bench::StepTimes steps(state);
    int opened = 0;
    for (auto _ : state) {
        const QString path = paths.at(opened++ % kFiles);
        const auto startScreen = controller.openUntitledDocumentAndDisplay(true, nullptr);
        spin(100);
        bool shown = false;
        QElapsedTimer timer;
        timer.start();
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, {});
        const bool painted = waitFor([&] {
            const auto document = controller.currentMainModel();
            QXPreviewViewController* canvas = document && document->documentLoaded() ? canvasOf(document) : nullptr;
            if (!canvas)
                return false;
            if (!shown && canvas->counters().lowResShown + canvas->counters().fullShown > 0) {
                shown = true;
                canvas->previewShown = {};
                const quint64 frames = canvas->imageView()->paintedFrameCount();
                // The frame after the preview arrived is the one the user sees.
                return waitFor([&] { return canvas->imageView()->paintedFrameCount() > frames; });
            }
            return shown;
        });
        steps.add(double(timer.nsecsElapsed()) / 1e9);
        if (!painted)
            state.SkipWithError("no preview was painted");
        for (const auto& document : std::vector(controller.documents()))
            document->close();
        spin(200);
        Q_UNUSED(startScreen);
    }
}
BENCHMARK(BM_OpenToFirstPreview)->Name("UI/OpenToFirstPreview")->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(8);

} // namespace
